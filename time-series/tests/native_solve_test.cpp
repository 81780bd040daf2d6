// Requests through the solving front, the dispatcher and the finisher, with
// a fixture pack and a test body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/solve.h"
#include "pack/load_pack.h"
#include "procedures/dispatcher.h"
#include "py/arith.h"

namespace time_series {
namespace {

using nuvo::PyResult;
using nuvo::PyValue;

// Sends JSON request text through the reader, the solver and the answer writer, and compares the
// answer's JSON text, with a pack of one procedure whose body is defined here. The fixture loads
// the pack and sets test_dispatch as the model's dispatcher, which finds the body in a native
// table and runs it. The body and the tests share g_runs and g_wobble: the first counts runs, the
// second makes later runs disagree with the first. Both must be reset before each test, or one
// test's runs would count in the next.
constexpr std::string_view kPack = R"pack({
  "kinds": {"number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"}},
  "relations": [],
  "procedures": [
    {"key": "drift_check", "name": "Drift check", "method": "last value plus h average steps",
     "primary": "forecast", "native": true, "structured_example": "solve('drift_check', x=[1, 3])",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "h", "kind": "number", "meaning": "the horizon", "type": "integer", "required": false, "min": 1}],
     "outputs": [
       {"symbol": "drift", "kind": "number", "meaning": "the average step"},
       {"symbol": "forecast", "kind": "number", "meaning": "the forecast"}]}
  ]
})pack";

// Each run after the first adds this to the forecast.
double g_wobble = 0.0;
// Goes up only in runs that reach a forecast: a refused series returns before the increment.
int g_runs = 0;

PyResult drift_check(PyValue x, PyValue h) {
  const std::vector<PyValue>& items = nuvo::seq_items(x);
  // With a single value the division below would be by 1 - 1 = 0.
  if (items.size() < 2) return std::unexpected(nuvo::value_error("the series needs two values"));
  NUVO_TRY(rise, nuvo::py_sub(items.back(), items.front()));
  // The steps between neighbours sum to last minus first, so their average needs only the two
  // ends: 1, 2, 5 gives (5 - 1) / 2 = 2.0.
  NUVO_TRY(drift, nuvo::py_truediv(rise, nuvo::make_int(static_cast<std::int64_t>(items.size() - 1))));
  NUVO_TRY(ahead, nuvo::py_mul(h, drift));
  NUVO_TRY(forecast, nuvo::py_add(items.back(), ahead));
  // The old count is tested, so the first run after a reset returns the plain forecast and the
  // later ones the moved one.
  if (g_runs++ > 0) {
    NUVO_TRY(moved, nuvo::py_add(forecast, nuvo::make_float(g_wobble)));
    forecast = moved;
  }
  return nuvo::make_dict({{nuvo::make_str("drift"), drift}, {nuvo::make_str("forecast"), forecast}});
}

constexpr NativeProcedure kProcedures[] = {body<drift_check>("drift_check", {req("x"), opt_int("h", 1)})};

nuvo::NativeResult test_dispatch(std::string_view key, const nuvo::NativeInputs& inputs) {
  static const NativeTable table({kProcedures});
  const NativeProcedure* procedure = table.find(key);
  if (procedure == nullptr) return nuvo::NotNative{};
  return run_native(*procedure, inputs);
}

class NativeSolve : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = *nuvo::load_pack(kPack);
    model_.dispatcher = &test_dispatch;
    g_wobble = 0.0;
    g_runs = 0;
  }
  // Done here rather than at the end of the test that sets it, so the variable does not leak into
  // later tests when an assertion ends that one early.
  void TearDown() override { unsetenv("NUVO_DEBUG"); }

  std::string solve(std::string_view request) {
    const auto read = nuvo::read_request(*nuvo::parse_json(request));
    EXPECT_TRUE(read);
    return nuvo::json_text(nuvo::answer_json(nuvo::solve_capability(model_, read->key, read->inputs)));
  }

  nuvo::Model model_;
};

TEST_F(NativeSolve, SolvedWithTheSelfCheck) {
  // The inputs come as text. The drift is (5 - 1) / 2 = 2.0 and the forecast 5 + 3 * 2.0 = 11.0.
  EXPECT_EQ(solve(R"({"key": "drift_check", "inputs": {"x": "1, 2, 5", "h": "3"}})"),
            R"({"outcome":"SOLVED","message":"","value":11.0,"unit":"","solved_for":"forecast",)"
            R"("values":[["drift",2.0,""],["forecast",11.0,""]],"target":"forecast","phrase":"the average step",)"
            R"("name":"Drift check","equation":"last value plus h average steps"})");
  // One run gives the answer and a second one checks it.
  EXPECT_EQ(g_runs, 2);
  // h absent: the body gets the int 1 in both runs.
  g_runs = 0;
  // The forecast is 5 + 1 * 2.0 = 7.0. The first 46 characters end just after the value, at the
  // quote that opens the next member.
  EXPECT_EQ(solve(R"({"key": "drift_check", "inputs": {"x": [1, 2, 5]}})").substr(0, 46),
            R"({"outcome":"SOLVED","message":"","value":7.0,")");
}

TEST_F(NativeSolve, RefusalsAndMissingInputs) {
  // The body's own refusal: its message comes out with the procedure's name in front and a full
  // stop added.
  EXPECT_EQ(solve(R"({"key": "drift_check", "inputs": {"x": "4"}})"),
            R"({"outcome":"INVALID_INPUT","message":"Drift check: the series needs two values.",)"
            R"("value":null,"unit":null,"solved_for":"forecast"})");
  EXPECT_EQ(g_runs, 0);
  // The sentence is put together from the pack's meaning of x and its structured example.
  EXPECT_EQ(solve(R"({"key": "drift_check", "inputs": {"h": 2}})"),
            R"({"outcome":"NEEDS_INPUT","message":"drift_check needs x (the series). )"
            R"(Example: solve('drift_check', x=[1, 3]).","value":null,"unit":null})");
  // Here the pack's minimum for h refuses, so the message opens with the input's symbol, not the
  // procedure's name.
  EXPECT_EQ(solve(R"({"key": "drift_check", "inputs": {"x": "1 2", "h": 0}})"),
            R"({"outcome":"INVALID_INPUT","message":"h: must be at least 1, got 0.","value":null,"unit":null})");
}

TEST_F(NativeSolve, AnUnstableBodyFailsItsCheck) {
  // A series of zeros forecasts 0.0 in the first run and 0.0 + 0.5 in the second, so the residual
  // is exactly 0.5.
  g_wobble = 0.5;
  setenv("NUVO_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  const std::string answer = solve(R"({"key": "drift_check", "inputs": {"x": "0 0"}})");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "check failed: residual 0.5\n");
  EXPECT_EQ(answer,
            R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, )"
            R"(so I am not showing it.","value":null,"unit":"","solved_for":"forecast","target":"forecast",)"
            R"("phrase":"the average step","name":"Drift check","equation":"last value plus h average steps"})");
}

}  // namespace
}  // namespace time_series
