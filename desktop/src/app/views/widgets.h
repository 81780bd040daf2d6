#pragma once
// The drawing pieces the views share: text in a named family at a size and a
// colour, labels that wrap, links, rows that wrap like words, cards, and the
// upper-case section label. The toolkit has fonts of fixed pixel sizes; a
// text of another size is drawn from its family's font scaled.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorven {

// Sizes of the toolkit's text styles.
inline constexpr float kSmallSize = 12.0f;
inline constexpr float kBodySize = 14.5f;
inline constexpr float kMonoSize = 14.0f;

// How a text is drawn: its family (see app/fonts.h), its size in points and
// its colour (none: the style's text colour).
struct TextStyle {
  std::string_view family;
  float size = kBodySize;
  std::optional<ImU32> colour;
};

TextStyle body(std::optional<ImU32> colour = std::nullopt);
TextStyle small(std::optional<ImU32> colour = std::nullopt);
TextStyle mono(float size, std::optional<ImU32> colour = std::nullopt);
TextStyle bold(float size = kBodySize, std::optional<ImU32> colour = std::nullopt);

// The family's font, the toolkit's current font when the atlas lacks it.
ImFont* style_font(const TextStyle& style);
// The size of a text in the style; wrap 0 means no wrapping.
ImVec2 text_size(std::string_view text, const TextStyle& style, float wrap = 0.0f);

// Pushes the style's font scaled to its size and its colour for the widgets
// drawn while the scope lives.
class FontScope {
 public:
  explicit FontScope(const TextStyle& style);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  ImFont* font_;
  float previous_scale_;
  bool coloured_;
};

// A label on one line, or wrapped at `wrap` points when wrap > 0.
void label(std::string_view text, const TextStyle& style, float wrap = 0.0f);
// A label that wraps at the width left in the region.
void wrapped_label(std::string_view text, const TextStyle& style);
// A clickable text in `colour`, underlined while hovered, on one line or
// wrapped at `wrap` points when wrap > 0; true when clicked.
bool link(std::string_view id, std::string_view text, const TextStyle& style, ImU32 colour, float wrap = 0.0f);
// The text when it fits in `width` points, else its longest head of whole
// characters that fits with "…" after it.
std::string fit_with_ellipsis(std::string_view text, const TextStyle& style, float width);

// The lines of a hover text in a window `window_width` points wide: wrapped
// at blanks and after commas, so that the hover stays inside the window and
// a long list breaks between its entries.
std::vector<std::string_view> hover_lines(std::string_view text, float window_width);
// Where a hover `hover` points large goes in a window `window` points large:
// below and right of the mouse, moved left to keep inside the window, above
// the mouse when there is no room below, and from the window's top when there
// is room neither below nor above.
ImVec2 hover_position(ImVec2 mouse, ImVec2 hover, ImVec2 window);
// A hover text of the body style, wrapped and placed inside the window.
void tooltip(std::string_view text);

// A text in upper case at 11.5 points in the bold family.
void section_label(ImU32 colour, std::string_view text);

// ASCII letters to upper case; other characters stay.
std::string upper_case(std::string_view text);

// Places items left to right, moving to a new line when the next item would
// pass the region's right edge (the first item of a line always stays).
class WrapRow {
 public:
  WrapRow();
  // Call before drawing an item of the given width.
  void next(float width);
  // The width of a whole line: the most an item may take, and where a text
  // item too wide for it wraps.
  float line_width() const { return right_ - left_; }

 private:
  float left_;
  float right_;
  bool first_ = true;
};

// A framed group with inner margin 16, corner radius 10, the fill and a
// 1-point outline; its contents first widen to the card's inner width.
void begin_card(ImU32 fill, ImU32 border);
void end_card();
// The same frame with a given inner margin and radius; no outline when the
// outline colour is 0.
void begin_frame(ImVec2 margin, float radius, ImU32 fill, ImU32 outline, bool full_width = true);
// Ends the frame; with an id the whole frame is one clickable area, and the
// result tells whether it was clicked.
bool end_frame(const char* clickable_id = nullptr);

// Narrows the region to `width` points from the cursor while it lives, so
// that widgets and wrapping inside keep to a column.
class RegionWidth {
 public:
  explicit RegionWidth(float width);
  ~RegionWidth();
  RegionWidth(const RegionWidth&) = delete;
  RegionWidth& operator=(const RegionWidth&) = delete;

 private:
  float saved_work_right_;
  float saved_content_right_;
};

// A run of text with its style, for lines that mix styles.
struct TextRun {
  std::string text;
  TextStyle style;
};

// The runs as one item (an invisible button with the id) whose lines wrap at
// `wrap`; runs share a baseline within each line. Returns whether the item
// was hovered.
bool runs_label(std::string_view id, const std::vector<TextRun>& runs, float wrap);

}  // namespace qorven
