#pragma once
// Runs a harness's input as the line programs run a request: inside a heap
// budget scope, a refusal past it ending the input. The budget is small, so
// that the refusals themselves, and what they unwind, are fuzzed.
#include <cstdint>

#include "heap_budget.h"

namespace fuzz {

inline constexpr std::uint64_t kHeapBudgetBytes = std::uint64_t{1} << 20;

template <typename Run>
void within_budget(Run&& run) {
  const nuvo::HeapBudgetScope budget(kHeapBudgetBytes);
  try {
    run();
  } catch (const nuvo::HeapBudgetExceeded&) {
  }
}

}  // namespace fuzz
