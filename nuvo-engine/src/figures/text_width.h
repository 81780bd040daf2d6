#pragma once
// How wide a figure text is drawn: words in DejaVu Sans (weight 600 in its
// bold face), numbers in DejaVu Sans Mono, the fonts the figures' families
// resolve to. Widths are in user units at the given font size, from the
// fonts' advance widths.
#include <cstddef>
#include <string>
#include <string_view>

namespace nuvo {

enum class FigureFont { Sans, SansBold, Mono };

double text_width(std::string_view text, FigureFont font, double size);

// How far the letters of every face reach above and below the baseline, as
// a fraction of the size: the fonts' typographic ascender and descender.
inline constexpr double kTextAscent = 1556.0 / 2048;
inline constexpr double kTextDescent = 492.0 / 2048;

// A rectangle of the document: left, right, top, bottom.
struct TextBox {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  bool overlaps(const TextBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  bool within(const TextBox& area) const {
    return area.left <= left && right <= area.right && area.top <= top && bottom <= area.bottom;
  }
};

// Where a text centred at x on the baseline is drawn.
TextBox centred_text_box(std::string_view text, FigureFont font, double size, double x, double baseline);

// The most characters of a monospaced text at this size within width.
std::size_t mono_characters_within(double width, double size);

// The text when it is drawn within width, else its longest cut by
// truncate_text that is.
std::string fit_text(std::string_view text, FigureFont font, double size, double width);

}  // namespace nuvo
