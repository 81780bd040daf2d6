#pragma once
// Figures arrive as SVG documents of 520 x 340 user units; the window shows
// rasters. render_figure makes a figure's text safe to render (numbers in
// geometry attributes bounded, long line paths clipped to a window around the
// canvas), recolours its greys for the dark theme and rasterises it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorven {

// RGBA pixels, rows from top to bottom, straight (not premultiplied) alpha.
struct RasterImage {
  std::uint32_t width = 0;   // 1 .. 4096
  std::uint32_t height = 0;  // 1 .. 4096
  std::vector<std::uint8_t> pixels;  // width x height x 4
};

// The figure drawn at the scale (2 in the window, 1 in the self-test); nothing
// for an empty or unreadable document.
std::optional<RasterImage> render_figure(std::string_view svg, bool dark, float scale);

// The steps before rasterising, on the document's text.
std::string sanitise_figure_svg(std::string_view svg);
std::string dark_figure_svg(std::string text);

// A number in fixed notation with two decimals, trailing zeros and point
// removed: 12.5, 3, -0.
std::string number_text(double value);
// An attribute value with each number token bounded to -100000 .. 100000.
std::string clamp_attribute_numbers(std::string_view value);
// Appends one number token's bounded form and empties the token.
void flush_number(std::string& token, std::string& out);

}  // namespace qorven
