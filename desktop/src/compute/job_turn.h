#pragma once
// The window's compute jobs share its memory. One job computes at a time, and
// its heap budget is what the whole process may still take: 1 GiB less what
// is resident when its turn comes (the toolkit, the open page and its pasted
// texts, the job's own copy of the form), never more than a request's budget.
#include <cstdint>
#include <mutex>

namespace qorven {

// What a job holds beyond what its scope counts: the allocator's slack over
// the bytes it hands out, the touched part of its stack, cairo's surfaces.
inline constexpr std::uint64_t kUncountedJobBytes = std::uint64_t{32} << 20;

// Waits until no other compute job computes; the turn lasts while the lock
// is held.
std::unique_lock<std::mutex> take_compute_turn();

// The budget of a job that starts while the process holds `resident` bytes:
// nuvo::request_heap_budget() at most, 0 when nothing is left.
std::uint64_t job_heap_budget(std::uint64_t resident);

// The bytes the process holds resident now, after the allocator has given
// back what it keeps free (so that what earlier jobs freed is not counted);
// 0 when the system does not say.
std::uint64_t resident_bytes();

}  // namespace qorven
