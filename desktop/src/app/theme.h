#pragma once
// The window's fixed look per theme: the toolkit style's colours, strokes,
// corner radii and spacing, the colours the toolkit style has no slot for,
// the text sizes, and section headings.
#include <imgui.h>

#include <string_view>

namespace qorven {

// Colours of the theme that the toolkit style cannot hold; the views paint
// with them where they draw such surfaces themselves.
struct ThemeColours {
  ImU32 accent;            // selection and links
  ImU32 panel_fill;        // side and top panels
  ImU32 window_fill;       // floating windows
  ImU32 faint_background;
  ImU32 code_background;
  ImU32 warning_text;
  ImU32 error_text;
};
ThemeColours theme_colours(bool dark);

// Text sizes in pixels; all in the proportional family except the monospace
// size and the headings, which are in the bold family.
inline constexpr float kSmallTextSize = 12.0f;
inline constexpr float kBodyTextSize = 14.5f;
inline constexpr float kButtonTextSize = 14.0f;
inline constexpr float kMonospaceTextSize = 14.0f;
inline constexpr float kHeadingTextSize = 22.0f;

// Resets the style to the toolkit's dark or light theme and writes the
// program's visuals, text sizes and spacing over it. Applying a theme again
// gives the same style, whatever was applied before.
void apply_theme(ImGuiStyle& style, bool dark);

// A section heading: the text at 11.5 pixels in the bold family, in `colour`.
void heading_label(ImU32 colour, std::string_view text);

}  // namespace qorven
