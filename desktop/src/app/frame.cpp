#include "app/frame.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <cstdint>
#include <utility>

#include "app/names.h"
#include "app/palette.h"
#include "app/page_jobs.h"
#include "app/shell.h"

namespace qorven {
namespace {

void apply(CapabilityPage& page, Toolkit& toolkit, Computed message) {
  page.computing = false;
  page.answer = std::move(message.answer);
  page.figures = upload_figures(toolkit, std::move(message.figures));
  page.figures_dark = message.dark;
}

void apply(CapabilityPage& page, Toolkit& toolkit, Redrawn message) {
  page.figures = upload_figures(toolkit, std::move(message.figures));
  page.figures_dark = message.dark;
}

// A press of the key in this frame, taken from the input so that no widget
// drawn later in the frame sees it.
bool consume_press(int key) {
  ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsKeyPressed(key, false)) return false;
  // Not 0 (just pressed) and below the repeat delay: held, not pressed; the
  // next frame carries the hold on from here.
  io.KeysDownDuration[key] = 1e-6f;
  return true;
}

bool enter_pressed() {
  const ImGuiIO& io = ImGui::GetIO();
  return ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Enter], false) ||
         ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_KeyPadEnter], false);
}

bool consume_enter() {
  const ImGuiIO& io = ImGui::GetIO();
  const bool main = consume_press(io.KeyMap[ImGuiKey_Enter]);
  const bool keypad = consume_press(io.KeyMap[ImGuiKey_KeyPadEnter]);
  return main || keypad;
}

// The toolkit keeps the buffers of the last edited text field (a pasted
// series four times over) after the field has lost focus; they are made
// again from the form's text when a field gains it.
void release_idle_text_buffers() {
  ImGuiContext& context = *ImGui::GetCurrentContext();
  if (context.InputTextState.ID == context.ActiveId) return;
  context.InputTextState.ClearFreeMemory();
  context.InputTextState.ID = 0;
}

}  // namespace

std::vector<ShownFigure> upload_figures(Toolkit& toolkit, std::vector<FigureImage> figures) {
  std::vector<ShownFigure> shown;
  shown.reserve(figures.size());
  for (FigureImage& figure : figures) {
    std::optional<Texture> texture;
    if (figure.image)
      texture = toolkit.create_texture(figure.image->width, figure.image->height, figure.image->pixels);
    shown.push_back({std::move(texture), std::move(figure.slug), std::move(figure.title),
                     std::move(figure.caption), std::move(figure.svg), std::move(figure.image)});
  }
  return shown;
}

void take_results(DesktopApp& app, Toolkit& toolkit) {
  const std::uint64_t current = app.job_id;
  while (auto message = app.result_receiver.try_take()) {
    CapabilityPage* page = app.capability_page();
    if (!page) continue;
    std::visit(
        [&](auto& result) {
          if (result.job_id == current) apply(*page, toolkit, std::move(result));
        },
        *message);
  }
}

void handle_shortcuts(DesktopApp& app, const ToolkitHandle& toolkit) {
  const ImGuiIO& io = ImGui::GetIO();
  // The window's key codes name letters by their upper-case character.
  if (io.KeyCtrl && consume_press(GLFW_KEY_K)) app.focus_search = true;
  // A text field that was active in the last frame still has the focus now.
  const bool widget_focused = io.WantTextInput;
  if (io.KeyCtrl && consume_enter()) {
    start_compute_job(app, toolkit);
  } else if (app.capability_page() && !widget_focused && enter_pressed()) {
    start_compute_job(app, toolkit);
  }
}

void update(DesktopApp& app, const ToolkitHandle& toolkit) {
  take_results(app, *toolkit);
  handle_shortcuts(app, toolkit);
  const Palette& palette = palette_for(app.dark);
  const float top = draw_top_panel(app, toolkit, palette);
  const float left = draw_side_panel(top, app, toolkit, palette);
  draw_central_panel(top, left, app, toolkit, palette);
  draw_about_window(app, palette);
  if (std::exchange(app.theme_switch_requested, false)) switch_theme(app, toolkit);
  release_idle_text_buffers();
}

}  // namespace qorven
