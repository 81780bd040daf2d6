#pragma once
// The hard limit on the heap a request holds. Every form of operator new and
// delete, and GMP's allocation functions, pass through this module: while a
// thread has a budget scope open, what it allocates is counted against the
// scope's budget, and an allocation that would take it past the budget
// throws HeapBudgetExceeded instead of growing the heap. A budget thus holds
// whatever the request holds, however its data is written.
//
// Each block carries a tag naming the scope that counted it, so a free
// makes room only in that scope: freeing what was allocated before the scope
// opened, or on another thread, leaves the count as it was. (A block freed on
// another thread stays counted in its own scope until that closes.) Under
// the address sanitizer the tags are out of bounds to the program and a
// block released by the wrong form of delete is reported.
//
// Left out of the count: what PCRE2, ICU and cairo allocate through malloc.
// PCRE2 holds a compiled pattern and its match data, as large as the
// pattern, and a match's backtracking frames, capped by its match limit; ICU
// holds data and iterators made once, and buffers of a text's length that
// live for one call on a text the request already holds (counted); cairo's
// surfaces are as large as the figure drawn, whose size the program fixes.
// None grows with a request's lists beyond a copy for one call, so they fit
// in kProgramResidentBytes.
#include <cstdint>
#include <new>

namespace nuvo {

// The most a request may make the program hold at its peak, reading included.
inline constexpr std::uint64_t kRequestMemoryBytes = std::uint64_t{1} << 30;

// What a developer program holds besides its requests' heap: its code and
// libraries, the model, stacks, and the allocator's slack over the bytes it
// hands out (free blocks between those in use). The programs start at some
// 8-10 MiB resident. Request lines and the lists read from them are held at
// their size, so the budget counts little room that is never written (a list
// a procedure grows by appending still leaves some), and requests at their
// bound held up to 25 MiB more than it counted (under 3 %).
inline constexpr std::uint64_t kProgramResidentBytes = std::uint64_t{64} << 20;

// Thrown by an allocation that would take an open scope past its budget,
// with that budget: a refusal names the count that fits within it.
class HeapBudgetExceeded : public std::bad_alloc {
 public:
  explicit HeapBudgetExceeded(std::uint64_t budget_bytes) : budget_bytes_(budget_bytes) {}
  const char* what() const noexcept override;
  std::uint64_t budget_bytes() const { return budget_bytes_; }

 private:
  std::uint64_t budget_bytes_;
};

// The budget a new scope takes: kRequestMemoryBytes less kProgramResidentBytes
// unless a program (the window, with more resident before its requests) or a
// test has set another.
std::uint64_t request_heap_budget();
void set_request_heap_budget(std::uint64_t bytes);

// A scope whose request held at least this much at its peak gives the
// allocator's free memory back to the system when it closes. A smaller one
// leaves it for the next request, which reuses it before the heap grows:
// giving it back after every request would make each fault its memory in
// afresh. What is kept (this, and the allocator's 16 MiB top pad) fits in
// kProgramResidentBytes beside the program's own 8-10 MiB even when the next
// request takes all its budget in blocks too large to reuse it.
inline constexpr std::uint64_t kGiveBackPeakBytes = std::uint64_t{32} << 20;

// Counts this thread's heap against a budget while it lives. A scope opened
// while another is open on the thread leaves the outer one counting. A refused allocation
// unwinds what the request built, so where it is caught the room to write
// the refusal is back.
class HeapBudgetScope {
 public:
  explicit HeapBudgetScope(std::uint64_t budget_bytes = request_heap_budget());
  ~HeapBudgetScope();
  HeapBudgetScope(const HeapBudgetScope&) = delete;
  HeapBudgetScope& operator=(const HeapBudgetScope&) = delete;

  // The bytes allocated and not yet freed on this thread since the scope
  // opened (less what it freed of earlier blocks), and the most at once.
  std::int64_t held_bytes() const;
  std::int64_t peak_bytes() const;

 private:
  bool owner_;
};

// The allocations made on this thread through operator new, in or out of a
// scope.
std::uint64_t thread_allocations();

}  // namespace nuvo
