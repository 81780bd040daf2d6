#include "figures/bar_values.h"

#include <algorithm>

#include "figures/spec.h"
#include "figures/text_width.h"

namespace nuvo {
namespace {

constexpr double kLeastSize = 9;
// A text above a bar stands this far over its top, and never higher than
// this baseline, so that it stays under the plot's top edge.
constexpr double kAboveBar = 4;
constexpr double kHighestBaseline = 55;
// The least room between two value texts side by side, and between a text
// and the plot's frame.
constexpr double kGap = 3;
constexpr double kFrameRoom = 1;

PlacedBarValue place(const BarValue& value, double size) {
  // Under a hanging bar the text's baseline is one size below the bar's
  // bottom, but its letters never reach under the plot's bottom edge.
  const double wanted = value.hangs ? value.top + value.height + size : value.top - kAboveBar;
  const double lowest = kPlotBottom - kFrameRoom - kTextDescent * size;
  const double baseline = std::min(std::max(wanted, kHighestBaseline), lowest);
  // A text wider than the bar's share of the plot near an edge moves inwards.
  const double half = text_width(value.text, FigureFont::SansBold, size) / 2 + kFrameRoom;
  const double x = std::clamp(value.centre, kPlotLeft + half, std::max(kPlotRight - half, kPlotLeft + half));
  return PlacedBarValue{true, x, baseline};
}

// The texts at every stride-th value, from the first, placed at this size;
// empty when two of them would touch.
std::vector<PlacedBarValue> placed_apart(const std::vector<BarValue>& values, double size, std::size_t stride) {
  std::vector<PlacedBarValue> placed(values.size());
  std::vector<TextBox> boxes;
  for (std::size_t i = 0; i < values.size(); i += stride) {
    placed[i] = place(values[i], size);
    TextBox box = centred_text_box(values[i].text, FigureFont::SansBold, size, placed[i].x, placed[i].baseline);
    box.left -= kGap / 2;
    box.right += kGap / 2;
    if (std::ranges::any_of(boxes, [&](const TextBox& other) { return other.overlaps(box); })) return {};
    boxes.push_back(box);
  }
  return placed;
}

}  // namespace

BarValueLayout place_bar_values(const std::vector<BarValue>& values) {
  if (values.empty()) return {};
  for (const std::size_t stride : {1u, 2u}) {
    for (double size = kBarValueSize; size >= kLeastSize; --size) {
      std::vector<PlacedBarValue> placed = placed_apart(values, size, stride);
      if (!placed.empty()) return BarValueLayout{size, std::move(placed)};
    }
  }
  return BarValueLayout{kBarValueSize, std::vector<PlacedBarValue>(values.size())};
}

}  // namespace nuvo
