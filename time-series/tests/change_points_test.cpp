// The change-point procedures: their worked examples and refusals through the
// solving front, the bodies alone where the front refuses first, the
// documented questions, agreement bit for bit and step for step with a
// CPython transcription (tools/golden_change_points.py), and spot checks
// against brute-force searches written with numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "num/exact_sum.h"
#include "procedure_test_support.h"
#include "procedures/change_points/cost_bounds.h"
#include "procedures/segment_costs.h"
#include "procedures/series_frame.h"
#include "unit_and_level_support.h"

namespace time_series {
namespace {

using namespace testing;

TEST(SplitSearches, WorkedExamplesThroughTheFront) {
  const std::vector<FrontCase> cases = {
      {"change_point_mean_shift", R"({"x": "5, 6, 5, 7, 6, 12, 13, 12, 14"})",
       R"(SOLVED [["change_index",5,""],["mean_before",5.8,""],["mean_after",12.75,""],["cost",5.55,""],["reduction",107.33888888888889,""]])"},
      {"change_point_mean_shift", R"({"x": "1.2, 0.8, 1.1, 3.9, 4.2, 4.0, 4.4", "min_size": 3})",
       R"(SOLVED [["change_index",3,""],["mean_before",1.0333333333333334,""],["mean_after",4.125,""],["cost",0.2341666666666669,""],["reduction",16.385833333333334,""]])"},
      {"change_point_mean_shift", R"({"x": "5, 6, 7"})",
       R"(INVALID_INPUT Single change point in the mean (least squares): the series is too short for two segments of the minimum length.)"},
      // k = 1 and k = 3 cost the same: the smaller wins.
      {"change_point_mean_shift", R"({"x": "1, 2, 1, 2", "min_size": 1})",
       R"(SOLVED [["change_index",1,""],["mean_before",1.0,""],["mean_after",1.6666666666666667,""],["cost",0.6666666666666666,""],["reduction",0.33333333333333337,""]])"},
      {"change_point_mean_shift", R"({"x": "4, 4, 4, 4, 4", "min_size": 1})",
       R"(SOLVED [["change_index",1,""],["mean_before",4.0,""],["mean_after",4.0,""],["cost",0.0,""],["reduction",0.0,""]])"},
      {"change_point_mean_shift", R"({"x": "1, 2", "min_size": 1})",
       R"(SOLVED [["change_index",1,""],["mean_before",1.0,""],["mean_after",2.0,""],["cost",0.0,""],["reduction",0.5,""]])"},
      // Exactly 2 * min_size values: one admissible split.
      {"change_point_mean_shift", R"({"x": "1, 2, 3, 4"})",
       R"(SOLVED [["change_index",2,""],["mean_before",1.5,""],["mean_after",3.5,""],["cost",1.0,""],["reduction",4.0,""]])"},
      {"change_point_mean_shift", R"({"x": "1, 2, 3", "min_size": 0})",
       R"(INVALID_INPUT min_size: must be at least 1, got 0.)"},
      {"two_change_points", R"({"x": "5, 6, 5, 12, 13, 12, 20, 21, 19"})",
       R"(SOLVED [["change_1",3,""],["change_2",6,""],["means",[5.333333333333333,12.333333333333334,20.0],""],["cost",3.3333333333333335,""]])"},
      {"two_change_points", R"({"x": "1.0, 1.2, 0.9, 4.1, 3.8, 4.3, 4.0, 1.5, 1.1, 1.3", "min_size": 3})",
       R"(SOLVED [["change_1",3,""],["change_2",7,""],["means",[1.0333333333333334,4.05,1.3],""],["cost",0.2566666666666666,""]])"},
      {"two_change_points", R"({"x": "1, 2, 3, 4, 5"})",
       R"(INVALID_INPUT Two change points in the mean (optimal segmentation): the series is too short for three segments of the minimum length.)"},
      // (1, 2) and (4, 5) cost the same: the smaller pair wins.
      {"two_change_points", R"({"x": "1, 2, 1, 2, 1, 2", "min_size": 1})",
       R"(SOLVED [["change_1",1,""],["change_2",2,""],["means",[1.0,2.0,1.5],""],["cost",1.0,""]])"},
      {"two_change_points", R"({"x": "7, 7, 7", "min_size": 1})",
       R"(SOLVED [["change_1",1,""],["change_2",2,""],["means",[7.0,7.0,7.0],""],["cost",0.0,""]])"},
      {"two_change_points", R"({"x": "0, 0, 5, 5, 0, 0", "min_size": 2})",
       R"(SOLVED [["change_1",2,""],["change_2",4,""],["means",[0.0,5.0,0.0],""],["cost",0.0,""]])"},
      {"two_change_points", R"({"x": "1, 2"})", R"(INVALID_INPUT x: needs at least 3 entries, got 2.)"},
  };
  expect_answers(cases);
}

TEST(SplitSearches, RefusalsTheFrontLetsNoInputReach) {
  expect_refusals({
      // Finiteness is tested before the length.
      {"change_point_mean_shift", {floats({kNaN}), make_int(2)}, "the series must contain finite numbers only"},
      {"change_point_mean_shift", {floats({1, 2, 3, 4}), make_int(0)}, "the minimum segment length must be at least 1"},
      {"change_point_mean_shift", {floats({1, 2, 3, 4}), make_float(1.5)},
       "the minimum segment length must be a whole number"},
      {"change_point_mean_shift", {floats({1, 2, 3, 4}), make_bool(true)},
       "the minimum segment length must be a whole number"},
      {"change_point_mean_shift", {floats({1}), make_int(1)},
       "the series is too short for two segments of the minimum length"},
      {"two_change_points", {make_list({make_float(1), make_str("2"), make_float(3)}), make_int(1)},
       "the series must contain finite numbers only"},
      {"two_change_points", {floats({1, 2, 3}), make_int(-1)}, "the minimum segment length must be at least 1"},
      {"two_change_points", {floats({1, 2}), make_int(1)},
       "the series is too short for three segments of the minimum length"},
  });
  // A whole float minimum counts as its int.
  EXPECT_EQ(py_repr(*call_body("two_change_points", {floats({1, 2, 3, 4, 5, 6}), make_float(2.0)})),
            "{'change_1': 2, 'change_2': 4, 'means': [1.5, 3.5, 5.5], 'cost': 1.5}");
}

TEST(PenalisedChangePoints, WorkedExamplesThroughTheFront) {
  const std::vector<FrontCase> cases = {
      {"penalised_change_points", R"({"x": "5, 6, 5, 12, 13, 12, 20, 21, 19, 20", "penalty": 10})",
       R"(SOLVED [["n_changes",2,""],["change_indices",[3,6],""],["cost",3.3333333333333335,""]])"},
      {"penalised_change_points", R"({"x": "1.0, 1.2, 0.9, 1.1, 1.3, 1.0", "penalty": 5})",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",0.10833333333333334,""]])"},
      {"penalised_change_points", R"({"x": "1.0, 1.2, 0.9, 1.1, 1.3, 1.0", "penalty": 0.01})",
       R"(SOLVED [["n_changes",5,""],["change_indices",[1,2,3,4,5],""],["cost",0.0,""]])"},
      // 50 + 50 against 50 + 0 + 50: the earlier last change wins the tie.
      {"penalised_change_points", R"({"x": "0, 10", "penalty": 50})",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",50.0,""]])"},
      {"penalised_change_points", R"({"x": "0, 10", "penalty": 49})",
       R"(SOLVED [["n_changes",1,""],["change_indices",[1],""],["cost",0.0,""]])"},
      {"penalised_change_points", R"({"x": "0, 10", "penalty": 0})",
       R"(INVALID_INPUT Multiple change points with a penalty (PELT): the penalty must be positive.)"},
      {"penalised_change_points", R"({"x": "0, 10", "penalty": -3})",
       R"(INVALID_INPUT Multiple change points with a penalty (PELT): the penalty must be positive.)"},
      {"penalised_change_points", R"({"x": "5", "penalty": 1})", R"(INVALID_INPUT x: needs at least 2 entries, got 1.)"},
  };
  expect_answers(cases);
}

TEST(PenalisedChangePoints, RefusalsTheFrontLetsNoInputReach) {
  expect_refusals({
      {"penalised_change_points", {floats({1, kInf}), make_float(1)}, "the series must contain finite numbers only"},
      {"penalised_change_points", {floats({1}), make_float(1)}, "the series needs at least 2 values"},
      {"penalised_change_points", {floats({1, 2}), make_float(kInf)}, "the penalty must be a finite number"},
      {"penalised_change_points", {floats({1, 2}), make_bool(true)}, "the penalty must be a finite number"},
      {"penalised_change_points", {floats({1, 2}), make_int(0)}, "the penalty must be positive"},
  });
}

TEST(Cusum, WorkedExamplesThroughTheFront) {
  const std::vector<FrontCase> cases = {
      {"tabular_cusum", R"({"x": "10.2, 9.8, 10.5, 11.2, 11.8, 12.1, 11.9", "mu0": 10, "k": 0.5, "h": 4})",
       R"(SOLVED [["c_plus",5.0,""],["c_minus",0.0,""],["alarm_index",7,""],["side","upper",""]])"},
      {"tabular_cusum", R"({"x": "50, 49, 48, 47.5, 47, 46.8", "mu0": 50, "k": 1, "h": 5})",
       R"(SOLVED [["c_plus",0.0,""],["c_minus",6.700000000000003,""],["alarm_index",6,""],["side","lower",""]])"},
      {"tabular_cusum", R"({"x": "10, 11", "mu0": 10, "k": 0.5, "h": 4})",
       R"(SOLVED [["c_plus",0.5,""],["c_minus",0.0,""],["alarm_index",0,""],["side","none",""]])"},
      // A statistic equal to h raises no alarm.
      {"tabular_cusum", R"({"x": "14.5", "mu0": 10, "k": 0.5, "h": 4})",
       R"(SOLVED [["c_plus",4.0,""],["c_minus",0.0,""],["alarm_index",0,""],["side","none",""]])"},
      // The final statistics are reported, not those at the alarm.
      {"tabular_cusum", R"({"x": "10, 20, 0", "mu0": 10, "k": 0, "h": 5})",
       R"(SOLVED [["c_plus",0.0,""],["c_minus",10.0,""],["alarm_index",2,""],["side","upper",""]])"},
      {"tabular_cusum", R"({"x": "10, 11", "mu0": 10, "k": -0.5, "h": 4})",
       R"(INVALID_INPUT Tabular CUSUM control chart: the allowance k must be >= 0 and the decision interval h > 0.)"},
      {"tabular_cusum", R"({"x": "10, 11", "mu0": 10, "k": 0.5, "h": 0})",
       R"(INVALID_INPUT Tabular CUSUM control chart: the allowance k must be >= 0 and the decision interval h > 0.)"},
      {"cusum_change_point", R"({"x": "5, 6, 5, 7, 6, 12, 13, 12, 14"})",
       R"(SOLVED [["change_index",5,""],["max_cusum",15.444444444444446,""],["mean_before",5.8,""],["mean_after",12.75,""]])"},
      {"cusum_change_point", R"({"x": "20.1, 19.8, 20.3, 17.2, 16.9, 17.4, 17.0"})",
       R"(SOLVED [["change_index",3,""],["max_cusum",5.042857142857155,""],["mean_before",20.066666666666666,""],["mean_after",17.125,""]])"},
      // |S_1| = |S_3| = 1: the smaller k wins.
      {"cusum_change_point", R"({"x": "0, 2, 0, 2"})",
       R"(SOLVED [["change_index",1,""],["max_cusum",1.0,""],["mean_before",0.0,""],["mean_after",1.3333333333333333,""]])"},
      {"cusum_change_point", R"({"x": "3, 3, 3"})",
       R"(SOLVED [["change_index",1,""],["max_cusum",0.0,""],["mean_before",3.0,""],["mean_after",3.0,""]])"},
      {"cusum_change_point", R"({"x": "3, 3"})", R"(INVALID_INPUT x: needs at least 3 entries, got 2.)"},
  };
  expect_answers(cases);
}

TEST(Cusum, RefusalsTheFrontLetsNoInputReach) {
  const PyValue x = floats({10, 11});
  expect_refusals({
      {"tabular_cusum", {make_list({}), make_float(10), make_float(0.5), make_float(4)},
       "the series needs at least 1 values"},
      {"tabular_cusum", {floats({kNaN}), make_float(10), make_float(0.5), make_float(4)},
       "the series must contain finite numbers only"},
      // The first failing input is reported.
      {"tabular_cusum", {x, make_bool(true), make_float(kNaN), make_float(4)}, "the target must be a finite number"},
      {"tabular_cusum", {x, make_float(10), make_float(kNaN), make_float(kInf)},
       "the allowance k must be a finite number"},
      {"tabular_cusum", {x, make_float(10), make_float(0.5), make_float(kInf)},
       "the decision interval h must be a finite number"},
      {"tabular_cusum", {x, make_float(10), make_float(-1), make_float(-1)},
       "the allowance k must be >= 0 and the decision interval h > 0"},
      {"cusum_change_point", {floats({1, 2})}, "the series needs at least 3 values"},
      {"cusum_change_point", {floats({1, kInf})}, "the series must contain finite numbers only"},
  });
}

const std::set<std::string>& group_keys() {
  static const std::set<std::string> keys = {"change_point_mean_shift", "two_change_points",
                                             "penalised_change_points", "tabular_cusum", "cusum_change_point"};
  return keys;
}

// Every documented question of these procedures with the values its worked
// example states, and every variant the pack lists beside it solved. The
// questions the pack expects to be refused or to need an input are among the
// worked examples above: [5, 6, 7] is too short, and the penalty and h missing
// give NEEDS_INPUT.
TEST(ChangePointGroup, DocumentedQuestionsSolveWithTheirValues) {
  const std::map<std::string, std::string> expected = {
      {"Find the change point in the mean of [5, 6, 5, 7, 6, 12, 13, 12, 14].",
       R"(SOLVED [["change_index",5,""],["mean_before",5.8,""],["mean_after",12.75,""],["cost",5.55,""],["reduction",107.33888888888889,""]])"},
      {"Locate the mean shift with minimum segment length 3 in [1.2, 0.8, 1.1, 3.9, 4.2, 4.0, 4.4].",
       R"(SOLVED [["change_index",3,""],["mean_before",1.0333333333333334,""],["mean_after",4.125,""],["cost",0.2341666666666669,""],["reduction",16.385833333333334,""]])"},
      {"Find two change points in the mean of [5, 6, 5, 12, 13, 12, 20, 21, 19].",
       R"(SOLVED [["change_1",3,""],["change_2",6,""],["means",[5.333333333333333,12.333333333333334,20.0],""],["cost",3.3333333333333335,""]])"},
      {"Locate two mean shifts with minimum segment length 3 in [1.0, 1.2, 0.9, 4.1, 3.8, 4.3, 4.0, 1.5, 1.1, 1.3].",
       R"(SOLVED [["change_1",3,""],["change_2",7,""],["means",[1.0333333333333334,4.05,1.3],""],["cost",0.2566666666666666,""]])"},
      {"Find the change points with PELT and penalty 10 in [5, 6, 5, 12, 13, 12, 20, 21, 19, 20].",
       R"(SOLVED [["n_changes",2,""],["change_indices",[3,6],""],["cost",3.3333333333333335,""]])"},
      {"Run penalized change point detection with penalty 5 on [1.0, 1.2, 0.9, 1.1, 1.3, 1.0].",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",0.10833333333333334,""]])"},
      {"Run a tabular CUSUM with target 10, allowance 0.5 and decision interval 4 on [10.2, 9.8, 10.5, 11.2, 11.8, "
       "12.1, 11.9].",
       R"(SOLVED [["c_plus",5.0,""],["c_minus",0.0,""],["alarm_index",7,""],["side","upper",""]])"},
      {"Compute the CUSUM statistics with target mean 50, k = 1 and h = 5 for [50, 49, 48, 47.5, 47, 46.8].",
       R"(SOLVED [["c_plus",0.0,""],["c_minus",6.700000000000003,""],["alarm_index",6,""],["side","lower",""]])"},
      {"Estimate the change point with CUSUM for [5, 6, 5, 7, 6, 12, 13, 12, 14].",
       R"(SOLVED [["change_index",5,""],["max_cusum",15.444444444444446,""],["mean_before",5.8,""],["mean_after",12.75,""]])"},
      {"Use the cumulative sum of deviations to locate the shift in [20.1, 19.8, 20.3, 17.2, 16.9, 17.4, 17.0].",
       R"(SOLVED [["change_index",3,""],["max_cusum",5.042857142857155,""],["mean_before",20.066666666666666,""],["mean_after",17.125,""]])"},
  };
  std::set<std::string> seen;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string& question = form->find("q")->as_string();
    seen.insert(question);
    const auto it = expected.find(question);
    ASSERT_NE(it, expected.end()) << "no expected values for: " << question;
    EXPECT_EQ(form->find("outcome")->as_string(), "SOLVED") << question;
    EXPECT_EQ(outcome_of(form->find("key")->as_string(), *form->find("inputs")), it->second) << question;
    expect_variants_solved(*form);
  }
  EXPECT_EQ(seen.size(), expected.size());
}

// Worked examples and random series: the repr of the answer (or the error's
// kind and message) and the number of work-budget steps, exactly; the
// arguments are left as they were.
TEST(ChangePointGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("change_points/cases.jsonl");
  ASSERT_GT(rows.size(), 200u) << "missing golden file";
  for (const Json& c : rows) expect_as_recorded(c);
}

// Squares beyond the float range are the input's doing: a refusal, not a defect.
TEST(ChangePointGroup, SquaresBeyondTheFloatRangeAreRefused) {
  const Json inputs = *parse_json(R"({"x": "1e200, -1e200, 1e200, 3", "min_size": 1})");
  EXPECT_EQ(outcome_of("change_point_mean_shift", inputs),
            "INVALID_INPUT Single change point in the mean (least squares): the values are too large for this "
            "computation in double precision: rescale the series.");
}

// A constant series of huge values is an ordinary input: taken less its own
// value, every segment costs exactly 0, though a rounded mean of copies of
// 1e300 misses them by an ulp whose square no double holds. A penalty is
// scaled into the unit of a series with the costs: one too small to be held
// there is refused in its own words.
TEST(ChangePointGroup, HugeConstantSeriesSolveOnTheCostsTheFloatsHold) {
  const auto copies = [](int count, const std::string& value = "1e300") {
    std::string x = value;
    for (int k = 1; k < count; ++k) x += ", " + value;
    return x;
  };
  const std::string ten = copies(10);
  const std::string too_large = "the values are too large for this computation in double precision: rescale the series.";
  const std::string small_penalty =
      "the penalty is too small beside the squared deviations of the series for this computation in double "
      "precision: raise the penalty.";
  expect_answers({
      {"change_point_mean_shift", R"({"x": ")" + ten + R"("})",
       R"(SOLVED [["change_index",2,""],["mean_before",1e+300,""],["mean_after",1e+300,""],["cost",0.0,""],["reduction",0.0,""]])"},
      {"two_change_points", R"({"x": ")" + ten + R"(", "min_size": 1})",
       R"(SOLVED [["change_1",1,""],["change_2",2,""],["means",[1e+300,1e+300,1e+300],""],["cost",0.0,""]])"},
      {"penalised_change_points", R"({"x": ")" + copies(7) + R"(", "penalty": 1})",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",0.0,""]])"},
      {"penalised_change_points", R"({"x": "0, 1e140, 0, 1e140", "penalty": 5e-324})",
       "INVALID_INPUT Multiple change points with a penalty (PELT): " + small_penalty},
      {"penalised_change_points", R"({"x": ")" + ten + R"(", "penalty": 1e300})",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",0.0,""]])"},
      // The one admissible split has two segments of seven values; each
      // mean is the runtime's fsum / 7.
      {"change_point_mean_shift", R"({"x": ")" + copies(14) + R"(", "min_size": 7})",
       R"(SOLVED [["change_index",7,""],["mean_before",9.999999999999999e+299,""],["mean_after",9.999999999999999e+299,""],["cost",0.0,""],["reduction",0.0,""]])"},
      {"two_change_points", R"({"x": ")" + copies(21) + R"(", "min_size": 7})",
       R"(SOLVED [["change_1",7,""],["change_2",14,""],["means",[9.999999999999999e+299,9.999999999999999e+299,9.999999999999999e+299],""],["cost",0.0,""]])"},
      {"two_change_points", R"({"x": "1e300, -1e300, 1e300, -1e300", "min_size": 1})",
       "INVALID_INPUT Two change points in the mean (optimal segmentation): " + too_large},
      {"penalised_change_points", R"({"x": ")" + copies(5, "1e308") + R"(", "penalty": 1.7e308})",
       R"(SOLVED [["n_changes",0,""],["change_indices",[],""],["cost",0.0,""]])"},
      // Two values of -1e308 already sum past the range: the means are taken apart.
      {"two_change_points", R"({"x": ")" + copies(8, "-1e308") + R"("})",
       R"(SOLVED [["change_1",2,""],["change_2",4,""],["means",[-1e+308,-1e+308,-1e+308],""],["cost",0.0,""]])"},
  });
}

std::vector<double> near_tie_series(std::size_t length);

// Series too long to search in about half a minute are refused before any
// work, and so is a single split among too many of nearly equal least cost,
// each to be computed over the whole series, once the ranges show them.
TEST(ChangePointGroup, SeriesTooLongToSearchAreRefusedAtOnce) {
  // The quadratic searches are refused by their count before they read the
  // series: the window names the same count before it sends one.
  const auto inputs = [](std::size_t length, std::string_view exponent, std::string_view setting) {
    std::string text = R"({"x": [)";
    for (std::size_t k = 0; k < length; ++k) {
      if (k > 0) text += ", ";
      text += std::to_string(1 + k % 3) + std::string(exponent);
    }
    return text + "], " + std::string(setting) + "}";
  };
  const auto sentence = [](std::string_view title, int length, int most) {
    return "INVALID_INPUT " + std::string(title) + ": the series has " + std::to_string(length) +
           " values; this computation accepts at most " + std::to_string(most) +
           ", as more would take more than about half a minute.";
  };
  expect_answers({
      {"two_change_points", inputs(44'001, ".0", R"("min_size": 2)"),
       sentence("Two change points in the mean (optimal segmentation)", 44'001, 44'000)},
      {"penalised_change_points", inputs(50'001, "e150", R"("penalty": 1)"),
       sentence("Multiple change points with a penalty (PELT)", 50'001, 50'000)},
  });
  // Near ties that would take minutes to order are refused once the ranges
  // show them.
  expect_refusals({
      {"change_point_mean_shift", {make_float_list(near_tie_series(100'000)), make_int(2)},
       "the number of splits of nearly equal least cost is 99997; with 100000 values in the series this "
       "computation accepts at most 7500, as more would take more than about half a minute"},
  });
}

double value_at(const PyValue& result, std::size_t i) { return number(dict_pairs(result)[i].second); }

std::vector<std::int64_t> ints_of(const Json& j) {
  std::vector<std::int64_t> out;
  for (const Json& item : j.items()) out.push_back(*item.number_as_int64());
  return out;
}

// Brute-force searches in numpy over every split, every pair of splits and
// (for short series) every segmentation find the same change points, and
// costs within 1e-12 of the series' sum of squares; the CUSUM estimate
// matches numpy's cumulative sums.
TEST(ChangePointGroup, AgreesWithExhaustiveNumpySearches) {
  const std::vector<Json> rows = golden_rows("change_points/numpy.jsonl");
  ASSERT_GE(rows.size(), 50u) << "missing golden file";
  for (const Json& c : rows) {
    const PyValue x = value_of(*c.find("x"));
    const PyValue min_size = make_int(*c.find("min_size")->number_as_int64());
    const std::string line = json_text(c).substr(0, 100);
    // The whole series' sum of squares (at least 1) sets the scale of every cost.
    const PyResult shift = call_body("change_point_mean_shift", {x, min_size});
    ASSERT_TRUE(shift) << line;
    const double scale = std::max(1.0, value_at(*shift, 3) + value_at(*shift, 4));

    const std::vector<Json>& split = c.find("split")->items();
    EXPECT_EQ(value_at(*shift, 0), *split[0].number_as_double()) << line;
    EXPECT_TRUE(within(value_at(*shift, 3), *split[1].number_as_double(), scale)) << line;

    const PyResult two = call_body("two_change_points", {x, min_size});
    ASSERT_TRUE(two) << line;
    const std::vector<Json>& pair = c.find("pair")->items();
    EXPECT_EQ(value_at(*two, 0), *pair[0].number_as_double()) << line;
    EXPECT_EQ(value_at(*two, 1), *pair[1].number_as_double()) << line;
    EXPECT_TRUE(within(value_at(*two, 3), *pair[2].number_as_double(), scale)) << line;

    const PyResult penalised = call_body("penalised_change_points", {x, value_of(*c.find("penalty"))});
    ASSERT_TRUE(penalised) << line;
    const std::vector<Json>& segmentation = c.find("segmentation")->items();
    std::vector<std::int64_t> changes;
    for (const PyValue& v : seq_items(dict_pairs(*penalised)[1].second)) changes.push_back(v.as_int());
    EXPECT_EQ(changes, ints_of(segmentation[0])) << line;
    EXPECT_TRUE(within(value_at(*penalised, 2), *segmentation[1].number_as_double(), scale)) << line;

    const PyResult cusum = call_body("cusum_change_point", {x});
    ASSERT_TRUE(cusum) << line;
    const std::vector<Json>& estimate = c.find("cusum")->items();
    EXPECT_EQ(value_at(*cusum, 0), *estimate[0].number_as_double()) << line;
    double magnitude = 0.0;  // a bound of every |S_k|
    for (const PyValue& v : seq_items(x)) magnitude += std::abs(v.as_float());
    EXPECT_TRUE(within(value_at(*cusum, 1), *estimate[1].number_as_double(), std::max(1.0, magnitude))) << line;
  }
}

// A work limit passed inside a body ends it with the runtime's error, unchanged.
TEST(ChangePointGroup, AWorkLimitStopsABody) {
  const PyValue x = floats({5, 9, 4, 8, 6, 7});
  const std::vector<std::pair<const char*, std::vector<PyValue>>> calls = {
      {"change_point_mean_shift", {x, make_int(1)}},
      {"two_change_points", {x, make_int(1)}},
      {"penalised_change_points", {x, make_float(1)}},
      {"tabular_cusum", {x, make_float(6), make_float(0.5), make_float(4)}},
      {"cusum_change_point", {x}},
  };
  for (const auto& [key, args] : calls) expect_work_limit_stops(key, args, 5);
}

// Series that stress the cost ranges and the searches' tie-breaking: noise at
// every scale (squares below the normal range, values near 2^480), small
// integers full of ties, constant runs whose mean is not exact, levels with
// no noise, values one ulp apart, and an outlier first.
std::vector<std::vector<double>> stress_series(std::mt19937_64& rng, std::size_t length) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> small(0, 3);
  std::vector<std::vector<double>> out;
  for (const double scale : {1e-170, 1e-3, 1.0, 1e7, 1e140}) {
    std::vector<double> x(length);
    for (std::size_t k = 0; k < length; ++k) x[k] = (k < length / 2 ? 0.0 : 5.0 * scale) + noise(rng) * scale;
    out.push_back(std::move(x));
  }
  std::vector<double> integers(length), levels(length), ulps(length), outlier(length);
  for (std::size_t k = 0; k < length; ++k) {
    integers[k] = small(rng);
    levels[k] = std::array<double, 3>{0.1, 7.0, 0.1}[3 * k / length];
    ulps[k] = std::nextafter(1e144 / 3, small(rng) < 2 ? 0.0 : 1e300);
    outlier[k] = k == 0 ? 1e9 : std::round(noise(rng) * 100) / 100;
  }
  for (std::vector<double>* x : {&integers, &levels, &ulps, &outlier}) out.push_back(*x);
  for (const double v : {0.1, 7.0, 1e144 / 3, -2.5e-160}) out.push_back(std::vector<double>(length, v));
  return out;
}

// On doubles a segment's cost is the runtime's segment_cost to the bit, and
// the swept range of every prefix holds it.
// Partial sums proportional to sqrt(k (n - k)): every split of the series
// costs nearly the same, so every range reaches the least.
std::vector<double> near_tie_series(std::size_t length) {
  const auto n = static_cast<double>(length);
  std::vector<double> x(length);
  for (std::size_t k = 1; k <= length; ++k) {
    const auto kf = static_cast<double>(k);
    x[k - 1] = std::sqrt(kf * (n - kf)) - std::sqrt((kf - 1.0) * (n - kf + 1.0));
  }
  return x;
}

TEST(ChangePointGroup, SweptCostRangesHoldTheExactCost) {
  std::mt19937_64 rng(11105);
  for (const std::size_t length : {1u, 7u, 70u, 300u, 3000u}) {
    std::vector<std::vector<double>> all = stress_series(rng, length);
    all.push_back(near_tie_series(length));
    for (const std::vector<double>& x : all) {
      const bool near_ties = &x == &all.back();
      CostRanges swept, narrow, tails;
      prefix_cost_ranges(x, swept);
      narrow_prefix_cost_ranges(x, narrow);
      narrow_suffix_cost_ranges(x, tails);
      for (std::size_t k = 1; k <= x.size(); k += 1 + k / 100) {
        const std::span<const double> prefix = std::span<const double>(x).first(k);
        const double exact = exact_segment_cost(prefix);
        if (k % 7 == 1 && k < 300) {
          const PyValue runtime_cost = *segment_cost(make_float_list({prefix.begin(), prefix.end()}));
          EXPECT_EQ(py_repr(make_float(exact)), py_repr(runtime_cost)) << x[0] << " " << k;
        }
        for (const CostRanges* ranges : {&swept, &narrow}) {
          EXPECT_LE(ranges->low[k - 1], exact) << x[0] << " " << k;
          EXPECT_GE(ranges->high[k - 1], exact) << x[0] << " " << k;
        }
        const std::size_t start = x.size() - k;
        const double tail = exact_segment_cost(std::span<const double>(x).subspan(start));
        EXPECT_LE(tails.low[start], tail) << x[0] << " " << k;
        EXPECT_GE(tails.high[start], tail) << x[0] << " " << k;
        // The compensated sums keep the range within some 2^-40 of a cost
        // that lies near the sum of squares about the first value.
        if (near_ties && k > 8) {
          EXPECT_LT(narrow.high[k - 1] - narrow.low[k - 1], 0x1p-38 * exact) << k;
        }
      }
    }
  }
}

// The three searches as their loops state them on the series in its frame,
// every candidate costed exactly and kept only when strictly cheaper, the
// cost scaled back: what the bounded searches must give to the bit.
struct Segmentation {
  std::vector<std::int64_t> changes;
  double cost;
};

double cost_of(const std::vector<double>& x, std::int64_t a, std::int64_t b) {
  return exact_segment_cost(std::span<const double>(x).subspan(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
}

Segmentation reference_split(const std::vector<double>& series, std::int64_t m) {
  const SeriesFrame frame = series_frame(series);
  const std::vector<double> x = in_frame(series, frame);
  const auto n = static_cast<std::int64_t>(x.size());
  Segmentation best{{}, 0.0};
  for (std::int64_t k = m; k <= n - m; ++k) {
    const double c = cost_of(x, 0, k) + cost_of(x, k, n);
    if (best.changes.empty() || c < best.cost) best = {{k}, c};
  }
  best.cost = unit_back(best.cost, frame, 2);
  return best;
}

Segmentation reference_pair(const std::vector<double>& series, std::int64_t m) {
  const SeriesFrame frame = series_frame(series);
  const std::vector<double> x = in_frame(series, frame);
  const auto n = static_cast<std::int64_t>(x.size());
  Segmentation best{{}, 0.0};
  for (std::int64_t i = m; i <= n - 2 * m; ++i)
    for (std::int64_t j = i + m; j <= n - m; ++j) {
      const double c = (cost_of(x, 0, i) + cost_of(x, i, j)) + cost_of(x, j, n);
      if (best.changes.empty() || c < best.cost) best = {{i, j}, c};
    }
  best.cost = unit_back(best.cost, frame, 2);
  return best;
}

// The penalty in the frame's squared unit must be exact.
Segmentation reference_partition(const std::vector<double>& series, double penalty) {
  const SeriesFrame frame = series_frame(series);
  const std::vector<double> x = in_frame(series, frame);
  const double pen = std::ldexp(penalty, -2 * frame.exponent);
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<double> F(x.size() + 1, 0.0);
  std::vector<std::int64_t> last(x.size() + 1, 0);
  for (std::int64_t t = 1; t <= n; ++t)
    for (std::int64_t s = 0; s < t; ++s) {
      const double c = (F[static_cast<std::size_t>(s)] + cost_of(x, s, t)) + pen;
      if (s == 0 || c < F[static_cast<std::size_t>(t)]) {
        F[static_cast<std::size_t>(t)] = c;
        last[static_cast<std::size_t>(t)] = s;
      }
    }
  Segmentation best{{}, 0.0};
  for (std::int64_t t = n; last[static_cast<std::size_t>(t)] > 0; t = last[static_cast<std::size_t>(t)])
    best.changes.insert(best.changes.begin(), last[static_cast<std::size_t>(t)]);
  std::vector<double> costs;
  std::int64_t a = 0;
  for (const std::int64_t b : best.changes) costs.push_back(cost_of(x, std::exchange(a, b), b));
  costs.push_back(cost_of(x, a, n));
  best.cost = unit_back(nuvo::exact_sum(costs), frame, 2);
  return best;
}

Segmentation found(const PyResult& result, const std::vector<std::size_t>& change_keys, std::size_t cost_key) {
  const auto pairs = dict_pairs(*result);
  Segmentation got{{}, number(pairs[cost_key].second)};
  for (const std::size_t key : change_keys) {
    const PyValue& v = pairs[key].second;
    if (v.is(Kind::Int)) {
      got.changes.push_back(v.as_int());
    } else {
      for (const PyValue& item : seq_items(v)) got.changes.push_back(item.as_int());
    }
  }
  return got;
}

void expect_same(const Segmentation& got, const Segmentation& want, const std::string& what) {
  EXPECT_EQ(got.changes, want.changes) << what;
  EXPECT_EQ(py_repr(make_float(got.cost)), py_repr(make_float(want.cost))) << what;
}

// The searches that decide by cost ranges find the first least candidate of
// the plain loops, with its cost to the bit, on series full of near and
// exact ties.
TEST(ChangePointGroup, BoundedSearchesMatchThePlainLoops) {
  std::mt19937_64 rng(11104);
  for (const std::size_t length : {3u, 6u, 13u, 40u}) {
    std::vector<std::vector<double>> all = stress_series(rng, length);
    all.push_back(near_tie_series(length));
    for (const std::vector<double>& x : all) {
      const PyValue series = make_float_list(x);
      const std::string what = py_repr(series).substr(0, 80);
      for (const std::int64_t m : {1, 2, 3}) {
        if (static_cast<std::int64_t>(x.size()) >= 2 * m) {
          const PyResult split = call_body("change_point_mean_shift", {series, make_int(m)});
          ASSERT_TRUE(split) << what;
          expect_same(found(split, {0}, 3), reference_split(x, m), what);
        }
        if (static_cast<std::int64_t>(x.size()) >= 3 * m) {
          const PyResult pair = call_body("two_change_points", {series, make_int(m)});
          ASSERT_TRUE(pair) << what;
          expect_same(found(pair, {0, 1}, 3), reference_pair(x, m), what);
        }
      }
      const double spread = *std::ranges::max_element(x) - *std::ranges::min_element(x);
      const int unit = series_frame(x).exponent;
      for (const double pen : {spread * spread * 0.5, spread * spread * 4.0, 1e-300}) {
        if (!(pen > 0.0) || std::ldexp(std::ldexp(pen, -2 * unit), 2 * unit) != pen) continue;
        const PyResult partition = call_body("penalised_change_points", {series, make_float(pen)});
        ASSERT_TRUE(partition) << what;
        expect_same(found(partition, {1}, 2), reference_partition(x, pen), what);
      }
    }
  }
}

// A packed segment's sum of squared deviations runs on its doubles: the same
// double, steps and overflow (after the subtractions up to the failing
// square) as the same floats held one by one.
TEST(ChangePointGroup, SegmentSumOfSquaresOnPackedFloats) {
  for (const std::vector<double>& segment : std::vector<std::vector<double>>{
           {1.5, 2.25, -0.75, 3.0, 1e-3}, {4.0, 4.0}, {1.0, 3e200, -3e200, 2.0}}) {
    const PyValue packed = make_float_list(segment);
    std::vector<PyValue> items;
    for (const double v : segment) items.push_back(make_float(v));
    const PyValue general = make_list(std::move(items));
    std::uint64_t start = budget_counter();
    const PyResult from_packed = segment_sse(packed);
    const std::uint64_t packed_steps = budget_counter() - start;
    start = budget_counter();
    const PyResult from_general = segment_sse(general);
    EXPECT_EQ(budget_counter() - start, packed_steps);
    ASSERT_EQ(from_packed.has_value(), from_general.has_value());
    if (from_packed) {
      EXPECT_EQ(py_repr(*from_packed), py_repr(*from_general));
    } else {
      EXPECT_EQ(from_packed.error().kind, from_general.error().kind);
    }
  }
  EXPECT_EQ(segment_sse(make_float_list({1.0, 3e200, -3e200, 2.0})).error().kind, nuvo::ErrorKind::Overflow);
}

// The searches count their steps in bulk: a limit anywhere inside still stops
// the body one step past the limit, as single steps would, and a limit of the
// full count lets it finish.
TEST(ChangePointGroup, AWorkLimitInsideASearchStopsItAtTheSameStep) {
  const PyValue x = floats({5, 9, 4, 8, 6, 7, 12, 13, 11, 12, 3, 4, 2, 3, 4});
  const std::vector<std::pair<const char*, std::vector<PyValue>>> calls = {
      {"change_point_mean_shift", {x, make_int(2)}},
      {"two_change_points", {x, make_int(2)}},
      {"penalised_change_points", {x, make_float(3)}},
  };
  for (const auto& [key, args] : calls) {
    const std::uint64_t start = budget_counter();
    ASSERT_TRUE(call_body(key, args)) << key;
    const std::uint64_t full = budget_counter() - start;
    for (const std::uint64_t allowed : {full / 3, full / 2, full - 1, full}) {
      const std::uint64_t before = budget_counter();
      set_budget_limit(before + allowed);
      const PyResult got = call_body(key, args);
      clear_budget_limit();
      EXPECT_EQ(take_budget_flag(), allowed < full) << key << " " << allowed;
      EXPECT_EQ(got.has_value(), allowed == full) << key << " " << allowed;
      EXPECT_EQ(budget_counter() - before, std::min(full, allowed + 1)) << key << " " << allowed;
    }
  }
}

// The annual flow of a river over 100 years in units of 2^498 to 2^501: the
// sums of squares lie near the top of the float range, yet every output is a
// double. The same changes at every scale, and the costs times the unit
// squared, to the bit.
TEST(ChangePointGroup, SeriesNearTheTopOfTheRangeKeepTheirChanges) {
  const std::vector<double> flow = {
      1120, 1160, 963, 1210, 1160, 1160, 813,  1230, 1370, 1140, 995,  935,  1110, 994, 1020, 960,  1180,
      799,  958,  1140, 1100, 1210, 1150, 1250, 1260, 1220, 1030, 1100, 774,  840,  874, 694,  940,  833,
      701,  916,  692,  1020, 1050, 969,  831,  726,  456,  824,  702,  1120, 1100, 832, 764,  821,  768,
      845,  864,  862,  698,  845,  744,  796,  1040, 759,  781,  865,  845,  944,  984, 897,  822,  1010,
      771,  676,  649,  846,  812,  742,  801,  1040, 860,  874,  848,  890,  744,  749, 838,  1050, 918,
      986,  797,  923,  975,  815,  1020, 906,  901,  1170, 912,  746,  919,  718,  714, 740};
  struct Search {
    const char* key;
    std::vector<std::size_t> change_keys;
    std::size_t cost_key;
    Segmentation want;  // at 2^498
  };
  const std::vector<Search> searches = {
      {"change_point_mean_shift", {0}, 3, {{28}, 0x1.8601131c71c72p+1016}},
      {"two_change_points", {0, 1}, 3, {{19, 28}, 0x1.788b6a86bca1bp+1016}},
      {"penalised_change_points", {1}, 2, {{28}, 0x1.8601131c71c72p+1016}},
  };
  for (const int e : {498, 499, 500, 501}) {
    const Rewriting unit{std::ldexp(1.0, e)};
    for (const Search& search : searches) {
      // The penalty is 1e5 in the series' own unit squared.
      const PyValue second = search.cost_key == 2 ? f(std::ldexp(1e5, 2 * e)) : i(2);
      const PyResult got = call_body(search.key, {floats(unit.of(flow)), second});
      ASSERT_TRUE(got) << search.key << " " << e << ": " << shown(got);
      const Segmentation want{search.want.changes, std::ldexp(search.want.cost, 2 * (e - 498))};
      expect_same(found(got, search.change_keys, search.cost_key), want, search.key + std::to_string(e));
    }
  }
}

// The searches, both CUSUMs and their statistics on a real series in units
// from 1e-300 to 1e300 and a small integer series on levels of 1e12 and
// 2^52: the same change points as on the series itself, costs times the
// unit squared, sums times the unit, means moved with the series.
TEST(ChangePointGroup, AnswersDoNotDependOnTheSeriesUnitOrLevel) {
  const std::vector<Output> split{{"mean_before", kOnLevel}, {"mean_after", kOnLevel}, {"cost", 2}, {"reduction", 2}};
  const std::vector<Output> pair{{"means", kOnLevel}, {"cost", 2}};
  const std::vector<Output> partition{{"cost", 2}};
  const std::vector<Output> cusum{{"max_cusum", 1}, {"mean_before", kOnLevel}, {"mean_after", kOnLevel}};
  const std::vector<Output> tabular{{"c_plus", 1}, {"c_minus", 1}};
  for (const auto& [x, rewritings, penalty, spread] :
       {std::tuple{kRealGdp60, kUnits, 2e4, 500.0}, std::tuple{kSmallSteps, kLevels, 4.0, 1.0}}) {
    expect_moves_with_series("split", body_on("change_point_mean_shift", x, {i(2)}), split, rewritings);
    expect_moves_with_series("pair", body_on("two_change_points", x, {i(2)}), pair, rewritings);
    expect_moves_with_series("cusum", body_on("cusum_change_point", x), cusum, rewritings);
    expect_moves_with_series("tabular", [&](const Rewriting& w) {
      return call_body("tabular_cusum", {floats(w.of(x)), f(w.value(x[0] + spread, kOnLevel)),
                                         f(w.value(0.5 * spread, 1)), f(w.value(4.0 * spread, 1))});
    }, tabular, rewritings);
    // A penalty of the unit squared that a double holds.
    std::vector<Rewriting> penalty_held;
    std::ranges::copy_if(rewritings, std::back_inserter(penalty_held),
                         [&](const Rewriting& r) { return std::isnormal(r.value(penalty, 2)); });
    expect_moves_with_series("penalised", [&](const Rewriting& w) {
      return call_body("penalised_change_points", {floats(w.of(x)), f(w.value(penalty, 2))});
    }, partition, penalty_held);
  }
}

// Values near 1e-305: every cost underflows in the plain arithmetic, and a
// search that compared them would tie every candidate at 0 and take the
// first after trying them all. They are searched as the same series times
// 2^1000, an exact scaling.
TEST(ChangePointGroup, TinySeriesSearchLikeTheirExactScaling) {
  std::vector<double> tiny, scaled;
  for (std::size_t k = 0; k < 1'414; ++k) {
    const double v = (1.0 + static_cast<double>((k * 7919) % 1000) / 1000.0 + (k >= 500 && k < 900 ? 3.0 : 0.0));
    tiny.push_back(v * 1e-305);
    scaled.push_back(std::ldexp(v * 1e-305, 1000));
  }
  const PyResult small = call_body("two_change_points", {make_float_list(tiny), i(2)});
  const PyResult large = call_body("two_change_points", {make_float_list(scaled), i(2)});
  ASSERT_TRUE(small && large);
  const auto s = dict_pairs(*small), l = dict_pairs(*large);
  EXPECT_EQ(s[0].second.as_int(), 500);
  EXPECT_EQ(s[1].second.as_int(), 900);
  EXPECT_EQ(py_repr(s[0].second) + py_repr(s[1].second), py_repr(l[0].second) + py_repr(l[1].second));
  EXPECT_EQ(s[3].second.as_float(), std::ldexp(l[3].second.as_float(), -2000));
}

// A penalty goes into the unit squared in which the costs are computed:
// past the range there, it is above every segmentation's cost and leaves the
// one segment; below the normal range there, a smaller unit keeps it (a
// negligible penalty, one segment a value); too small even for that, it is
// refused in words.
TEST(ChangePointGroup, PenaltiesOutsideTheFramesRange) {
  const auto scaled = [](double unit) {
    return floats(Rewriting{unit}.of(kRealGdp60));
  };
  const PyResult one = call_body("penalised_change_points", {scaled(1e-300), f(1.0)});
  ASSERT_TRUE(one);
  EXPECT_EQ(py_repr(*one), "{'n_changes': 0, 'change_indices': [], 'cost': 0.0}");
  const PyResult every = call_body("penalised_change_points", {scaled(0x1p450), f(1e-300)});
  ASSERT_TRUE(every);
  EXPECT_EQ(dict_pairs(*every)[0].second.as_int(), 59);
  EXPECT_EQ(shown(call_body("penalised_change_points", {scaled(1e145), f(1e-300)})),
            refused("the penalty is too small beside the squared deviations of the series for this computation in "
                    "double precision: raise the penalty"));
}

// A largest cumulative sum that a double holds, though the sums of the values
// pass the float range.
TEST(Cusum, SumsBeyondTheRangeWithALargestSumADoubleHolds) {
  EXPECT_EQ(shown(call_body("cusum_change_point", {floats({1e308, -1.7976931348623157e308, 1e308, 1e308})})),
            "{'change_index': 2, 'max_cusum': 1.398846567431158e+308, 'mean_before': -3.9884656743115785e+307, "
            "'mean_after': 1e+308}");
}

}  // namespace
}  // namespace time_series
