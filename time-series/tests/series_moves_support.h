#pragma once
// Checks that a body's outputs move with its series as they should: on the
// series in another unit (x * unit) and on another level (x + level), each
// output equals the one at level 0 in unit 1 moved the same way, to 1e-9 of
// the series' variation, plus the one rounding of a value near the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "procedure_test_support.h"

namespace time_series::testing {

// How an output moves: kOnLevel for a value on the series' level (a
// forecast, an intercept), else its power of the unit (1 for a slope, 2 for a
// sum of squares, 0 for a ratio or a test statistic).
inline constexpr int kOnLevel = -1;

struct Output {
  std::string name;
  int move;
};

// The gap from |v| to the next double up: one rounding of v.
inline double unit_in_last_place(double v) {
  const double size = std::fabs(v);
  return std::nextafter(size, kInf) - size;
}

// One output's values: a float, or a list's items in order.
inline std::vector<double> output_numbers(const PyValue& result, const std::string& name) {
  for (const auto& [key, value] : dict_pairs(result)) {
    if (py_str(key) != name) continue;
    if (value.is(Kind::Float)) return {value.as_float()};
    if (value.is(Kind::Int)) return {static_cast<double>(value.as_int())};
    std::vector<double> items;
    for (const PyValue& item : seq_items(value)) items.push_back(item.as_float());
    return items;
  }
  ADD_FAILURE() << "no output " << name;
  return {};
}

// The body called on the series x (its other inputs fixed by `args_of`) at
// level 0 and unit 1, then at each unit and each level: every output moved.
// `variation` is the size of x's own changes, the scale of the tolerance.
inline void expect_moves_with_series(const std::string& key, const std::function<std::vector<PyValue>(PyValue)>& args_of,
                                     const std::vector<double>& x, double variation, const std::vector<Output>& outputs,
                                     const std::vector<double>& units, const std::vector<double>& levels) {
  const PyResult reference = call_body(key, args_of(floats(x)));
  ASSERT_TRUE(reference) << key << " " << reference.error().debug_text();
  const auto moved_series = [&](double unit, double level) {
    std::vector<double> out = x;
    for (double& v : out) v = v * unit + level;
    return out;
  };
  const auto check = [&](double unit, double level) {
    const PyResult got = call_body(key, args_of(floats(moved_series(unit, level))));
    ASSERT_TRUE(got) << key << " unit " << unit << " level " << level << ": " << got.error().debug_text();
    for (const Output& output : outputs) {
      const std::vector<double> before = output_numbers(*reference, output.name);
      const std::vector<double> after = output_numbers(*got, output.name);
      ASSERT_EQ(before.size(), after.size()) << key << " " << output.name;
      const int power = output.move == kOnLevel ? 1 : output.move;
      const double scale = std::pow(unit, power);
      for (std::size_t k = 0; k < before.size(); ++k) {
        const double expected = before[k] * scale + (output.move == kOnLevel ? level : 0.0);
        const double tolerance =
            1e-9 * std::max(std::fabs(before[k]), power == 0 ? 1.0 : variation) * scale + unit_in_last_place(expected);
        EXPECT_NEAR(after[k], expected, tolerance)
            << key << " " << output.name << "[" << k << "] unit " << unit << " level " << level;
      }
    }
  };
  for (const double unit : units) check(unit, 0.0);
  for (const double level : levels) check(1.0, level);
}

}  // namespace time_series::testing
