#include "figures/marker_text.h"

#include <algorithm>
#include <cmath>

#include "figures/spec.h"

namespace nuvo {
namespace {

constexpr double kMarkerTextSize = 15;
// The letters reach this far under the baseline.
constexpr double kUnderBaseline = 4;
// The text stands this far beside the point, and clear of the marker's disc.
constexpr double kBeside = 10;
constexpr double kDiscRoom = 8;
// A text too wide for either side is centred on the plot's middle.
constexpr double kPlotMiddle = (kPlotLeft + kPlotRight) / 2;
// Above the point its (last) baseline is this far over it; under a point
// within kNearTop of the plot's top (a line lower for each further line),
// its first baseline is this far under it.
constexpr double kAbovePoint = 10;
constexpr double kBelowPoint = 22;
constexpr double kNearTop = kPlotTop + 30;
// The room kept between the text and the category list it moves past.
constexpr double kListGap = 6;
// Rows and columns tried for a place off the curves, in units, from the
// first baseline that keeps the letters under the top edge to the last that
// keeps them over the bottom one.
constexpr double kSearchStep = 4;
constexpr double kTopRoom = 2;
constexpr double kBottomRoom = 5;
// A place off the curves may stand against either side of the plot this far in.
constexpr double kSideRoom = 4;

// The block's size: its width and its number of lines.
struct Block {
  double width = 0;
  std::size_t lines = 1;
  double below_first() const { return kMarkerLineStep * static_cast<double>(lines - 1); }
};

TextBox box_of(const MarkerTextPlace& place, const Block& block) {
  const double width = block.width;
  const double left = place.anchor == "start" ? place.x : place.anchor == "end" ? place.x - width : place.x - width / 2;
  return TextBox{left, left + width, place.baseline - kMarkerTextSize,
                 place.baseline + block.below_first() + kUnderBaseline};
}

// The first choice, beside the point.
MarkerTextPlace beside(PixelPoint marker, const Block& block, const std::optional<TextBox>& keep_clear) {
  const double width = block.width;
  const double above = marker.y - kAbovePoint - block.below_first();
  const double below = marker.y + kBelowPoint;
  MarkerTextPlace place{"middle", std::min(std::max(kPlotMiddle, kPlotLeft + width / 2), kPlotRight - width / 2),
                        marker.y < kNearTop + block.below_first() ? below : above};
  if (marker.x + kBeside + width <= kPlotRight) {
    place.anchor = "start";
    place.x = marker.x + kBeside;
  } else if (marker.x - kBeside - width >= kPlotLeft) {
    place.anchor = "end";
    place.x = marker.x - kBeside;
  }
  // A text that would run over the category list starts right of it, or
  // else goes to the other side of the point.
  if (keep_clear && box_of(place, block).overlaps(*keep_clear)) {
    const double after_list = keep_clear->right + kListGap;
    if (after_list + width <= kPlotRight) {
      place.anchor = "start";
      place.x = after_list;
    } else {
      place.baseline = place.baseline > marker.y ? above : below;
    }
  }
  return place;
}

double distance_to(const TextBox& box, PixelPoint p) {
  const double dx = std::max({box.left - p.x, 0.0, p.x - box.right});
  const double dy = std::max({box.top - p.y, 0.0, p.y - box.bottom});
  return std::hypot(dx, dy);
}

// Whether the text at this place stays in the plot, off the marker's disc
// and off the area to keep clear.
bool fits(const TextBox& box, PixelPoint marker, const std::optional<TextBox>& keep_clear) {
  const TextBox plot{kPlotLeft, kPlotRight, kPlotTop, kPlotBottom};
  const TextBox disc{marker.x - kDiscRoom, marker.x + kDiscRoom, marker.y - kDiscRoom, marker.y + kDiscRoom};
  return box.within(plot) && !box.overlaps(disc) && !(keep_clear && box.overlaps(*keep_clear));
}

}  // namespace

bool segment_meets_box(PixelPoint a, PixelPoint b, const TextBox& box) {
  // Liang-Barsky: the part of the segment inside each slab.
  double t0 = 0;
  double t1 = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
  }
  return true;
}

std::size_t pieces_through(const TextBox& box, const std::vector<Polyline>& curves) {
  std::size_t n = 0;
  for (const Polyline& line : curves) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) n += segment_meets_box(line[i], line[i + 1], box);
    if (line.size() == 1) n += segment_meets_box(line[0], line[0], box);
  }
  return n;
}

MarkerTextPlace marker_text_place(PixelPoint marker, double width, std::size_t lines,
                                  const std::vector<Polyline>& curves, const std::optional<TextBox>& keep_clear) {
  const Block block{width, std::max<std::size_t>(lines, 1)};
  MarkerTextPlace best = beside(marker, block, keep_clear);
  best.crossings = pieces_through(box_of(best, block), curves);
  if (best.crossings == 0) return best;
  // The first choice stays unless a place crosses fewer pieces.
  double nearest = 0;
  // Every row of the plot, with the text right of the point, left of it,
  // centred on it, or against either side of the plot.
  for (double baseline = kPlotTop + kMarkerTextSize + kTopRoom;
       baseline + block.below_first() <= kPlotBottom - kBottomRoom; baseline += kSearchStep) {
    const MarkerTextPlace candidates[] = {{"start", marker.x + kBeside, baseline},
                                          {"end", marker.x - kBeside, baseline},
                                          {"middle", marker.x, baseline},
                                          {"start", kPlotLeft + kSideRoom, baseline},
                                          {"end", kPlotRight - kSideRoom, baseline}};
    for (MarkerTextPlace place : candidates) {
      const TextBox box = box_of(place, block);
      if (!fits(box, marker, keep_clear)) continue;
      place.crossings = pieces_through(box, curves);
      const double d = distance_to(box, marker);
      if (place.crossings < best.crossings || (place.crossings == best.crossings && d < nearest)) {
        nearest = d;
        best = place;
      }
    }
  }
  return best;
}

}  // namespace nuvo
