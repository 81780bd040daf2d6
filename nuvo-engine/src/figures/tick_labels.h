#pragma once
// The texts of an axis's tick labels. On a linear axis every label has as
// many decimals as the tick step needs, so neighbours never read the same
// and all labels share one form. Labels that would need more than six
// significant digits to differ are written as differences from one tick,
// the offset; labels of huge or tiny values are written as multiples of one
// power of ten, the factor. The axis names both once, at its end
// ("×1e-06 + 98.600030"), so the labels stay short and the title whole.
#include <string>
#include <vector>

namespace nuvo {

struct TickLabels {
  std::vector<std::string> texts;  // one per tick value
  std::string factor;              // "×1e+299", or empty
  std::string offset;              // the tick the labels are differences from, or empty
  // The significant digits a value on this axis needs to be read as
  // precisely as its ticks (4 at least).
  int digits = 4;
};

// The labels of increasing tick values on a linear or a log axis.
TickLabels tick_labels(const std::vector<double>& values, bool log);

// What the labels leave out, read as label × factor + offset: "×1e+299",
// "- 1099.975", "×1e-06 + 98.600030"; empty when they leave out nothing.
std::string scale_text(const TickLabels& labels);

}  // namespace nuvo
