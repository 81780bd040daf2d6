#pragma once
// Where the value texts of a bar chart go: above each bar, or under a bar
// that hangs below zero, and clear of the neighbouring bars the text spans.
// Every bar gets its text where it can stand clear of the others, else none.
// Texts that would run into each other side by side
// are drawn smaller, down to a least size; failing that, a text that would
// run into one already placed stands a line further from its bar (heights
// alternate along a row of equal bars). Two texts side by side keep a gap of
// their size, so that two numbers never read as one.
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

// Room the texts lack inside the plot, in units: over its top, under its
// bottom, and at its sides to stand centred over the outer bars.
struct LackingRoom {
  double above = 0;
  double below = 0;
  double left = 0;
  double right = 0;
  bool any() const { return above > 0 || below > 0 || left > 0 || right > 0; }
};

// The size every shown text is written at, and each text's place, in the
// order of the values. When the texts do not all fit, the room they lack:
// an axis that leaves that much more room over the highest bar and under
// the deepest one, and a row of bars set in that far from the sides, hold
// them.
struct BarValueLayout {
  double size = kBarValueSize;
  std::vector<PlacedBarValue> placed;
  LackingRoom lacking;
};

BarValueLayout place_bar_values(const std::vector<BarValue>& values);

}  // namespace nuvo
