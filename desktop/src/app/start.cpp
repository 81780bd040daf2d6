/*
 * Builds the application's state from the start options and the toolkit's current style. build_app
 * sets up fonts and theme, creates DesktopApp and then opens at most one thing: a question takes
 * precedence over a page to open. warm_up is independent of that state and calls the model and the
 * search once, dropping their results.
 */
#include "app/start.h"

#include <imgui.h>

#include "app/fonts.h"
#include "app/names.h"
#include "app/theme.h"
#include "app/views.h"
#include "compute/jobs.h"
#include "ask/search.h"
#include "lib.h"

namespace qorven {
namespace {

// The toolkit's current visuals are dark when its window fill is.
bool toolkit_visuals_dark() {
  // Weighs the channels by perceived brightness, green most; a fill of 0.06 in all three gives
  // 0.06 and counts as dark.
  const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.2126f * fill.x + 0.7152f * fill.y + 0.0722f * fill.z < 0.5f;
}

}  // namespace

bool starting_theme(const std::optional<std::string>& theme_arg, bool toolkit_dark) {
  // A missing argument equals neither word, so it falls through to the toolkit's theme, as does
  // any other text.
  if (theme_arg == "dark") return true;
  if (theme_arg == "light") return false;
  return toolkit_dark;
}

std::pair<std::string_view, std::string_view> split_open_arg(std::string_view open_arg) {
  const std::size_t slash = open_arg.find('/');
  if (slash == std::string_view::npos) return {open_arg, {}};
  return {open_arg.substr(0, slash), open_arg.substr(slash + 1)};
}

void warm_up() {
  static_cast<void>(time_series::model());
  static_cast<void>(nuvo::search_capabilities(time_series::model(), "energy", 1));
}

std::unique_ptr<DesktopApp> build_app(const ToolkitHandle& toolkit, const StartOptions& options) {
  // A question given at start is drawn in the first frame already.
  if (options.ask_arg) want_glyphs(*options.ask_arg);
  install_fonts(*ImGui::GetIO().Fonts);
  // The toolkit's visuals must be read before apply_theme overwrites the window fill they are
  // judged by.
  const bool dark = starting_theme(options.theme_arg, toolkit_visuals_dark());
  apply_theme(ImGui::GetStyle(), dark);
  auto app = std::make_unique<DesktopApp>(ResultChannel::make(), dark);
  if (options.ask_arg) {
    app->question_text = *options.ask_arg;
    submit_question(*app, toolkit);
  } else if (options.open_arg) {
    const auto [model_part, capability_part] = split_open_arg(*options.open_arg);
    // Another model id is ignored and the app stays on its home page.
    if (model_part == kModelId) {
      if (capability_part.empty()) {
        app->page = OverviewPage{std::string(kModelId)};
      } else {
        load_capability(*app, toolkit, kModelId, capability_part, true);
      }
    }
  }
  return app;
}

}  // namespace qorven
