#include "figures/bar_values.h"

#include <algorithm>
#include <optional>

#include "figures/spec.h"
#include "figures/text_width.h"

namespace nuvo {
namespace {

constexpr double kLeastSize = 9;
// Texts one above the other keep this far apart, and a text keeps this far
// inside the plot's frame.
constexpr double kLineGap = 1;
constexpr double kFrameRoom = 1;
// Places are written with one decimal: gaps allow for the rounding.
constexpr double kRounding = 0.1;

TextBox bar_box(const BarValue& value) { return TextBox{value.left, value.right, value.top, value.top + value.height}; }

// Where the text's letters stand at this place.
TextBox text_box(const BarValue& value, double size, double x, double baseline) {
  return centred_text_box(value.text, FigureFont::SansBold, size, x, baseline);
}

// The highest and the lowest baseline that keep the letters inside the plot.
double highest_baseline(double size) { return std::max(kHighestBaseline, kPlotTop + kFrameRoom + kTextAscent * size); }
double lowest_baseline(double size) { return kPlotBottom - kFrameRoom - kTextDescent * size; }

// Whether the text lies across the top or the bottom of its own bar.
bool across_own_end(const BarValue& value, const TextBox& box) {
  const auto across = [&](double end) { return box.top < end && end < box.bottom; };
  return across(value.top) || across(value.top + value.height);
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
  // A text that would reach over the plot's top edge or under its bottom
  // goes inside its bar when it keeps within the bar's sides and does not
  // lie across its far end; else it stays outside, lacking that room.
  const auto inside = [&](double inner) {
    const bool fits = wanted.right - wanted.left <= value.right - value.left &&
                      !across_own_end(value, text_box(value, size, x, inner));
    return fits ? inner : baseline;
  };
  if (baseline < highest_baseline(size) && !value.hangs) baseline = inside(value.top + kAboveBar + kTextAscent * size);
  if (baseline > lowest_baseline(size) && value.hangs)
    baseline = inside(value.top + value.height - kAboveBar - kTextDescent * size);
  return PlacedBarValue{true, x, baseline};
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

// Whether two texts of this size stand nearer than they may: side by side
// closer than their size, one above the other closer than a line gap.
bool crowd(const TextBox& a, const TextBox& b, double size) {
  const double side = size + kRounding;
  const double line = kLineGap + kRounding;
  return a.left - side < b.right && b.left < a.right + side && a.top - line < b.bottom && b.top < a.bottom + line;
}

// Whether the text crowds one of the boxes.
bool crowds_any(const TextBox& box, const std::vector<TextBox>& boxes, double size) {
  return std::ranges::any_of(boxes, [&](const TextBox& other) { return crowd(box, other, size); });
}

// The texts placed at this size, each beside its bar. A text that would
// crowd one placed before it fails the layout, or, when stacking, moves
// from its bar past that text, a line further. Texts that cannot be placed
// clear are not shown; the room the texts lack is measured for all of them.
struct Attempt {
  BarValueLayout layout;
  std::size_t lines = 0;  // the most lines a text moved from its bar
};

Attempt placed_at(const std::vector<BarValue>& values, double size, bool stack) {
  Attempt attempt{{size, std::vector<PlacedBarValue>(values.size()), {}}, 0};
  BarValueLayout& layout = attempt.layout;
  std::vector<TextBox> boxes;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const BarValue& value = values[i];
    PlacedBarValue spot = place(values, i, size);
    TextBox box = text_box(value, size, spot.x, spot.baseline);
    std::size_t lines = 0;
    for (bool moved = stack; moved;) {
      moved = false;
      for (const TextBox& other : boxes) {
        if (!crowd(box, other, size)) continue;
        // A little past the gap, so that the text no longer crowds this one.
        spot.baseline = value.hangs ? other.bottom + kLineGap + 2 * kRounding + kTextAscent * size
                                    : other.top - kLineGap - 2 * kRounding - kTextDescent * size;
        box = text_box(value, size, spot.x, spot.baseline);
        moved = true;
        ++lines;
      }
    }
    attempt.lines = std::max(attempt.lines, lines);
    const double highest = highest_baseline(size);
    const double lowest = lowest_baseline(size);
    const double half = (box.right - box.left) / 2 + kFrameRoom;
    LackingRoom& lacking = layout.lacking;
    lacking.above = std::max(lacking.above, highest - spot.baseline);
    lacking.below = std::max(lacking.below, spot.baseline - lowest);
    lacking.left = std::max(lacking.left, kPlotLeft + half - value.centre);
    lacking.right = std::max(lacking.right, value.centre + half - kPlotRight);
    // The letters never reach over the plot's top edge or under its bottom.
    spot.baseline = std::clamp(spot.baseline, highest, lowest);
    box = text_box(value, size, spot.x, spot.baseline);
    spot.shown = over_own_bar(value, box) && keeps_clear(values, i, box) && !crowds_any(box, boxes, size);
    layout.placed[i] = spot;
    boxes.push_back(box);
  }
  return attempt;
}

bool all_shown(const BarValueLayout& layout) { return std::ranges::all_of(layout.placed, &PlacedBarValue::shown); }

}  // namespace

BarValueLayout place_bar_values(const std::vector<BarValue>& values) {
  // The largest size at which the texts stand side by side; else the one
  // at which they stand with the fewest lines between a text and its bar,
  // the largest of those.
  std::optional<Attempt> best;
  for (double size = kBarValueSize; size >= kLeastSize && !best; --size) {
    Attempt side_by_side = placed_at(values, size, false);
    if (all_shown(side_by_side.layout)) best = std::move(side_by_side);
  }
  for (double size = kBarValueSize; size >= kLeastSize && !(best && best->lines == 0); --size) {
    Attempt stacked = placed_at(values, size, true);
    if (all_shown(stacked.layout) && (!best || stacked.lines < best->lines)) best = std::move(stacked);
  }
  if (!best) {
    // None fits: the texts that stand clear at the least size, and the room
    // the others lack.
    return placed_at(values, kLeastSize, true).layout;
  }
  // Texts that all fit lack no room.
  best->layout.lacking = {};
  return std::move(best->layout);
}

}  // namespace nuvo
