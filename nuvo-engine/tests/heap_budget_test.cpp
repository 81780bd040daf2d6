#include "heap_budget.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZED 1
#endif
#endif
#ifdef ADDRESS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace nuvo {
namespace {

constexpr std::int64_t kBudget = std::int64_t{1} << 20;

// Keeps a block's allocation from being optimised away.
volatile char sink;

// The forms of new a request's containers reach, each asked for `bytes`.
struct NewForm {
  const char* name;
  void (*allocate_and_free)(std::size_t bytes);
};
const NewForm kForms[] = {
    {"new", [](std::size_t bytes) { ::operator delete(::operator new(bytes)); }},
    {"new[]", [](std::size_t bytes) { ::operator delete[](::operator new[](bytes)); }},
    {"aligned new",
     [](std::size_t bytes) {
       ::operator delete(::operator new(bytes, std::align_val_t{4096}), std::align_val_t{4096});
     }},
    {"aligned new[]",
     [](std::size_t bytes) {
       ::operator delete[](::operator new[](bytes, std::align_val_t{64}), std::align_val_t{64});
     }},
    {"a vector", [](std::size_t bytes) { sink = std::vector<char>(bytes).front(); }},
    {"a string", [](std::size_t bytes) { sink = std::string(bytes, 'x').back(); }},
};

// Three blocks of a quarter budget held together.
void hold_three_quarters() {
  std::vector<std::unique_ptr<char[]>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<char[]>(kBudget / 4));
  sink = held.back()[0];
}

TEST(HeapBudget, EveryFormOfNewIsRefusedPastTheBudgetAndCountedBackWhenFreed) {
  for (const NewForm& form : kForms) {
    const HeapBudgetScope scope(kBudget);
    EXPECT_NO_THROW(form.allocate_and_free(kBudget / 2)) << form.name;
    EXPECT_EQ(scope.held_bytes(), 0) << form.name;
    EXPECT_GE(scope.peak_bytes(), kBudget / 2) << form.name;
    EXPECT_THROW(form.allocate_and_free(kBudget), HeapBudgetExceeded) << form.name;
    EXPECT_EQ(scope.held_bytes(), 0) << form.name;
    // A refusal leaves the scope as it was: what fits still fits.
    EXPECT_NO_THROW(form.allocate_and_free(kBudget / 2)) << form.name;
  }
}

TEST(HeapBudget, ABudgetOfExactlyThePeakHoldsIt) {
  hold_three_quarters();  // whatever the first run sets up once is not counted below
  std::int64_t peak = 0;
  {
    const HeapBudgetScope scope(kBudget);
    hold_three_quarters();
    peak = scope.peak_bytes();
  }
  EXPECT_GT(peak, 3 * (kBudget / 4));
  {
    const HeapBudgetScope scope(peak);
    EXPECT_NO_THROW(hold_three_quarters());
  }
  const HeapBudgetScope scope(peak - 1);
  EXPECT_THROW(hold_three_quarters(), HeapBudgetExceeded);
}

TEST(HeapBudget, AnInnerScopeLeavesTheOuterOneCounting) {
  const HeapBudgetScope outer(kBudget);
  const HeapBudgetScope inner(4 * kBudget);
  EXPECT_THROW(sink = std::vector<char>(2 * kBudget).front(), HeapBudgetExceeded);
}

TEST(HeapBudget, NothrowNewAnswersNothingPastTheBudget) {
  const HeapBudgetScope scope(kBudget);
  EXPECT_EQ(::operator new(2 * kBudget, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](2 * kBudget, std::align_val_t{64}, std::nothrow), nullptr);
  void* fits = ::operator new(kBudget / 2, std::nothrow);
  EXPECT_NE(fits, nullptr);
  ::operator delete(fits, std::nothrow);
  EXPECT_EQ(scope.held_bytes(), 0);
}

TEST(HeapBudget, BigNumbersAreCountedThoughNeverRefused) {
  const HeapBudgetScope scope(kBudget);
  mpz_class big;
  mpz_ui_pow_ui(big.get_mpz_t(), 3, 4'000'000);  // some 800 KB
  EXPECT_GT(scope.held_bytes(), kBudget / 2);
  // The next allocation of the request meets the budget.
  EXPECT_THROW(sink = std::vector<char>(kBudget / 2).front(), HeapBudgetExceeded);
  big = 0;
  mpz_class().swap(big);
  EXPECT_LT(scope.held_bytes(), 1024);
}

// A block held until it is dropped, allocated by a call of operator new that
// no optimiser may elide, as it may a new-expression whose block goes unused.
class Held {
 public:
  explicit Held(std::size_t bytes) : block_(::operator new(bytes)) {}
  ~Held() { drop(); }
  Held(Held&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Held& operator=(Held&& other) noexcept {
    drop();
    block_ = std::exchange(other.block_, nullptr);
    return *this;
  }
  void drop() {
    ::operator delete(block_);
    block_ = nullptr;
  }

 private:
  void* block_;
};

bool fits(std::size_t bytes) {
  try {
    Held block(bytes);
    return true;
  } catch (const HeapBudgetExceeded&) {
    return false;
  }
}

TEST(HeapBudget, FreeingABlockCountedElsewhereMakesNoRoom) {
  Held before(kBudget / 2);  // held by the program before the scope
  std::optional<Held> of_another_scope;
  std::thread([&] {
    const HeapBudgetScope scope(kBudget);
    of_another_scope.emplace(kBudget / 2);
  }).join();

  const HeapBudgetScope scope(kBudget);
  Held own(kBudget / 2);
  before.drop();
  of_another_scope.reset();
  EXPECT_GE(scope.held_bytes(), kBudget / 2);
  EXPECT_FALSE(fits(kBudget * 3 / 4));
  own.drop();
  EXPECT_EQ(scope.held_bytes(), 0);
}

TEST(HeapBudget, ABlockFreedOnAnotherThreadStaysCountedInItsScope) {
  const HeapBudgetScope scope(kBudget);
  Held block(kBudget / 2);
  std::thread([&] {
    const HeapBudgetScope other(kBudget);
    block.drop();
    EXPECT_EQ(other.held_bytes(), 0);
  }).join();
  EXPECT_GE(scope.held_bytes(), kBudget / 2);
}

#ifdef ADDRESS_SANITIZED
// The dying child reports on its stderr, where the death test reads it, and
// not in a sanitizer log of the run, where an expected report would read as
// a finding.
void report_on_stderr() { __sanitizer_set_report_path("stderr"); }

TEST(HeapBudgetDeathTest, ABlockReleasedByTheWrongFormIsReported) {
  EXPECT_DEATH((report_on_stderr(), ::operator delete[](::operator new(64))),
               "released with the wrong form: allocated by operator new\n");
  EXPECT_DEATH((report_on_stderr(), ::operator delete(::operator new[](64))),
               "released with the wrong form: allocated by operator new\\[\\]\n");
  EXPECT_DEATH((report_on_stderr(),
                ::operator delete(::operator new(64, std::align_val_t{256}), std::align_val_t{64})),
               "released with the wrong form: allocated by operator new \\(aligned\\)");
}
#endif

TEST(HeapBudget, OnlyAnOpenScopeRefuses) {
  { const HeapBudgetScope scope(kBudget); }
  EXPECT_NO_THROW(sink = std::vector<char>(2 * kBudget).front());
  const std::uint64_t before = thread_allocations();
  sink = std::vector<char>(16).front();
  EXPECT_EQ(thread_allocations(), before + 1);
}

}  // namespace
}  // namespace nuvo
