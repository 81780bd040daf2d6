#include "app/page_jobs.h"

#include <imgui_internal.h>

namespace qorven {
namespace {

// The toolkit keeps the buffers of the last edited text field (a pasted
// series four times over) after the field has lost focus; they are made
// again from the form's text when a field gains it.
void release_idle_text_buffers() {
  ImGuiContext* const context = ImGui::GetCurrentContext();
  if (context == nullptr || context->InputTextState.ID == context->ActiveId) return;
  context->InputTextState.ClearFreeMemory();
  context->InputTextState.ID = 0;
}

}  // namespace

void start_compute_job(DesktopApp& app, const ToolkitHandle& toolkit) {
  CapabilityPage* page = app.capability_page();
  if (!page) return;
  ++app.job_id;
  page->computing = true;
  release_idle_text_buffers();
  // A thread that cannot start leaves the page computing until a later job's
  // result is accepted.
  start_compute_job(ComputeJob{app.result_sender, page->form, page->model, repaint_of(toolkit), app.job_id, app.dark});
}

}  // namespace qorven
