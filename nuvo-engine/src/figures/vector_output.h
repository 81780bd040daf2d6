#pragma once
// The figure of the answer's number lists (forecast paths, autocorrelations,
// weights, filtered series): drawn against another list that counts up
// (lags, steps, times) when there is one, else entry by entry, as bars for
// short lists and as lines for long ones.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/budget.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// One list output of 2 to 400 finite numbers.
struct NumericVector {
  const OutputEntry* output = nullptr;
  std::vector<double> values;
};

// The figure of the answer's number lists; nothing when the answer has none.
std::optional<FigureSpec> vector_figure(const PlanContext& context);

// Whether the candidate is drawn beside the reference, entry by entry: the
// same length and unit, the same whole-number status, and related names.
bool companion_series(const NumericVector& reference, const NumericVector& candidate);

// The title of a chart of one computed quantity: "The forecast, as computed"
// for a label that starts with "the ", else "The computed forecast value".
std::string computed_title(std::string_view label);

// The title of a value axis of several quantities: "Value", with the unit
// in parentheses unless it is empty or "1".
std::string value_axis_title(std::string_view unit);

}  // namespace nuvo
