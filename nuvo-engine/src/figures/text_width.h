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

// The most characters of a monospaced text at this size within width.
std::size_t mono_characters_within(double width, double size);

// The text when it is drawn within width, else its longest cut by
// truncate_text that is.
std::string fit_text(std::string_view text, FigureFont font, double size, double width);

}  // namespace nuvo
