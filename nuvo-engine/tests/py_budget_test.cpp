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

// Steps counted in bulk end where the same single steps would: the counter
// stops at the step that failed, and zero steps never fail.
TEST(Budget, BulkStepsMatchSingleSteps) {
  on_fresh_thread([] {
    for (const std::uint64_t allowed : {0u, 1u, 4u, 5u, 9u}) {
      const std::uint64_t start = budget_counter();
      set_budget_limit(start + allowed);
      std::uint64_t single_end = 0;
      bool single_ok = true;
      for (int n = 0; n < 5 && single_ok; ++n) single_ok = budget_step().has_value();
      single_end = budget_counter() - start;
      clear_budget_flag();

      const std::uint64_t bulk_start = budget_counter();
      set_budget_limit(bulk_start + allowed);
      const auto bulk = budget_steps(5);
      EXPECT_EQ(bulk.has_value(), single_ok) << allowed;
      EXPECT_EQ(budget_counter() - bulk_start, single_end) << allowed;
      EXPECT_EQ(take_budget_flag(), !single_ok) << allowed;
      EXPECT_TRUE(budget_steps(0).has_value());
      clear_budget_limit();
    }
  });
}

}  // namespace
}  // namespace nuvo
