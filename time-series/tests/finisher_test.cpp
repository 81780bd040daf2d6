/*
 * Checks the stage that turns a procedure's first result into a final answer by running the body a
 * second time and measuring how far the two runs differ. The fixture hands finish_native a
 * ready-made first result, while the procedure's body calls a replaceable global function, so a
 * test controls both runs separately. It also captures standard error, because failed checks show
 * up there as well as in the residual. The remaining tests call the comparison directly:
 * result_residual over the keys of two dicts, result_gap on two single values. The globals are
 * shared by the fixture's tests, so they are reset before each one.
 */
#include "procedures/finisher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "py/budget.h"
#include "py/repr.h"

namespace time_series {
namespace {

using nuvo::NativeInput;
using nuvo::NativeInputs;
using nuvo::PyResult;
using nuvo::PyValue;
using nuvo::make_float;
using nuvo::make_int;
using nuvo::make_list;
using nuvo::make_none;
using nuvo::make_str;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Keys become string values and the order of entries is kept, which lets tests index the solved
// outputs by position.
PyValue dict(std::vector<std::pair<std::string, PyValue>> entries) {
  std::vector<std::pair<PyValue, PyValue>> pairs;
  for (auto& [key, value] : entries) pairs.emplace_back(make_str(key), std::move(value));
  return nuvo::make_dict(std::move(pairs));
}

// The re-run's body: what the test put here, counted.
std::function<PyResult(PyValue, PyValue)> g_rerun;
int g_reruns = 0;
// The body is a template argument and so must be a fixed function; going through g_rerun lets each
// test swap its behaviour. The count goes up before the call, so a re-run that returns an error is
// counted too.
PyResult rerun_body(PyValue a, PyValue h) {
  ++g_reruns;
  return g_rerun(std::move(a), std::move(h));
}

// "a" is required and "h" falls back to 1, which gives the tests one input whose absence is an
// error and one whose absence is filled in.
constexpr NativeProcedure kProcedure = body<rerun_body>("test_key", {req("a"), opt_int("h", 1)});

// Captures what the finisher writes to standard error, with NUVO_DEBUG set
// to the empty value or absent.
class Finish : public ::testing::Test {
 protected:
  // Also drops the previous test's function, which may hold references to that test's local
  // variables.
  void SetUp() override {
    g_reruns = 0;
    g_rerun = [](PyValue, PyValue) -> PyResult { return dict({}); };
  }
  // The environment belongs to the whole process, so a variable left set would reach tests that
  // run later.
  void TearDown() override { unsetenv("NUVO_DEBUG"); }

  // Passes `first` as if the body had already run, so any count in g_reruns comes from the check
  // alone. The variable is set or removed on every call, which lets one test switch between both
  // modes.
  nuvo::NativeResult finish(PyResult first, bool debug, const NativeInputs& inputs = {{"a", NativeInput::number(2)}}) {
    if (debug)
      setenv("NUVO_DEBUG", "", 1);
    else
      unsetenv("NUVO_DEBUG");
    // Capture encloses only the finisher's call, so lines_ holds nothing else written to standard
    // error.
    testing::internal::CaptureStderr();
    nuvo::NativeResult result = finish_native(kProcedure, std::move(first), inputs);
    lines_ = testing::internal::GetCapturedStderr();
    return result;
  }

  // Overwritten by each finish call: check it before the next one.
  std::string lines_;
};

TEST_F(Finish, ErrorsAndNonDictResults) {
  // A value error in the first run is a refusal meant for the user: its message becomes the
  // sentence, no debug line is written and no re-run takes place.
  nuvo::NativeResult result = finish(std::unexpected(nuvo::value_error("the series must not be constant")), true);
  ASSERT_TRUE(std::holds_alternative<nuvo::Rejected>(result));
  EXPECT_EQ(std::get<nuvo::Rejected>(result).sentence, "the series must not be constant");
  EXPECT_EQ(lines_, "");
  EXPECT_EQ(g_reruns, 0);

  // Any other kind of error gives NotNative, and its line appears only while the variable is set.
  for (bool debug : {true, false}) {
    result = finish(std::unexpected(nuvo::zero_division()), debug);
    EXPECT_TRUE(std::holds_alternative<nuvo::NotNative>(result));
    EXPECT_EQ(lines_, debug ? "internal error: ZeroDivision\n" : "");
  }
  // Quotes inside the message come out escaped within the quoted text.
  result = finish(std::unexpected(nuvo::type_error("object is not \"subscriptable\"")), true);
  EXPECT_EQ(lines_, "internal error: Type(\"object is not \\\"subscriptable\\\"\")\n");

  // A result that is not a dict is also NotNative, but without a line even in debug mode.
  result = finish(make_list({make_int(1)}), true);
  EXPECT_TRUE(std::holds_alternative<nuvo::NotNative>(result));
  EXPECT_EQ(lines_, "");
  EXPECT_EQ(g_reruns, 0);
}

TEST_F(Finish, IdenticalRerunSolvesWithZeroResidual) {
  // Builds new values on each call, so the two runs agree by content and not by sharing one
  // object.
  const auto outputs = [] { return dict({{"a", make_float(1.5)}, {"b", make_list({make_int(1), make_int(2)})}}); };
  g_rerun = [&](PyValue, PyValue) -> PyResult { return outputs(); };
  const nuvo::NativeResult result = finish(outputs(), true);
  ASSERT_TRUE(std::holds_alternative<nuvo::Solved>(result));
  const auto& solved = std::get<nuvo::Solved>(result);
  EXPECT_EQ(solved.residual, 0.0);
  ASSERT_EQ(solved.outputs.size(), 2u);
  EXPECT_EQ(solved.outputs[0].name, "a");
  EXPECT_EQ(nuvo::json_text(solved.outputs[0].value), "1.5");
  EXPECT_EQ(nuvo::json_text(solved.outputs[1].value), "[1,2]");
  EXPECT_EQ(lines_, "");
  EXPECT_EQ(g_reruns, 1);

  // The re-run gets the named inputs and the row's default for the rest.
  std::string seen;
  // The expected text shows the types as well: the given 2 arrives as the float 2.0, the default
  // as the int 1.
  g_rerun = [&](PyValue a, PyValue h) -> PyResult {
    seen = nuvo::py_repr(make_list({a, h}));
    return dict({});
  };
  EXPECT_EQ(std::get<nuvo::Solved>(finish(dict({}), false)).residual, 0.0);
  EXPECT_EQ(seen, "[2.0, 1]");
}

TEST_F(Finish, FailedChecksKeepTheOutputsAndWriteTheirLines) {
  // Infinite in both runs: gap 1.
  g_rerun = [](PyValue, PyValue) -> PyResult { return dict({{"y", make_float(kInf)}}); };
  nuvo::NativeResult result = finish(dict({{"y", make_float(kInf)}}), true);
  EXPECT_EQ(std::get<nuvo::Solved>(result).residual, 1.0);
  EXPECT_EQ(lines_, "check failed: residual 1\n");

  // A small difference is written in positional notation.
  g_rerun = [](PyValue, PyValue) -> PyResult { return dict({{"y", make_float(3.1e-6)}}); };
  // The gap is 3.1e-6 / max(1, 3.1e-6) = 3.1e-6, which already counts as a failed check.
  result = finish(dict({{"y", make_float(0.0)}}), true);
  EXPECT_EQ(std::get<nuvo::Solved>(result).residual, 3.1e-6);
  EXPECT_EQ(lines_, "check failed: residual 0.0000031\n");

  // A re-run that fails: NaN residual, the first run's outputs, two lines.
  g_rerun = [](PyValue, PyValue) -> PyResult { return std::unexpected(nuvo::type_error("object is not iterable")); };
  result = finish(dict({{"y", make_float(4.0)}}), true);
  ASSERT_TRUE(std::holds_alternative<nuvo::Solved>(result));
  EXPECT_TRUE(std::isnan(std::get<nuvo::Solved>(result).residual));
  EXPECT_EQ(std::get<nuvo::Solved>(result).outputs.size(), 1u);
  EXPECT_EQ(lines_, "check error: Type(\"object is not iterable\")\ncheck failed: residual NaN\n");
  result = finish(dict({{"y", make_float(4.0)}}), false);
  EXPECT_TRUE(std::isnan(std::get<nuvo::Solved>(result).residual));
  EXPECT_EQ(lines_, "");

  // A refusal in the re-run is a failed check too, not a rejection.
  g_rerun = [](PyValue, PyValue) -> PyResult { return std::unexpected(nuvo::value_error("no")); };
  result = finish(dict({{"y", make_float(4.0)}}), true);
  EXPECT_TRUE(std::isnan(std::get<nuvo::Solved>(result).residual));
  EXPECT_EQ(lines_, "check error: Value(\"no\")\ncheck failed: residual NaN\n");

  // A required input the named inputs lack cannot be fetched for the re-run.
  g_reruns = 0;
  // The first result is supplied, so the missing "a" is noticed only when the re-run's arguments
  // are collected, before the body is entered; hence the count stays 0.
  result = finish(dict({}), true, {});
  EXPECT_TRUE(std::isnan(std::get<nuvo::Solved>(result).residual));
  EXPECT_EQ(g_reruns, 0);
  EXPECT_EQ(lines_, "check error: Key(\"'a'\")\ncheck failed: residual NaN\n");

  // A nested dict has no gap.
  g_rerun = [](PyValue, PyValue) -> PyResult { return dict({{"d", dict({})}}); };
  result = finish(dict({{"d", dict({})}}), true);
  EXPECT_EQ(lines_, "check error: Type(\"unsupported operand for complex\")\ncheck failed: residual NaN\n");
}

// The re-run comes first and the old result second; the order matters because only the old
// result's keys are compared.
TEST(ResultResidual, ComparesTheKeysOfTheFirstResult) {
  const auto residual = [](PyValue rerun, PyValue old) { return nuvo::py_repr(*result_residual(rerun, old)); };
  EXPECT_EQ(residual(dict({}), dict({})), "0.0");
  // Keys the re-run lacks are skipped; keys only the re-run has are ignored.
  EXPECT_EQ(residual(dict({{"b", make_int(9)}}), dict({{"a", make_int(1)}})), "0.0");
  // "a" gives 0.25 / 1 and "c" gives 1 / 4, so both shared keys have a gap of 0.25; "b" would be
  // noticed only if extra keys counted.
  EXPECT_EQ(residual(dict({{"a", make_float(0.5)}, {"b", make_int(9)}, {"c", make_int(4)}}),
                     dict({{"a", make_float(0.25)}, {"c", make_int(3)}})),
            "0.25");
  const PyResult not_a_container = result_residual(make_int(1), dict({{"a", make_int(1)}}));
  ASSERT_FALSE(not_a_container);
  EXPECT_EQ(not_a_container.error().kind, nuvo::ErrorKind::Type);
}

TEST(ResultGap, TextsSequencesNoneAndNumbers) {
  const auto seq = [](std::initializer_list<std::int64_t> items) {
    std::vector<PyValue> values;
    for (std::int64_t i : items) values.push_back(make_int(i));
    return values;
  };
  // Numeric gaps here follow |a - b| / max(1, |a|, |b|): 1 against 1.5 gives 0.5 / 1.5, and 3
  // against 3+4i gives 4 / 5. Sequences of equal length take their largest item gap, so [1, 5]
  // against [1, 2] gives 3 / 5, and list or tuple makes no difference. Unequal lengths, mismatched
  // kinds and non-finite numbers give 1.
  const struct {
    PyValue a;
    PyValue b;
    std::string_view gap;
  } cases[] = {
      {make_str("abc"), make_str("abc"), "0.0"},
      {make_str("abc"), make_str("abd"), "1.0"},
      {make_str("1"), make_int(1), "1.0"},
      {make_none(), make_none(), "0.0"},
      {make_none(), make_int(0), "1.0"},
      {make_list(seq({1, 2})), make_list(seq({1, 2, 3})), "1.0"},
      {make_list({}), make_list({}), "0.0"},
      {nuvo::make_tuple(seq({1, 2})), make_list(seq({1, 2})), "0.0"},
      {make_list(seq({1, 5})), make_list(seq({1, 2})), "0.6"},
      {make_list(seq({1})), make_int(1), "1.0"},
      {make_int(1), make_float(1.5), "0.3333333333333333"},
      {make_float(0.5), make_float(0.25), "0.25"},
      {make_int(1), make_int(-1), "2.0"},
      {make_int(3), nuvo::make_complex(3, 4), "0.8"},
      {nuvo::make_bool(true), make_int(1), "0.0"},
      {make_float(kInf), make_float(kInf), "1.0"},
      {make_float(kInf), make_float(1.0), "1.0"},
      {make_float(std::nan("")), make_float(1.0), "1.0"},
      {make_float(1e300), make_float(-1e300), "2.0"},
  };
  for (const auto& [a, b, gap] : cases) {
    const PyResult result = result_gap(a, b);
    ASSERT_TRUE(result) << nuvo::py_repr(a) << " " << nuvo::py_repr(b);
    EXPECT_EQ(nuvo::py_repr(*result), gap) << nuvo::py_repr(a) << " " << nuvo::py_repr(b);
  }
  const PyResult nested = result_gap(dict({}), dict({}));
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error(), nuvo::type_error("unsupported operand for complex"));
}

// Two lists of floats are compared on their doubles: the same largest gap and
// the same counted steps as the pair-by-pair comparison of the same values,
// which a list holding an int besides the floats takes.
TEST(ResultGap, FloatListsAsPairByPair) {
  // The smallest positive double, so the pair of it and its negative tests differences at the very
  // bottom of the range.
  const double tiny = std::ldexp(1.0, -1074);
  const std::vector<std::pair<double, double>> pairs = {
      {1.0, 1.0},       {0.5, 0.25},  {-3.0, 3.0},  {1e300, -1e300},     {1.7976931348623157e308, -1.7976931348623157e308},
      {tiny, -tiny},    {-0.0, 0.0},  {kInf, kInf}, {kInf, 1.0},         {std::nan(""), 1.0},
      {1e-310, 3e-310}, {0.1, 0.2},   {100.0, 99.5}, {-2.5e-8, 2.5e-8}, {123456.789, 123456.78900000001}};
  std::vector<double> a_floats, b_floats;
  std::vector<PyValue> a_items, b_items;
  for (const auto& [a, b] : pairs) {
    a_floats.push_back(a);
    b_floats.push_back(b);
    a_items.push_back(make_float(a));
    b_items.push_back(make_float(b));
  }
  // The last pair is equal in value but an int on the general side, so the full-length list there
  // is mixed while its float counterpart is not.
  a_floats.push_back(1.0);
  b_floats.push_back(1.0);
  a_items.push_back(make_int(1));
  b_items.push_back(make_int(1));
  // Growing prefixes start from the empty list and add one pair at a time, so a mismatch names the
  // length at which it first appears.
  for (std::size_t n = 0; n <= pairs.size() + 1; ++n) {
    // The budget counter keeps running, so only its increase is compared. Gaps are compared as
    // text, under which two NaNs would match.
    const auto gap_and_steps = [](const PyValue& a, const PyValue& b) {
      const std::uint64_t before = nuvo::budget_counter();
      const PyResult gap = result_gap(a, b);
      return std::pair{gap ? nuvo::py_repr(*gap) : "error", nuvo::budget_counter() - before};
    };
    const auto floats = gap_and_steps(nuvo::make_float_list({a_floats.begin(), a_floats.begin() + n}),
                                      nuvo::make_float_list({b_floats.begin(), b_floats.begin() + n}));
    const auto general = gap_and_steps(make_list({a_items.begin(), a_items.begin() + n}),
                                       make_list({b_items.begin(), b_items.begin() + n}));
    EXPECT_EQ(floats, general) << n;
  }
}

}  // namespace
}  // namespace time_series
