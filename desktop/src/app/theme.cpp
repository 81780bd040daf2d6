/*
 * Defines the two colour themes and writes them into the toolkit's style. Both themes are rows of
 * one table type, and visuals picks the row by the dark flag for apply_theme and theme_colours
 * alike, so the style and the colours handed to the views come from the same values. heading_label
 * stands apart: it draws a section heading in a font and colour that do not come from the style.
 */
#include "app/theme.h"

#include <cfloat>

#include "app/fonts.h"

namespace qorven {
namespace {

// Splits 0xRRGGBB into channels, as the toolkit's packed colour has its own byte order: 0xe0306f
// becomes 224, 48, 111.
constexpr ImU32 rgb(unsigned hex, unsigned alpha = 255) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, alpha);
}

ImVec4 colour(ImU32 packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

constexpr float kHeadingLabelSize = 11.5f;

// One theme's visual settings.
struct Visuals {
  // kLight and kDark fill these fields by position, so a new or moved field needs the same change
  // in both tables. Most neighbours share a type, and the compiler would not notice a swap.
  unsigned accent;
  float selection_factor;  // the selection fill is the accent at this opacity
  unsigned faint_background, extreme_background, code_background, warning_text, error_text;
  unsigned window_fill, window_stroke, panel_fill;
  unsigned text;  // foreground stroke of non-interactive widgets
  unsigned separator;
  unsigned inactive_fill, hovered_fill, active_fill, open_fill;
};

constexpr Visuals kLight{0xe0306f, 0.25f, 0xeeecf3, 0xfaf9fc, 0xe6e6e6, 0xff6400, 0xff0000, 0xffffff,
                         0xbebebe, 0xf5f4f8, 0x1d1b26, 0xe0dee8, 0xe6e6e6, 0xdcdcdc, 0xa5a5a5, 0xdcdcdc};
constexpr Visuals kDark{0xff5c93, 0.45f, 0x17161d, 0x14131a, 0x404040, 0xff8f00, 0xff0000, 0x1d1c25,
                        0x3c3c3c, 0x121117, 0xe8e6ef, 0x302e3b, 0x3c3c3c, 0x464646, 0x373737, 0x1b1b1b};

const Visuals& visuals(bool dark) { return dark ? kDark : kLight; }

}  // namespace

ThemeColours theme_colours(bool dark) {
  // The result is also filled by position, in the order in which ThemeColours declares its
  // members.
  const Visuals& v = visuals(dark);
  return ThemeColours{rgb(v.accent),          rgb(v.panel_fill),   rgb(v.window_fill), rgb(v.faint_background),
                      rgb(v.code_background), rgb(v.warning_text), rgb(v.error_text)};
}

void apply_theme(ImGuiStyle& style, bool dark) {
  // The toolkit's own theme goes first because the lines below set only some of the colour slots;
  // the rest would otherwise keep the values of the theme applied before.
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const Visuals& v = visuals(dark);
  // The selection fill's opacity: the factor times 255, rounded half up.
  const auto selection_alpha = static_cast<unsigned>(255.0f * v.selection_factor + 0.5f);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = colour(rgb(v.text));
  // Plain windows get the panel fill, while popups get the lighter window fill; the About window
  // therefore pushes its own.
  c[ImGuiCol_WindowBg] = colour(rgb(v.panel_fill));
  c[ImGuiCol_PopupBg] = colour(rgb(v.window_fill));
  c[ImGuiCol_Border] = colour(rgb(v.window_stroke));
  c[ImGuiCol_FrameBg] = colour(rgb(v.extreme_background));
  c[ImGuiCol_FrameBgHovered] = colour(rgb(v.hovered_fill));
  c[ImGuiCol_FrameBgActive] = colour(rgb(v.active_fill));
  c[ImGuiCol_TitleBg] = colour(rgb(v.faint_background));
  c[ImGuiCol_TitleBgActive] = colour(rgb(v.faint_background));
  c[ImGuiCol_TitleBgCollapsed] = colour(rgb(v.faint_background));
  c[ImGuiCol_MenuBarBg] = colour(rgb(v.panel_fill));
  c[ImGuiCol_ScrollbarBg] = colour(rgb(v.faint_background));
  c[ImGuiCol_Button] = colour(rgb(v.inactive_fill));
  c[ImGuiCol_ButtonHovered] = colour(rgb(v.hovered_fill));
  c[ImGuiCol_ButtonActive] = colour(rgb(v.active_fill));
  c[ImGuiCol_Header] = colour(rgb(v.accent, selection_alpha));
  c[ImGuiCol_HeaderHovered] = colour(rgb(v.hovered_fill));
  c[ImGuiCol_HeaderActive] = colour(rgb(v.open_fill));
  c[ImGuiCol_Separator] = colour(rgb(v.separator));
  c[ImGuiCol_TextSelectedBg] = colour(rgb(v.accent, selection_alpha));
  c[ImGuiCol_NavHighlight] = colour(rgb(v.accent));
  c[ImGuiCol_CheckMark] = colour(rgb(v.accent));

  // This reaches floating windows only, as the shell's panels push a rounding of 0.
  style.WindowRounding = 10.0f;
  style.PopupRounding = 6.0f;
  style.FrameRounding = 6.0f;
  style.GrabRounding = 6.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(8.0f, 7.0f);
  // Interactive widgets are 26 pixels high: body text plus the padding above
  // and below it.
  style.FramePadding = ImVec2(10.0f, (26.0f - kBodyTextSize) / 2);
}

void heading_label(ImU32 colour_of_text, std::string_view text) {
  // Asks for the glyphs before the font is looked up and the text measured.
  want_glyphs(text);
  ImFont* font = font_family(*ImGui::GetIO().Fonts, kBoldFamily, kHeadingLabelSize);
  if (font == nullptr) font = ImGui::GetFont();
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Dummy reserves the text's space in the layout and becomes the last item, whose visibility and
  // top left corner the next lines read. Nothing may be placed in between.
  ImGui::Dummy(font->CalcTextSizeA(kHeadingLabelSize, FLT_MAX, 0.0f, begin, end));
  if (ImGui::IsItemVisible())
    ImGui::GetWindowDrawList()->AddText(font, kHeadingLabelSize, ImGui::GetItemRectMin(), colour_of_text, begin, end);
}

}  // namespace qorven
