#include <gtest/gtest.h>

#include <thread>

#include "py/budget.h"
#include "py/compare.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// Each test runs on a fresh thread so that it starts from a new budget.
template <class Body>
void on_fresh_thread(Body body) {
  std::thread(body).join();
}

TEST(Budget, FreshThreadCountsWithoutLimit) {
  on_fresh_thread([] {
    EXPECT_EQ(budget_counter(), 0u);
    EXPECT_FALSE(take_budget_flag());
    for (int n = 0; n < 1000; ++n) ASSERT_TRUE(py_lt(i(1), i(2)).has_value());
    EXPECT_EQ(budget_counter(), 1000u);
  });
}

TEST(Budget, LimitStopsStepsUntilRaised) {
  on_fresh_thread([] {
    set_budget_limit(budget_counter() + 2);
    const std::uint64_t start = budget_counter();
    EXPECT_TRUE(py_lt(i(1), i(2)).has_value());
    EXPECT_TRUE(py_le(f(1), f(2)).has_value());
    EXPECT_EQ(py_lt(i(1), i(2)).error(), unsupported("work limit"));
    // A refused comparison counts its step before looking at the operands.
    EXPECT_EQ(py_lt(make_none(), make_none()).error(), unsupported("work limit"));
    EXPECT_EQ(budget_counter(), start + 4);
    EXPECT_TRUE(take_budget_flag());
    EXPECT_FALSE(take_budget_flag());
    clear_budget_limit();
    EXPECT_TRUE(py_lt(i(1), i(2)).has_value());
  });
}

TEST(Budget, LimitAtCounterAllowsNothingAndFlagStaysUntilTaken) {
  on_fresh_thread([] {
    set_budget_limit(budget_counter());
    EXPECT_FALSE(budget_step().has_value());
    clear_budget_limit();
    EXPECT_TRUE(budget_step().has_value());
    EXPECT_TRUE(work_budget.exceeded);
    clear_budget_flag();
    EXPECT_FALSE(take_budget_flag());
  });
}

}  // namespace
}  // namespace nuvo
