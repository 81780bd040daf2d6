#pragma once
// Where the marker's text goes: next to the marker point, where no curve
// runs through its letters. The first choice is beside the point (right of
// it, else left, else centred; above it, below near the top), moved right of
// the category list when it would cover it; when a curve crosses that place,
// the nearest place inside the plot that no curve crosses; when there is
// none, the place the fewest curve pieces cross, and the text gets a halo.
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

struct MarkerTextPlace {
  std::string_view anchor;  // "start", "middle" or "end"
  double x = 0;
  double baseline = 0;
  bool crossed = false;  // a curve still runs through the text
};

// The place of a text of this width (at the marker text's size) for the
// marker at the point, off the curves and off the area to keep clear.
MarkerTextPlace marker_text_place(PixelPoint marker, double width, const std::vector<Polyline>& curves,
                                  const std::optional<TextBox>& keep_clear);

// Whether the segment from a to b passes through the box.
bool segment_meets_box(PixelPoint a, PixelPoint b, const TextBox& box);

// How many drawn pieces of the curves pass through the box.
std::size_t pieces_through(const TextBox& box, const std::vector<Polyline>& curves);

}  // namespace nuvo
