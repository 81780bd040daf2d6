#pragma once
// Where the marker's text goes: next to the marker point, where no curve
// runs through its letters. The text is one line or a block of two. The
// first choice is beside the point (right of it, else left, else centred;
// above it, below near the top), moved right of the category list when it
// would cover it; when a curve crosses that place, the nearest place inside
// the plot that no curve crosses; when there is none, the place the fewest
// curve pieces cross, and the text gets a halo.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "figures/text_width.h"

namespace nuvo {

struct PixelPoint {
  double x = 0;
  double y = 0;
};

// The drawn pieces of the curves: each polyline is one pen-down run.
using Polyline = std::vector<PixelPoint>;

// The baselines of a block's lines lie this far apart.
inline constexpr double kMarkerLineStep = 18;

struct MarkerTextPlace {
  std::string_view anchor;  // "start", "middle" or "end"
  double x = 0;
  double baseline = 0;          // of the first line
  std::size_t crossings = 0;    // curve pieces that still run through the text
};

// The place of a text of this width and this many lines (at the marker
// text's size) for the marker at the point, off the curves and off the area
// to keep clear.
MarkerTextPlace marker_text_place(PixelPoint marker, double width, std::size_t lines,
                                  const std::vector<Polyline>& curves, const std::optional<TextBox>& keep_clear);

// Whether the segment from a to b passes through the box.
bool segment_meets_box(PixelPoint a, PixelPoint b, const TextBox& box);

// How many drawn pieces of the curves pass through the box.
std::size_t pieces_through(const TextBox& box, const std::vector<Polyline>& curves);

}  // namespace nuvo
