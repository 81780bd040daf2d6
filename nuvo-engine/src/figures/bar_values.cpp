#include "figures/bar_values.h"

#include <algorithm>

#include "figures/spec.h"
#include "figures/text_width.h"

namespace nuvo {
namespace {

constexpr double kLeastSize = 9;
// The least room between two value texts side by side, and between a text
// and the plot's frame.
constexpr double kGap = 3;
constexpr double kFrameRoom = 1;

TextBox bar_box(const BarValue& value) { return TextBox{value.left, value.right, value.top, value.top + value.height}; }

// Where the text's letters stand at this place.
TextBox text_box(const BarValue& value, double size, double x, double baseline) {
  return centred_text_box(value.text, FigureFont::SansBold, size, x, baseline);
}

PlacedBarValue place(const std::vector<BarValue>& values, std::size_t i, double size) {
  const BarValue& value = values[i];
  // Under a hanging bar the text's baseline is one size below the bar's
  // bottom; over another bar it is over the bar's top.
  double baseline = value.hangs ? value.top + value.height + size : value.top - kAboveBar;
  // A text wider than the bar's share of the plot near an edge moves inwards.
  const double half = text_width(value.text, FigureFont::SansBold, size) / 2 + kFrameRoom;
  const double x = std::clamp(value.centre, kPlotLeft + half, std::max(kPlotRight - half, kPlotLeft + half));
  // A text wider than its bar clears the neighbours it spans: over the
  // tallest of them, or under the deepest that hangs.
  const TextBox wanted = text_box(value, size, x, baseline);
  for (std::size_t j = 0; j < values.size(); ++j) {
    const TextBox bar = bar_box(values[j]);
    if (j == i || !(bar.left < wanted.right && wanted.left < bar.right)) continue;
    if (value.hangs) {
      if (values[j].hangs) baseline = std::max(baseline, bar.bottom + size);
    } else if (!values[j].hangs) {
      baseline = std::min(baseline, bar.top - kAboveBar);
    }
  }
  // The letters never reach over the plot's top edge or under its bottom;
  // a text pushed back onto its own bar's end goes inside the bar when it
  // keeps within the bar's sides (else it stays across the end, and the
  // layout tries a smaller size).
  const double highest = std::max(kHighestBaseline, kPlotTop + kFrameRoom + kTextAscent * size);
  const double lowest = kPlotBottom - kFrameRoom - kTextDescent * size;
  const bool fits_inside = wanted.right - wanted.left <= value.right - value.left;
  if (baseline < highest && !value.hangs && fits_inside) baseline = value.top + kAboveBar + kTextAscent * size;
  if (baseline > lowest && value.hangs && fits_inside)
    baseline = value.top + value.height - kAboveBar - kTextDescent * size;
  return PlacedBarValue{true, x, std::min(std::max(baseline, highest), lowest)};
}

// Whether the text lies across the top or the bottom of its own bar.
bool across_own_end(const BarValue& value, const TextBox& box) {
  const auto across = [&](double end) { return box.top < end && end < box.bottom; };
  return across(value.top) || across(value.top + value.height);
}

// Whether the text's middle stands over its own bar: a text moved in from
// the plot's edge must not read as the neighbour's.
bool over_own_bar(const BarValue& value, const TextBox& box) {
  const double middle = (box.left + box.right) / 2;
  return value.left <= middle && middle <= value.right;
}

// Whether the text keeps inside the plot, off every other bar and off its
// own bar's end.
bool keeps_clear(const std::vector<BarValue>& values, std::size_t i, const TextBox& box) {
  const TextBox plot{kPlotLeft, kPlotRight, kPlotTop, kPlotBottom};
  if (!box.within(plot) || across_own_end(values[i], box)) return false;
  for (std::size_t j = 0; j < values.size(); ++j) {
    if (j != i && box.overlaps(bar_box(values[j]))) return false;
  }
  return true;
}

// The texts at every stride-th value, from the first, placed at this size;
// empty when two of them would touch, or one would lie over another bar or
// the frame. A text that would not stand over its own bar is left out.
std::vector<PlacedBarValue> placed_apart(const std::vector<BarValue>& values, double size, std::size_t stride) {
  std::vector<PlacedBarValue> placed(values.size());
  std::vector<TextBox> boxes;
  for (std::size_t i = 0; i < values.size(); i += stride) {
    const PlacedBarValue spot = place(values, i, size);
    TextBox box = text_box(values[i], size, spot.x, spot.baseline);
    if (!over_own_bar(values[i], box)) continue;
    placed[i] = spot;
    if (!keeps_clear(values, i, box)) return {};
    box.left -= kGap / 2;
    box.right += kGap / 2;
    if (std::ranges::any_of(boxes, [&](const TextBox& other) { return other.overlaps(box); })) return {};
    boxes.push_back(box);
  }
  return placed;
}

}  // namespace

BarValueLayout place_bar_values(const std::vector<BarValue>& values) {
  // The layout that shows the most texts; of those, the first tried: the
  // largest size, every text before every other one.
  BarValueLayout best{kBarValueSize, std::vector<PlacedBarValue>(values.size())};
  std::size_t most_shown = 0;
  for (const std::size_t stride : {1u, 2u}) {
    for (double size = kBarValueSize; size >= kLeastSize; --size) {
      std::vector<PlacedBarValue> placed = placed_apart(values, size, stride);
      const auto shown = static_cast<std::size_t>(std::ranges::count_if(placed, &PlacedBarValue::shown));
      if (shown > most_shown) {
        most_shown = shown;
        best = BarValueLayout{size, std::move(placed)};
      }
    }
  }
  return best;
}

}  // namespace nuvo
