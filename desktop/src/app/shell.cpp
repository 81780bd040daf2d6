/*
 * Lays out the window's panels for a frame and carries out a change of theme. The panels tile the
 * window by handing on their extents: the top panel returns its height, the side panel starts
 * there and returns its width, and the central panel fills the rest. Button clicks only set flags
 * in DesktopApp: draw_about_window acts on about_open, while switch_theme has to run after the
 * panels have popped their style overrides.
 */
#include "app/shell.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/names.h"
#include "app/theme.h"
#include "app/views.h"
#include "app/views/widgets.h"

namespace qorven {
namespace {

constexpr float kColumnMaxWidth = 1180;
// Taken off once for both sides together, so a column below its maximum width has 7 pixels on
// either side.
constexpr float kColumnMargin = 14;
constexpr float kAboutWidth = 420;
// Resizing stays allowed here because the side panel's edge can be dragged; the other two panels
// add NoResize themselves. NoBringToFrontOnFocus keeps a clicked panel from covering the About
// window.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// A panel's frame: fill, outline, inner margin; square corners.
class PanelStyle {
 public:
  // The overrides last as long as the object, so a panel function creates it before Begin and
  // keeps it until after End.
  PanelStyle(ImU32 fill, float outline, ImU32 outline_colour, ImVec2 margin) {
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleColor(ImGuiCol_Border, outline_colour);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, outline);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  }
  PanelStyle(const PanelStyle&) = delete;
  PanelStyle& operator=(const PanelStyle&) = delete;
  ~PanelStyle() {
    // These counts must match the pushes in the constructor: three style variables and two
    // colours. A mismatch would upset the toolkit's style stacks for whatever is drawn next.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
  }
};

std::string integer_text(std::size_t count) {
  // A 64-bit count has at most 20 digits, so 24 characters hold any value and the conversion
  // cannot run out of room.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), count).ptr;
  return std::string(digits.data(), end);
}

void start_redraw(DesktopApp& app, const ToolkitHandle& toolkit, const CapabilityPage& page) {
  // The job carries what the drawing needs, along with the current job_id and theme, since a
  // worker thread must not read DesktopApp. The id is passed on as it is, not raised.
  RedrawJob job{app.result_sender, {}, repaint_of(toolkit), app.job_id, app.dark};
  job.figures.reserve(page.figures.size());
  for (const ShownFigure& figure : page.figures)
    job.figures.push_back({figure.slug, figure.title, figure.caption, figure.svg, figure.image});
  // A thread that cannot start leaves the figures in the old theme's colours.
  start_redraw_job(std::move(job));
}

}  // namespace

PageColumn page_column(float available) {
  // A panel narrower than the margin leaves no room for a column at all.
  const float width = std::max(std::min(available - kColumnMargin, kColumnMaxWidth), 0.0f);
  // With 1400 available, the width is 1180 and the lead (1400 - 1180) / 2 = 110. With 10
  // available, the width is 0 and the lead 5.
  const float lead = std::max((available - width) * 0.5f, 0.0f);
  // The lead is rounded to a 32nd of a pixel: 60.15 becomes 1925 / 32 = 60.15625.
  return {width, std::round(lead * 32.0f) / 32.0f};
}

std::string catalogue_size_line(std::span<const IndexModel> rows) {
  std::size_t capabilities = 0;
  for (const IndexModel& row : rows)
    for (const IndexTopic& topic : row.topics) capabilities += topic.caps.size();
  // A single model is described by its topics and version. Any other number of rows, zero
  // included, gets the totals line.
  if (rows.size() == 1)
    return grouped_count(capabilities) + " capabilities in " + integer_text(rows[0].topics.size()) +
           " topics (model version " + rows[0].version + ").";
  return integer_text(rows.size()) + " models, " + grouped_count(capabilities) + " capabilities.";
}

void switch_theme(DesktopApp& app, const ToolkitHandle& toolkit) {
  // The flag is flipped first because the style, the comparison with figures_dark and the redraw
  // job all read the new value.
  app.dark = !app.dark;
  apply_theme(ImGui::GetStyle(), app.dark);
  const CapabilityPage* page = app.capability_page();
  if (page && !page->figures.empty() && page->figures_dark != app.dark) start_redraw(app, toolkit, *page);
}

void draw_theme_switch(DesktopApp& app) {
  if (ImGui::Button("About")) app.about_open = true;
  ImGui::SameLine();
  // The label names the theme a click leads to, not the current one. Switching right here would
  // fail, as PanelStyle's pops would put the old theme's colours back over the new ones.
  if (ImGui::Button(app.dark ? "\u2600 Light" : "\u263e Dark")) app.theme_switch_requested = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Switch theme");
}

float draw_top_panel(DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette) {
  const PanelStyle style(palette.panel, 1.0f, palette.border, ImVec2(14, 9));
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  // A height of 0 lets the panel fit its row.
  ImGui::SetNextWindowSize(ImVec2(ImGui::GetIO().DisplaySize.x, 0));
  ImGui::Begin("##top-bar", nullptr, kPanelFlags | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar);
  draw_ask_bar(palette.accent, app, toolkit);
  // The panel starts at y = 0, so its height is also the y at which the next panels begin.
  const float bottom = ImGui::GetWindowHeight();
  ImGui::End();
  return bottom;
}

float draw_side_panel(float top, DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette) {
  const PanelStyle style(palette.panel, 1.0f, palette.border, ImVec2(12, 12));
  const float height = std::max(ImGui::GetIO().DisplaySize.y - top, 0.0f);
  ImGui::SetNextWindowPos(ImVec2(0, top));
  // The toolkit keeps the width the user drags the right edge to, by the
  // panel's fixed identifier.
  ImGui::SetNextWindowSize(ImVec2(kSidePanelWidth, height), ImGuiCond_Once);
  // Equal minimum and maximum heights make the panel follow the window's height in each frame,
  // although the size above is applied only once. Only the width is left to the user.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kSidePanelMin, height), ImVec2(kSidePanelMax, height));
  ImGui::Begin("##search-panel", nullptr, kPanelFlags);
  draw_search_panel(app, toolkit, palette);
  const float width = ImGui::GetWindowWidth();
  ImGui::End();
  return width;
}

void draw_central_panel(float top, float left, DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette) {
  const PanelStyle style(palette.background, 0.0f, palette.border, ImVec2(20, 14));
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(left, top));
  ImGui::SetNextWindowSize(ImVec2(std::max(display.x - left, 0.0f), std::max(display.y - top, 0.0f)));
  ImGui::Begin("##page", nullptr, kPanelFlags | ImGuiWindowFlags_NoResize);
  // One-shot request: it is cleared here so that the user can scroll again from the next frame on.
  if (app.scroll_to_top) {
    ImGui::SetScrollY(0);
    app.scroll_to_top = false;
  }
  const PageColumn column = page_column(ImGui::GetContentRegionAvail().x);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + column.lead);
  // The group makes the lead hold for every line of the page; without it the second line would
  // start at the window's left margin again.
  ImGui::BeginGroup();
  // The wrap position is an x inside the window, not a width, so it is taken after the cursor has
  // moved to the column's start.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + column.width);
  draw_capability_page(column.width, app, palette, toolkit);
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  ImGui::End();
}

void draw_about_window(DesktopApp& app, const Palette& palette) {
  // Begin clears this copy when the close button is clicked, and the last line of the function
  // writes it back to the state.
  bool open = app.about_open;
  if (!open) return;
  const std::string name = product_name();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(kAboutWidth, 0));  // 0: the height fits the contents
  const std::string title = "About " + name;
  // A floating window is filled with the theme's window fill, the cards' one.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.surface);
  const bool shown = ImGui::Begin(title.c_str(), &open,
                                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings);
  // Begin has already painted the window's fill, so the override can end before the contents are
  // drawn.
  ImGui::PopStyleColor();
  if (shown) {
    label(name, bold(24.0f, palette.accent));
    wrapped_label(std::string("Version ") + kAppVersion, body());
    wrapped_label(catalogue_size_line(catalogue()), body());
    wrapped_label("Everything is computed on this computer. The app makes no network connection.", body());
    wrapped_label(
        "Keyboard: Ctrl+K search \u00b7 Enter compute \u00b7 \u2191 \u2193 choose a search result \u00b7 Esc "
        "clear the search",
        body());
  }
  // The toolkit requires End after Begin even when Begin returned false.
  ImGui::End();
  app.about_open = open;
}

}  // namespace qorven
