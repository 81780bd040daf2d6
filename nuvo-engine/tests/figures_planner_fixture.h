#pragma once
// A small model for the figure planner's tests: one procedure with an input
// of every type the planner reads, whose native side the test writes. The
// dispatcher spends a set number of work steps before it answers, so that
// the budget's step limits can be seen at work. The planner's clock stands
// still, so the tests see every solve the steps and runs admit, however
// busy the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_value.h"
#include "figures/planning_clock.h"
#include "json.h"
#include "pack/load_pack.h"
#include "pack/model.h"
#include "pack/native_result.h"
#include "py/budget.h"

namespace nuvo::figures_fixture {

inline constexpr std::string_view kPack = R"pack({
  "kinds": {"number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"},
            "weight": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"}},
  "relations": [],
  "procedures": [
    {"key": "drift_forecast", "name": "Drift forecast", "method": "level plus drift", "primary": "forecast",
     "native": true, "structured_example": "",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the level", "type": "number", "required": false},
       {"symbol": "h", "kind": "number", "meaning": "Horizon", "type": "integer", "min": 1, "required": false},
       {"symbol": "load", "kind": "weight", "meaning": "", "type": "number", "required": false},
       {"symbol": "w", "kind": "number", "meaning": "the weights", "type": "vector", "required": false},
       {"symbol": "m", "kind": "number", "meaning": "the grid", "type": "matrix", "required": false},
       {"symbol": "spec", "kind": "number", "meaning": "the model", "type": "text", "required": false},
       {"symbol": "mode", "kind": "number", "meaning": "the mode", "type": "choice", "choices": ["a", "b"],
        "required": false},
       {"symbol": "flag", "kind": "number", "meaning": "the flag", "type": "boolean", "required": false},
       {"symbol": "g", "kind": "number", "meaning": "the graph", "type": "edges", "required": false}],
     "outputs": [
       {"symbol": "forecast", "kind": "weight", "meaning": "forecast value"},
       {"symbol": "variance", "kind": "number", "meaning": ""},
       {"symbol": "path", "kind": "number", "meaning": "the path"},
       {"symbol": "label", "kind": "number", "meaning": "the regime"}]}
  ]
})pack";

// What the native side answers; the test sets it.
inline std::function<NativeResult(const NativeInputs&)> answer;

// The time the planner reads while a StoppedPlanningClock is in place; a
// test moves it on by hand.
inline std::chrono::steady_clock::time_point planning_time{};
inline std::chrono::steady_clock::time_point read_planning_time() { return planning_time; }

// The planner reads planning_time, from 0, for the object's life.
class StoppedPlanningClock {
 public:
  StoppedPlanningClock() { planning_time = {}; }

 private:
  ScopedPlanningClock clock_{&read_planning_time};
};

// Work steps the native side spends before answering, and how often it ran.
inline std::uint64_t steps_per_solve = 0;
inline int calls = 0;

inline NativeResult dispatch(std::string_view, const NativeInputs& inputs) {
  ++calls;
  for (std::uint64_t i = 0; i < steps_per_solve; ++i)
    if (!budget_step()) return Rejected{"work limit"};
  return answer(inputs);
}

inline double number_of(const NativeInputs& inputs, std::string_view name, double otherwise) {
  const auto it = inputs.find(name);
  if (it == inputs.end()) return otherwise;
  return it->second.kind() == NativeKind::Integer ? static_cast<double>(it->second.as_integer())
                                                  : it->second.as_number();
}

// forecast = x + h (kg), variance = x / 10, path = [x, x + 1], label by x.
inline NativeResult drift_answer(const NativeInputs& inputs) {
  const double x = number_of(inputs, "x", 0);
  const double h = number_of(inputs, "h", 1);
  return Solved{{{"forecast", Json::real(x + h)},
                 {"variance", Json::real(x / 10)},
                 {"path", Json::array({Json::real(x), Json::real(x + 1)})},
                 {"label", Json::string(x > 3 ? "high" : "low")}},
                0.0};
}

inline NamedInput json_input(std::string name, std::string_view value) {
  return {std::move(name), json_to_input(*parse_json(value))};
}
inline NamedInput text_input(std::string name, std::string value) {
  return {std::move(name), InputValue::text(std::move(value))};
}

class FigureModel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_pack(kPack);
    ASSERT_TRUE(loaded) << loaded.error();
    model_ = std::move(*loaded);
    model_.dispatcher = &dispatch;
    answer = drift_answer;
    steps_per_solve = 0;
    calls = 0;
  }

  StoppedPlanningClock clock_;
  Model model_;
};

}  // namespace nuvo::figures_fixture
