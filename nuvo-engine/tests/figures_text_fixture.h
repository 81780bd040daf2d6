#pragma once
// A model for the tests of the figures over text, edge-list and matrix
// inputs: one procedure with four text inputs and an input of each other type
// the builders read. Its native side is the planner fixture's: each test sets
// the answer and counts the solves, and the planner's clock stands still.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figures/plan.h"
#include "figures_planner_fixture.h"
#include "golden.h"

namespace nuvo::figures_fixture {

// The text the native side received for an input, or empty.
inline std::string text_of(const NativeInputs& inputs, std::string_view name) {
  const auto it = inputs.find(name);
  return it == inputs.end() ? std::string() : it->second.as_text();
}

inline Solved solved(std::vector<NativeOutput> outputs) { return Solved{std::move(outputs), 0.0}; }

class TextFigureModel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_pack(testing::read_test_data("figures/text_pack.json"));
    ASSERT_TRUE(loaded) << loaded.error();
    model_ = std::move(*loaded);
    model_.dispatcher = &dispatch;
    steps_per_solve = 0;
    calls = 0;
  }

  // The planner's front of a request of the procedure; the budget as the
  // front left it, or with the given number of runs allowed.
  PlanFront front_of(std::vector<NamedInput> inputs, std::optional<std::uint64_t> budget = std::nullopt) {
    std::optional<PlanFront> front = plan_front(model_, {"text_tools", std::move(inputs), {}, budget, {}}, {});
    EXPECT_TRUE(front.has_value());
    if (!front) return {};
    return std::move(*front);
  }

  // The solves made since the last call.
  int new_calls() {
    const int made = calls - counted_;
    counted_ = calls;
    return made;
  }

  StoppedPlanningClock clock_;
  Model model_;
  int counted_ = 0;
};

}  // namespace nuvo::figures_fixture
