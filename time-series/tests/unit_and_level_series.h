#pragma once
// The series that the unit and level checks rewrite, from the one file that
// tools/units_and_levels.py writes and measures too
// (data/units_and_levels/series.jsonl).
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "procedure_test_support.h"

namespace time_series::testing {

// The values of the committed series `name`.
inline std::vector<double> committed_series(std::string_view name) {
  for (const Json& row : golden_rows("units_and_levels/series.jsonl")) {
    if (row.find("name")->as_string() != name) continue;
    std::vector<double> values;
    for (const Json& v : row.find("values")->items()) values.push_back(*v.number_as_double());
    return values;
  }
  ADD_FAILURE() << "no series " << name;
  return {};
}

// 203 quarters of US real GDP from 1959 (billions of chained dollars).
inline const std::vector<double>& real_gdp() {
  static const std::vector<double> values = committed_series("realgdp");
  return values;
}

// The first 40 digits of pi without its zeros: positive small integers.
inline const std::vector<double>& small_integers() {
  static const std::vector<double> values = committed_series("small_integers");
  return values;
}

// The small integers with the first an outlier, which widens the range but
// not the steps the statistics of the others use.
inline const std::vector<double>& outlier_integers() {
  static const std::vector<double> values = committed_series("outlier_integers");
  return values;
}

// The first n values of x (all of them when it has fewer).
inline std::vector<double> leading(const std::vector<double>& x, std::size_t n) {
  return {x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(n, x.size()))};
}

}  // namespace time_series::testing
