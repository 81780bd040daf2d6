/*
 * Checks how a sweep plan becomes a range, a list of sample positions, an order of solving and the
 * names shown on a chart. The tests build plans by hand from a value and a few flags, then compare
 * the results with numbers worked out beforehand. Ranges must match exactly, while spread samples
 * may differ by 1e-12.
 */
#include "figures/sweep_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/sweep_samples.h"

namespace nuvo {
namespace {

// A case names only the fields it needs, in the order declared here, as designated initializers
// require; the others keep their defaults.
struct PlanShape {
  double value = 0;
  bool integer = false;
  std::optional<double> step = std::nullopt;
  bool log = false;
  bool symmetric = false;
  std::optional<double> min = std::nullopt;
  std::optional<double> max = std::nullopt;
};

SweepPlan plan_of(const PlanShape& shape) {
  SweepPlan plan;
  plan.value = shape.value;
  plan.integer = shape.integer;
  plan.step = shape.step;
  plan.log = shape.log;
  plan.symmetric = shape.symmetric;
  plan.min = shape.min;
  plan.max = shape.max;
  return plan;
}

// A plain value spans three quarters of its size to each side: 2.5 gives 0.625 to 4.375. A log
// sweep spans a factor of ten each way, so 2 gives 0.2 to 20, but zero has no such range and falls
// back to -1 to 1. A step takes precedence over log: eight steps of 0.5 around 1 give -3 to 5. If
// max lies below the lower end 0.5, the upper end becomes 0.5 + 1 = 1.5. A NaN limit is ignored.
TEST(FigureSweepRange, RulesAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    PlanShape shape;
    double lo;
    double hi;
  } cases[] = {
      {{.value = 2.5}, 0.625, 4.375},
      {{.value = -2}, -3.5, -0.5},
      {{.value = 0}, -1, 1},
      {{.value = 0, .log = true}, -1, 1},
      {{.value = 3, .integer = true, .min = 1}, 1, 7},
      {{.value = 12, .integer = true}, -8, 32},
      {{.value = 0, .integer = true}, 0, 4},
      {{.value = -2, .integer = true}, -6, 2},
      {{.value = 1, .integer = true, .step = 0.5, .log = true, .symmetric = true}, -3, 5},
      {{.value = 2, .log = true}, 0.2, 20},
      {{.value = 0, .symmetric = true}, -3, 3},
      {{.value = -1, .symmetric = true}, -3, 1},
      {{.value = 2, .max = 0.1}, 0.5, 1.5},  // a max below lo
      {{.value = 2, .integer = true, .max = -1}, 0, 4},
      {{.value = 2, .min = nan}, 0.5, 3.5},
  };
  for (const auto& [shape, lo, hi] : cases) {
    const auto [got_lo, got_hi] = sweep_range(plan_of(shape));
    EXPECT_EQ(got_lo, lo) << shape.value;
    EXPECT_EQ(got_hi, hi) << shape.value;
  }
}

TEST(FigureSweepRange, NamesAndAxisLabels) {
  SweepPlan plan;
  plan.name = "m";
  EXPECT_EQ(swept_value_name(plan), "m");
  plan.element = true;
  plan.index = 4;
  EXPECT_EQ(swept_value_name(plan), "m[5]");
  plan.matrix = true;
  plan.columns = 3;
  // The index counts from zero and the name from one: 4 / 3 gives row 2, and the remainder 1 gives
  // column 2.
  EXPECT_EQ(swept_value_name(plan), "m[2,2]");
  plan.columns = 0;
  // Zero columns count as one, so there is no division by zero.
  EXPECT_EQ(swept_value_name(plan), "m[5,1]");
  plan.text_template = TextTemplate{"AR(2)", 3, 4};
  EXPECT_EQ(swept_value_name(plan), "the number in m");

  plan.label = "mass of the body";
  plan.unit = "kg";
  EXPECT_EQ(sweep_axis_label(plan), "Mass of the body (kg)");
  plan.unit = "1";
  EXPECT_EQ(sweep_axis_label(plan), "Mass of the body");
  plan.label = std::string(60, 'a');
  plan.unit = "";
  // A label is held to 52 characters: 49 letters and three dots.
  EXPECT_EQ(sweep_axis_label(plan), "A" + std::string(48, 'a') + "...");
  // A long entry's label gives up its words, never its index.
  plan.element = true;
  // At 54 characters this is two over the limit, so the part in parentheses goes.
  plan.label = "the series, oldest first (at least 2 values), entry 12";
  EXPECT_EQ(sweep_axis_label(plan), "The series, oldest first, entry 12");
  plan.label = std::string(60, 'a') + ", row 2 column 3";
  // The 16 characters of the row and column are kept whole, leaving 33 letters and the dots.
  EXPECT_EQ(sweep_axis_label(plan), "A" + std::string(32, 'a') + "..., row 2 column 3");

  const std::vector<OutputEntry> outputs{{"p", "", "the p-value", Json::real(0.5)},
                                         {"verdict", "", "", Json::string("reject")}};
  EXPECT_EQ(output_label(outputs, "p"), "the p-value");
  EXPECT_EQ(output_label(outputs, "verdict"), "verdict");
  EXPECT_EQ(output_label(outputs, "absent"), "absent");
  EXPECT_EQ(output_short_text(outputs, std::string("verdict")), "reject");
  // Only a text output has a short text; a number gives none.
  EXPECT_EQ(output_short_text(outputs, std::string("p")), std::nullopt);
  EXPECT_EQ(output_short_text(outputs, std::nullopt), std::nullopt);
}

// The two ends come first, then the middle, then the middles of what is left, so a sweep cut short
// still covers its whole range.
TEST(FigureSweepRange, SamplingOrder) {
  EXPECT_EQ(sampling_order(0), std::vector<std::size_t>{});
  EXPECT_EQ(sampling_order(1), std::vector<std::size_t>{0});
  EXPECT_EQ(sampling_order(2), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(sampling_order(3), (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(sampling_order(9), (std::vector<std::size_t>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
  // Sorted, the order must give 0 to n - 1, so no position is skipped or solved twice.
  for (std::size_t n : {5u, 17u, 41u}) {
    std::vector<std::size_t> order = sampling_order(n);
    std::ranges::sort(order);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(order.at(i), i) << n;
  }
}

// The user's value joins the even spread unless a position already lies next to it: 3 is added
// between 2.25 and 4.5, but 5 + 4e-12 is represented by 5. Whole numbers need a whole spacing: 3
// to 43 holds 41 numbers, too many for ten samples 4 apart, so the spacing is 5. From 4 to 43
// there are 40, and 4 is enough.
TEST(FigureSweepSamples, SpreadsAndTheUsersValue) {
  const struct {
    PlanShape shape;
    std::size_t count;
    std::vector<double> samples;
  } cases[] = {
      {{.value = 3, .symmetric = true, .min = 0, .max = 10}, 5, {0, 2.25, 3, 4.5, 6.75, 9}},
      {{.value = 5 + 4e-12, .symmetric = true, .min = 0, .max = 10}, 5, {0, 2.5, 5, 7.5, 10}},
      {{.value = 2, .step = 0.5, .min = 0, .max = 3}, 9, {0, 0.5, 1, 1.5, 2, 2.5, 3}},
      {{.value = 23, .integer = true, .min = 3, .max = 43}, 10, {3, 8, 13, 18, 23, 28, 33, 38, 43}},
      {{.value = 23, .integer = true, .min = 4, .max = 43}, 10, {4, 8, 12, 16, 20, 23, 24, 28, 32, 36, 40}},
      {{.value = 10, .log = true, .min = 1, .max = 100}, 3, {1, 10, 100}},
  };
  for (const auto& [shape, count, samples] : cases) {
    const std::vector<double> got = sweep_samples(plan_of(shape), count);
    ASSERT_EQ(got.size(), samples.size()) << shape.value;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], samples[i], 1e-12) << shape.value << " " << i;
  }
  // Up to 8 steps on each side.
  EXPECT_EQ(sweep_samples(plan_of({.value = 0, .step = 1}), 40).size(), 17u);
}

// Ranges around such values can overflow to infinity. Those positions must go without losing the
// user's value or the rising order.
TEST(FigureSweepSamples, PositionsPastTheLargestDoublesAreNoSamples) {
  for (const double value : {1e308, -1.7e308, 1.7e308}) {
    const std::vector<double> got = sweep_samples(plan_of({.value = value, .symmetric = true}), 9);
    EXPECT_TRUE(std::ranges::all_of(got, [](double v) { return std::isfinite(v); })) << value;
    EXPECT_TRUE(std::ranges::is_sorted(got)) << value;
    EXPECT_NE(std::ranges::find(got, value), got.end()) << value;
  }
}

TEST(FigureSweepSamples, ExplicitSamplesKeepTheirOrder) {
  SweepPlan plan;
  plan.value = 50;
  plan.explicit_samples = std::vector<double>{50, 25, std::numeric_limits<double>::infinity(), 75};
  // The count of 2 does not limit explicit samples. Infinity is dropped, and 50 is not added
  // again.
  EXPECT_EQ(sweep_samples(plan, 2), (std::vector<double>{50, 25, 75}));
  plan.explicit_samples = std::vector<double>{25, 75};
  EXPECT_EQ(sweep_samples(plan, 2), (std::vector<double>{25, 50, 75}));
  // Parentheses make 70 copies of 1.0; equal explicit samples are not merged.
  plan.explicit_samples = std::vector<double>(70, 1.0);
  EXPECT_EQ(sweep_samples(plan, 2).size(), 65u);  // the first 64, then the user's value
}

}  // namespace
}  // namespace nuvo
