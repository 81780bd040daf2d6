#pragma once
// The texts of an axis's tick labels. Neighbouring ticks never read the
// same: a label gets as many significant digits as its axis needs for every
// label to differ (4 at least, 17 at most). A linear axis whose labels would
// take the exponent form writes them as multiples of one power of ten, which
// the axis title names once ("x1e+299"), so that they stay short.
#include <string>
#include <vector>

namespace nuvo {

struct TickLabels {
  std::vector<std::string> texts;  // one per tick value
  std::string factor;              // "×1e+299", or empty
};

// The labels of increasing tick values on a linear or a log axis.
TickLabels tick_labels(const std::vector<double>& values, bool log);

// The axis title with the labels' factor after it in parentheses, or the
// factor alone without a title.
std::string title_with_factor(std::string_view title, std::string_view factor);

}  // namespace nuvo
