#pragma once
// Where the value texts of a bar chart go: above each bar, or under a bar
// that hangs below zero, and clear of the neighbouring bars the text spans.
// Texts that would run into each other, over another bar or out of the plot
// are drawn smaller, down to a least size; failing that every other one is
// written, and failing that none (the caption still lists the values). A
// text that would not stand over its own bar's middle is left out.
#include <string>
#include <vector>

namespace nuvo {

// The full size of a value text, as the style sheet gives it.
inline constexpr double kBarValueSize = 13;
// A text above a bar stands this far over its top, and never higher than
// this baseline, so that it stays under the plot's top edge.
inline constexpr double kAboveBar = 4;
inline constexpr double kHighestBaseline = 55;

// One bar's value text before it is placed.
struct BarValue {
  double centre = 0;  // x of the bar's middle
  double top = 0;     // the bar's top edge and height
  double height = 0;
  bool hangs = false;  // written under the bar rather than above it
  std::string text;
  double left = 0;  // the drawn bar's edges
  double right = 0;
};

// Where one value text is written; not shown when it had to be left out.
struct PlacedBarValue {
  bool shown = false;
  double x = 0;
  double baseline = 0;
};

// The size every shown text is written at, and each text's place, in the
// order of the values.
struct BarValueLayout {
  double size = kBarValueSize;
  std::vector<PlacedBarValue> placed;
};

BarValueLayout place_bar_values(const std::vector<BarValue>& values);

}  // namespace nuvo
