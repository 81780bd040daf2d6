#pragma once
// Runs a harness's input as the line programs run a request: inside a heap
// budget scope, a refusal past it ending the input. The input picks the
// budget, so that the refusals themselves, and what they unwind, are fuzzed
// at every allocation on a request's way.
#include <cstddef>
#include <cstdint>

#include "heap_budget.h"

namespace fuzz {

// Above what any input of at most a few KiB makes a harness hold: whole
// requests run in it.
inline constexpr std::uint64_t kWholeBudgetBytes = std::uint64_t{1} << 20;

// The budgets that refuse lie from here up to kWholeBudgetBytes, where the
// harnesses' inputs peak (from a few hundred bytes to some 100 KiB).
inline constexpr std::uint64_t kSmallestBudgetBytes = 256;

// Half the inputs run within kWholeBudgetBytes; the other half within a
// budget spread evenly over the powers of two below it, each input always
// the same one, so that a finding replays.
inline std::uint64_t budget_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211u;
  hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdu;  // spreads every byte over every bit
  hash ^= hash >> 33;
  if ((hash & 1) == 0) return kWholeBudgetBytes;
  constexpr int kPowers = 12;  // kSmallestBudgetBytes << 12 == kWholeBudgetBytes
  static_assert(kSmallestBudgetBytes << kPowers == kWholeBudgetBytes);
  const std::uint64_t low = kSmallestBudgetBytes << ((hash >> 1) % kPowers);
  return low + (hash >> 8) % low;
}

template <typename Run>
void within_budget(const std::uint8_t* data, std::size_t size, Run&& run) {
  const nuvo::HeapBudgetScope budget(budget_of(data, size));
  try {
    run();
  } catch (const nuvo::HeapBudgetExceeded&) {
  }
}

}  // namespace fuzz
