#pragma once
// The budget of the heap budget scope open on this thread (heap_budget.h),
// for a bound that sizes a request's work to it. Declared apart from
// heap_budget.h, which nearly every file includes, for the few that ask.
#include <cstdint>
#include <optional>

namespace nuvo {

// Nothing when no scope is open.
std::optional<std::uint64_t> open_scope_budget();

}  // namespace nuvo
