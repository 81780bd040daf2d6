#pragma once
// The texts of an axis's tick labels. On a linear axis every label has as
// many decimals as the tick step needs, so neighbours never read the same
// and all labels share one form. Labels that would need more than six
// significant digits to differ are written as differences from one tick,
// the offset, which the axis title names once ("Level - 1099.975"); labels
// of huge or tiny values are written as multiples of one power of ten, which
// the title names once ("x1e+299"). Either way the labels stay short.
#include <string>
#include <string_view>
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

// The axis title followed by what its labels leave out: the offset
// subtracted ("Level - 1099.975") and the factor in parentheses
// ("Level (×1e+299)"). A title that is a formula goes in parentheses before
// an offset; an absent title reads "Value" there.
std::string title_with_scale(std::string_view title, const TickLabels& labels);

}  // namespace nuvo
