// The shared numeric cores: bit-for-bit agreement and identical work-budget
// steps with a CPython transcription of the same operations
// (tools/golden_cores.py), least squares against numpy's lstsq, and the
// behaviours the golden cases do not show.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/autocorrelation.h"
#include "procedures/body_support.h"
#include "procedures/float_function.h"
#include "procedures/frame_outputs.h"
#include "procedures/least_squares.h"
#include "procedures/linear_solve.h"
#include "procedures/range_list.h"
#include "procedures/segment_costs.h"
#include "procedures/series_frame.h"

namespace time_series {
namespace {

using namespace testing;

using Core = std::function<PyResult(const std::vector<PyValue>&)>;

const std::vector<std::pair<std::string, Core>>& cores() {
  static const std::vector<std::pair<std::string, Core>> table = {
      {"series_mean", [](const auto& a) { return series_mean(a[0]); }},
      {"sample_autocov", [](const auto& a) { return sample_autocov(a[0], a[1], a[2]); }},
      {"sample_acf_list", [](const auto& a) { return sample_acf_list(a[0], a[1]); }},
      {"durbin_levinson", [](const auto& a) { return durbin_levinson(a[0], a[1]); }},
      {"segment_sse", [](const auto& a) { return segment_sse(a[0]); }},
      {"segment_cost", [](const auto& a) { return segment_cost(a[0]); }},
      {"least_squares", [](const auto& a) { return least_squares(a[0], a[1]); }},
      {"solve_linear", [](const auto& a) { return solve_linear(a[0], a[1]); }},
  };
  return table;
}

// Every worked example and random case: the repr of the answer (or the error
// kind and Value message) and the number of work-budget steps, exactly.
TEST(Cores, MatchTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("cores/cases.jsonl");
  ASSERT_GT(rows.size(), 300u) << "missing golden file";
  for (const Json& c : rows) {
    const std::string& op = c.find("op")->as_string();
    Core run;
    for (const auto& [name, core] : cores())
      if (name == op) run = core;
    ASSERT_TRUE(run) << op;
    expect_as_recorded(c, run);
  }
}

// Random well-conditioned problems: coefficients and the diagonal of
// inv(X^T X) agree with numpy to 1e-12 relative to their largest magnitude.
TEST(Cores, LeastSquaresAgreesWithNumpy) {
  const std::vector<Json> rows = golden_rows("cores/lstsq.jsonl");
  ASSERT_GE(rows.size(), 40u) << "missing golden file";
  for (const Json& c : rows) {
    const std::string line = json_text(c);
    const PyResult got = least_squares(value_of(*c.find("X")), value_of(*c.find("y")));
    ASSERT_TRUE(got) << got.error().debug_text();
    const std::vector<PyValue>& triple = seq_items(*got);
    for (const auto& [key, position] : {std::pair{"beta", 0}, std::pair{"diag", 2}}) {
      const std::vector<double> ours = floats_of(triple[position]);
      const std::vector<double> theirs = floats_of(value_of(*c.find(key)));
      ASSERT_EQ(ours.size(), theirs.size());
      double scale = 0.0;
      for (double t : theirs) scale = std::max(scale, std::fabs(t));
      for (std::size_t j = 0; j < ours.size(); ++j)
        EXPECT_LE(std::fabs(ours[j] - theirs[j]), 1e-12 * scale) << key << " " << j << " of " << line;
    }
  }
}

PyValue ints(std::vector<std::int64_t> xs) {
  std::vector<PyValue> items;
  for (std::int64_t x : xs) items.push_back(make_int(x));
  return make_list(std::move(items));
}
PyValue rows(std::vector<PyValue> rs) { return make_list(std::move(rs)); }

TEST(Cores, LeastSquaresShapesAndRefusals) {
  // An empty X fails on its first row, before the size test.
  EXPECT_EQ(least_squares(make_list({}), make_list({})).error(), index_error());
  // A first row without entries passes the size test and fails in the rank
  // test on the maximum of nothing (the runtime's own Value error).
  const PyResult no_columns = least_squares(rows({make_list({}), make_list({})}), floats({1.0, 2.0}));
  ASSERT_FALSE(no_columns);
  EXPECT_EQ(no_columns.error().kind, ErrorKind::Value);
  EXPECT_NE(no_columns.error().message, "the regressors are collinear");
  // A later row shorter than the first, and y shorter than X.
  EXPECT_EQ(least_squares(rows({floats({1, 2}), floats({1}), floats({1, 3})}), floats({1, 2, 3})).error(),
            index_error());
  EXPECT_EQ(least_squares(rows({floats({1, 2}), floats({1, 5}), floats({1, 3})}), floats({1, 2})).error(),
            index_error());
  // Integer inputs give the same answer as the same values as floats.
  const PyValue X_int = rows({ints({1, 1}), ints({1, 2}), ints({1, 4}), ints({1, 7})});
  const PyValue X_float = rows({floats({1, 1}), floats({1, 2}), floats({1, 4}), floats({1, 7})});
  EXPECT_EQ(py_repr(*least_squares(X_int, ints({3, 1, 4, 1}))),
            py_repr(*least_squares(X_float, floats({3, 1, 4, 1}))));
}

// The rank test measures collinearity, not units: [1, t, w_t] fits whatever
// the unit of its last column (by a power of two exactly, else to 1e-12),
// and a column within 1e-13 of the span of the others is refused in every
// unit, as is an exact combination.
TEST(Cores, LeastSquaresRankTestIgnoresTheUnitsOfTheColumns) {
  const std::vector<double> w = {2, 7, 1, 8, 2, 8, 1, 8};
  const std::vector<double> y = {3, 1, 4, 1, 5, 9, 2, 6};
  auto design = [&](double unit, double tilt) {
    Design X(w.size(), 3);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const double t = static_cast<double>(i + 1);
      X.at(i, 0) = 1.0;
      X.at(i, 1) = t;
      X.at(i, 2) = tilt == 0.0 ? w[i] * unit : (2.0 * t + 1.0 + tilt * w[i]) * unit;
    }
    return X;
  };
  const auto base = least_squares_fit(design(1.0, 0.0), y);
  ASSERT_TRUE(base);
  for (const double unit : {0x1p-500, 1e-6, 1e12, 0x1p500}) {
    const auto fit = least_squares_fit(design(unit, 0.0), y);
    ASSERT_TRUE(fit) << unit << " " << fit.error().debug_text();
    int exponent = 0;
    const bool power_of_two = std::frexp(unit, &exponent) == 0.5;
    for (std::size_t j = 0; j < 3; ++j) {
      const double scaled = j == 2 ? fit->beta[j] * unit : fit->beta[j];
      if (power_of_two) {
        EXPECT_EQ(scaled, base->beta[j]) << unit << " beta " << j;
      } else {
        EXPECT_NEAR(scaled, base->beta[j], 1e-12 * std::fabs(base->beta[j])) << unit << " beta " << j;
      }
    }
  }
  for (const double unit : {0x1p-500, 1e-6, 1.0, 1e12, 0x1p500})
    for (const double tilt : {1e-13, 1e-300})
      EXPECT_EQ(least_squares_fit(design(unit, tilt), y).error().message, "the regressors are collinear")
          << unit << " " << tilt;
}

TEST(Cores, WorkLimitStopsACoreMidway) {
  const PyValue X = rows({floats({1, 1}), floats({1, 2}), floats({1, 4}), floats({1, 7})});
  const PyValue y = floats({3, 1, 4, 1});
  const std::uint64_t start = budget_counter();
  ASSERT_TRUE(least_squares(X, y));
  const std::uint64_t full = budget_counter() - start;

  set_budget_limit(budget_counter() + full - 1);
  const PyResult cut = least_squares(X, y);
  clear_budget_limit();
  EXPECT_TRUE(take_budget_flag());
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().debug_text(), "Unsupported(\"work limit\")");

  set_budget_limit(budget_counter() + full);
  EXPECT_TRUE(least_squares(X, y));
  clear_budget_limit();
  EXPECT_FALSE(take_budget_flag());
}

TEST(Cores, FloatFunction) {
  const PyValue f = float_function();
  const PyValue three = make_int(3);
  EXPECT_EQ(py_repr(*call_value(f, std::span(&three, 1))), "3.0");
  EXPECT_EQ(call_value(f, {}).error().debug_text(), "Type(\"float() takes one argument\")");
  const PyValue word = make_str("x");
  EXPECT_EQ(call_value(f, std::span(&word, 1)).error().debug_text(),
            "Value(\"could not convert string to float: 'x'\")");
  EXPECT_EQ(py_repr(*py_map(f, ints({1, -2}))), "[1.0, -2.0]");
}

TEST(Cores, RangeList) {
  const auto text = [](std::vector<PyValue> v) { return py_repr(make_list(std::move(v))); };
  EXPECT_EQ(text(range_list(1, 0, 4)), "[0, 1, 2, 3]");
  EXPECT_EQ(text(range_list(1, 3, 3)), "[]");
  EXPECT_EQ(text(range_list(1, 5, 3)), "[]");
  EXPECT_EQ(text(range_list(-1, 3, 0)), "[3, 2, 1]");
  EXPECT_EQ(text(range_list(0, 0, 5)), "[]");
  EXPECT_EQ(text(range_list(3, 1, 8)), "[1, 4, 7]");
  const std::int64_t top = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(text(range_list(2, top - 3, top)), "[9223372036854775804, 9223372036854775806]");
}

TEST(Cores, SolveLinearPivoting) {
  // A NaN in row k is kept as the pivot (NaN < 1e-300 is false): NaNs spread.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(py_repr(*solve_linear(rows({floats({nan, 1}), floats({1, 1})}), floats({1, 2}))), "[nan, nan]");
  // Pivot rows are whole lists swapped inside the private copy only.
  const PyValue B = rows({floats({0, 1}), floats({1, 0})});
  EXPECT_EQ(py_repr(*solve_linear(B, floats({2, 3}))), "[3.0, 2.0]");
  EXPECT_EQ(py_repr(B), "[[0.0, 1.0], [1.0, 0.0]]");
}

}  // namespace
}  // namespace time_series

namespace time_series {
namespace {

// The frame is the identity up to the dominance bound and takes the first
// value as the level just past it; the unit scales only outside 2^±400. An
// outlier widens the range, not the typical step: the level is then a typical
// value, where every difference from it is exact. A fit's conditioning
// lowers the bound.
TEST(Cores, SeriesFrameEdges) {
  struct Case {
    std::vector<double> x;
    double level;
    int exponent;
    double conditioning = 1.0;
  };
  const double edge = 0x1p16;  // max|x| / (max - min) at the bound
  const std::vector<Case> cases = {
      {{edge - 1.0, edge}, 0.0, 0},                          // at the bound: plain arithmetic
      {{edge, edge - 1.0}, 0.0, 0},
      {{edge, edge + 1.0}, edge, 0},                         // past it: the first value
      {{-0x1p52, -0x1p52 - 9.0, -0x1p52 - 3.0}, -0x1p52, 0},
      {{5.0, 5.0, 5.0}, 5.0, 0},                             // constant: its value is its level
      {{1e300, -1e300}, 0.0, 996},                           // 2^997 <= 1e300 < 2^998
      {{1e-300, 3e-300}, 0.0, -996},
      {{0x1p399, 1.0}, 0.0, 0},
      {{0x1p400, 1.0}, 0.0, 400},
      {{1e-300, 1e-300 + 1e-310}, 1e-300, -1030},               // a level, and deviations below 2^-400
      {{edge - 1.0, edge}, edge, 0, 2.0},                       // a fit's conditioning lowers the bound
      {{1e12 + 1.4e8, 1e12 + 3, 1e12 + 5, 1e12 + 4, 1e12 + 1}, 1e12 + 4, 0},  // the first an outlier
      {{1e12 + 1, 1e12 + 1.4e8, 1e12 + 5, 1e12 + 4, 1e12 + 3, 1e12 + 2, 1e12 + 6}, 1e12 + 4, 0},  // within
      {{1e12 + 1, 1e12 + 2, 1e12 + 3, 1e12 + 4, 0.1}, 0.0, 0},  // 0.1 - 1e12 is no double
      {{1, 1, 1, 1, 2, 2, 2, 2, 1e9}, 0.0, 0},                  // no typical step: the range decides
  };
  for (const Case& c : cases) {
    const SeriesFrame frame = series_frame(c.x, c.conditioning);
    EXPECT_EQ(frame.level, c.level) << c.x[0];
    EXPECT_EQ(frame.exponent, c.exponent) << c.x[0];
    for (std::size_t i = 0; i < c.x.size(); ++i)
      EXPECT_EQ(series_back(in_frame(c.x, frame)[i], frame), c.x[i]) << "exact both ways";
  }
}

// Read in place, a series in its frame gives the doubles of the moved copy,
// bit for bit: a move that rounds (to a subnormal), one that scales up past
// 2^1022 in two steps, a zero's sign. The frame of a series with a start
// after it is that of the list joining them.
TEST(Cores, SeriesReadInItsFrameAsMovedAndCarriedWithItsStart) {
  const std::vector<double> x = {-0.0, 0.0, 1e-10, -3e-300, 5e-324, 1e-320, 0.1, 1e12 + 3, -7.5, 1e300};
  const std::vector<SeriesFrame> frames = {{0.0, 0},     {1e12, 0},  {0.0, 996},   {0.0, 1022},
                                           {0.0, -1062}, {0.0, -1074}, {1.0, 4}, {-7.5, -400}};
  for (const SeriesFrame frame : frames) {
    const std::vector<double> moved = in_frame(x, frame);
    const SeriesInFrame read(x, frame);
    std::size_t t = 0;
    for (const double v : read) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(moved[t])) << frame.exponent << " " << t;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read[t]), std::bit_cast<std::uint64_t>(moved[t]));
      ++t;
    }
  }
  const std::vector<std::vector<double>> series = {
      {5.0}, {5.0, 5.0, 5.0}, {0x1p16 - 1.0, 0x1p16}, {1e12 + 1, 1e12 + 1.4e8, 1e12 + 5, 1e12 + 4}, {1e-300, 3e-300},
      {1e300, -1e300}, {1, 1, 1, 1, 2, 2, 2, 2, 1e9}};
  const std::array<Companion, 1> trend{{{1.0, 1}}};
  for (const std::vector<double>& s : series) {
    for (const double start : {s.front(), -0.0, 1e15, 1e12 + 4, 1e-300, -1e300}) {
      std::vector<double> joined = s;
      joined.push_back(start);
      const SeriesFrame carried = series_frame(FrameCarriers(s, start));
      const SeriesFrame whole = series_frame(joined);
      EXPECT_EQ(carried.level, whole.level) << s.front() << " " << start;
      EXPECT_EQ(carried.exponent, whole.exponent) << s.front() << " " << start;
      const SeriesFrame in_range = frame_taking_in_range(FrameCarriers(s, start), trend);
      EXPECT_EQ(in_range.level, frame_taking_in_range(joined, trend).level);
      EXPECT_EQ(in_range.exponent, frame_taking_in_range(joined, trend).exponent);
    }
  }
}

// A run over a series in its frame reads the doubles of the moved copy, and
// is handed the series itself exactly where the frame moves nothing: a level
// of -0.0 moves a -0.0 to +0.0.
TEST(Cores, ASeriesIsReadAsItLiesOnlyWhereItsFrameMovesNothing) {
  const std::vector<double> x = {-0.0, 0.0, 1e-10, -7.5, 1e12 + 3, 1e300};
  const std::vector<SeriesFrame> frames = {{0.0, 0}, {-0.0, 0}, {1e12, 0}, {0.0, 996}, {-0.0, -4}};
  for (const SeriesFrame frame : frames) {
    bool as_it_lies = false;
    const std::vector<double> read = over_series_in_frame(x, frame, [&](auto values) {
      as_it_lies = std::is_same_v<decltype(values), std::span<const double>>;
      std::vector<double> out;
      for (const double v : values) out.push_back(v);
      return out;
    });
    EXPECT_EQ(as_it_lies, frame.exponent == 0 && frame.level == 0.0 && !std::signbit(frame.level)) << frame.level;
    const std::vector<double> moved = in_frame(x, frame);
    for (std::size_t t = 0; t < x.size(); ++t)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read[t]), std::bit_cast<std::uint64_t>(moved[t]))
          << frame.level << " " << frame.exponent << " " << t;
  }
}

// A start level or trend runs in the frame only where its move is exact both
// ways: 0.1 - 3.038e11 rounds, 10 - 3.038e11 does not; 2^-1000 scaled by
// 2^-600 is no double.
TEST(Cores, NumbersMoveIntoTheFrameOnlyExactly) {
  struct Case {
    double v;
    SeriesFrame frame;
    int move;
    std::optional<double> framed;
  };
  const std::vector<Case> cases = {
      {10.0, {3.038e11, 0}, kOnLevel, 10.0 - 3.038e11},
      {0.1, {3.038e11, 0}, kOnLevel, std::nullopt},
      {0.1, {0.0, 0}, kOnLevel, 0.1},
      {3.0, {1.0, 4}, kOnLevel, 0.125},
      {0x1p-1000, {0.0, 600}, 1, std::nullopt},
      {0x1p-1000, {0.0, -600}, 2, 0x1p200},
      {0x1p1000, {0.0, -600}, 1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(exactly_into_frame(c.v, c.frame, c.move), c.framed) << c.v;
}

// The series' own frame is {1e-300, -1030}: a unit of 1 passes the range
// there, and 0.5 less the level rounds. Each companion that does not move in
// exactly gives way to the level alone, then the unit alone (2^-998), then
// the identity.
TEST(Cores, CompanionsChooseTheFirstFrameThatTakesThemExactly) {
  struct Case {
    std::vector<Companion> companions;
    SeriesFrame frame;
  };
  const std::vector<double> x = {1e-300, 1e-300 + 1e-310};
  const std::vector<Case> cases = {
      {{}, {1e-300, -1030}},
      {{{0x1p-1000, 1}, {1e-300 + 2e-310, kOnLevel}}, {1e-300, -1030}},
      {{{1.0, 1}}, {1e-300, 0}},
      {{{0.5, kOnLevel}}, {0.0, -998}},
      {{{1.0, 1}, {0.5, kOnLevel}}, {0.0, -998}},
      {{{1e300, 1}, {0.5, kOnLevel}}, {0.0, 0}},
  };
  for (const Case& c : cases) {
    const SeriesFrame frame = frame_taking(x, c.companions);
    EXPECT_EQ(frame.level, c.frame.level) << c.companions.size();
    EXPECT_EQ(frame.exponent, c.frame.exponent) << c.companions.size();
    for (const Companion& companion : c.companions)
      EXPECT_EQ(moved_back(moved_into(companion.value, frame, companion.move), frame, companion.move), companion.value);
  }
}

// Outputs come back as they move: on the level, in the unit's powers, a
// list item by item, an output not named as it is; in the identity frame
// the whole dict is left as it is, the sign of a zero included.
TEST(Cores, OutputsComeBackAsTheyMove) {
  const PyValue result =
      outputs({{"forecast", f(-0.0)}, {"trend", f(3)}, {"sse", f(0.5)}, {"fit", floats({1, -2})}, {"n", i(2)}});
  const OutputMoves moves = {{"forecast", kOnLevel}, {"trend", 1}, {"sse", 2}, {"fit", kOnLevel}};
  EXPECT_EQ(py_repr(*outputs_back(result, {}, moves)),
            "{'forecast': -0.0, 'trend': 3.0, 'sse': 0.5, 'fit': [1.0, -2.0], 'n': 2}");
  EXPECT_EQ(py_repr(*outputs_back(result, {1e12, 2}, moves)),
            "{'forecast': 1000000000000.0, 'trend': 12.0, 'sse': 8.0, 'fit': [1000000000004.0, 999999999992.0], "
            "'n': 2}");
}

// The finer unit keeps the quantity normal, and it is the largest that does:
// one binary place of unit more takes it below the normal range.
TEST(Cores, FrameKeepingNormalIsTheLargestNormalUnit) {
  struct Case {
    double v;
    int power;
    int exponent;
  };
  const std::vector<Case> cases = {
      {0x1p-1000, 2, 11}, {0x1.8p-1000, 2, 11}, {0x1p-1001, 2, 10}, {0x1p-1073, 2, -26},
      {0x1p-1000, 1, 22}, {1e-320, 1, -42},
  };
  constexpr double kNormal = std::numeric_limits<double>::min();
  for (const Case& c : cases) {
    const SeriesFrame frame = frame_keeping_normal({7.0, 600}, c.v, c.power);
    EXPECT_EQ(frame.level, 7.0);
    EXPECT_EQ(frame.exponent, c.exponent) << c.v;
    EXPECT_GE(unit_into(c.v, frame, c.power), kNormal) << c.v;
    EXPECT_LT(unit_into(c.v, {7.0, frame.exponent + 1}, c.power), kNormal) << c.v;
  }
}

}  // namespace
}  // namespace time_series
