#include "app/page_jobs.h"

namespace qorven {

void start_compute_job(DesktopApp& app, const ToolkitHandle& toolkit) {
  CapabilityPage* page = app.capability_page();
  if (!page) return;
  ++app.job_id;
  page->computing = true;
  // A thread that cannot start leaves the page computing until a later job's
  // result is accepted.
  start_compute_job(ComputeJob{app.result_sender, page->form, page->model, repaint_of(toolkit), app.job_id, app.dark});
}

}  // namespace qorven
