// Until the views land, the panels hold only what the shell draws itself.
#include <memory>
#include <string>

#include "app/names.h"
#include "app/page_jobs.h"
#include "compute/form_model.h"
#include "app/shell.h"
#include "app/views.h"
#include "data.h"

namespace qorven {

void draw_ask_bar(ImU32, DesktopApp& app, const ToolkitHandle& toolkit) { draw_theme_switch(app, toolkit); }

void draw_search_panel(DesktopApp&, const ToolkitHandle&, const Palette&) {}

void draw_capability_page(float, DesktopApp&, const Palette&, const ToolkitHandle&) {}

void submit_question(DesktopApp&, const ToolkitHandle&) {}

void load_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key,
                     bool start) {
  // Both early returns come before app is touched, so another model or a key without a form leaves
  // the current page and scroll position as they were.
  if (model_id != kModelId) return;
  std::optional<CapabilityForm> form = build_capability_form(key);
  if (!form) return;
  auto page = std::make_unique<CapabilityPage>();
  page->key = std::string(key);
  // Index 0 here and in the registry below must both mean the one model accepted above.
  const CapData* data = model_data(0).find_cap(key);
  // The fallback title copies page->key, which therefore has to be set first.
  page->title = data ? data->name : page->key;
  page->form = std::move(*form);
  page->model = &model_registry()[0];
  page->figures_dark = app.dark;
  app.page = std::move(page);
  app.reveal = CapabilityRef(std::string(kModelId), std::string(key));
  app.asked.reset();
  app.scroll_to_top = true;
  // The job is handed app and no page, so it starts only once the new page is installed.
  if (start) start_compute_job(app, toolkit);
}

}  // namespace qorven
