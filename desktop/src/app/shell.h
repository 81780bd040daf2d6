#pragma once
// The containers the frame loop draws each frame (top bar, search panel,
// central page column, About window) and the two buttons at the end of the
// question bar: About and the theme switch.
#include <cstddef>
#include <span>
#include <string>

#include "app/palette.h"
#include "app/state.h"
#include "data.h"
#include "text.h"

namespace qorven {

// The page column inside a central panel of the given available width.
struct PageColumn {
  float width = 0;
  float lead = 0;  // space before the column
};
PageColumn page_column(float available);

// "3,438": the engine's grouping of a count's digits.
using nuvo::grouped_count;

// The About window's line on the size of the catalogue.
std::string catalogue_size_line(std::span<const IndexModel> rows);

// The About button and the theme button; a click on the latter asks for
// switch_theme at the end of the frame.
void draw_theme_switch(DesktopApp& app);
// What the theme button does: the other theme, and the open page's figures
// redrawn in it when they were drawn in the old one.
void switch_theme(DesktopApp& app, const ToolkitHandle& toolkit);

// Side panel widths: the default and the range its edge can be dragged in.
inline constexpr float kSidePanelWidth = 330;
inline constexpr float kSidePanelMin = 250;
inline constexpr float kSidePanelMax = 560;

// Each returns the panel's extent that the next panel starts after.
float draw_top_panel(DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette);
float draw_side_panel(float top, DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette);
void draw_central_panel(float top, float left, DesktopApp& app, const ToolkitHandle& toolkit, const Palette& palette);
void draw_about_window(DesktopApp& app, const Palette& palette);

}  // namespace qorven
