#include "heap_budget.h"

#include <gmp.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace nuvo {

namespace {

struct ThreadHeap {
  std::int64_t held = 0;
  std::int64_t peak = 0;
  std::int64_t budget = 0;
  std::uint64_t allocations = 0;
  bool open = false;
};

constinit thread_local ThreadHeap heap;

std::atomic<std::uint64_t> budget_setting{kRequestMemoryBytes - kProgramResidentBytes};

// A block's share of the heap: what it can hold and the size word before it.
// Counting what the allocator handed out, rather than what was asked for,
// keeps many small blocks from passing the budget by their rounding.
[[gnu::always_inline]] inline std::int64_t block_bytes(void* p) noexcept {
  return static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(std::size_t));
}

void count_in(void* p) noexcept {
  if (!heap.open) return;
  heap.held += block_bytes(p);
  heap.peak = std::max(heap.peak, heap.held);
}

[[gnu::always_inline]] inline void release(void* p) noexcept {
  if (heap.open && p != nullptr) heap.held -= block_bytes(p);
  std::free(p);
}

[[gnu::always_inline]] inline void* raw_allocate(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return std::malloc(size);
  if (size > std::numeric_limits<std::size_t>::max() - alignment) return nullptr;
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// Why a counted allocation gave no block.
enum class Refusal : std::uint8_t { None, Budget, Memory };

// An allocation on a thread with an open scope. A block far past the budget
// is refused before the allocator is asked for it; a block that takes the
// scope past it is given back.
[[gnu::noinline]] void* allocate_counted(std::size_t size, std::size_t alignment, Refusal& refusal) noexcept {
  const std::int64_t room = heap.budget - heap.held;
  if (room < 0 || size > static_cast<std::uint64_t>(room)) {
    refusal = Refusal::Budget;
    return nullptr;
  }
  void* p = raw_allocate(size, alignment);
  if (p == nullptr) {
    refusal = Refusal::Memory;
    return nullptr;
  }
  const std::int64_t held = heap.held + block_bytes(p);
  if (held > heap.budget) {
    std::free(p);
    refusal = Refusal::Budget;
    return nullptr;
  }
  heap.held = held;
  heap.peak = std::max(heap.peak, held);
  return p;
}

[[gnu::always_inline]] inline void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  ++heap.allocations;
  if (!heap.open) return raw_allocate(size, alignment);
  Refusal refusal = Refusal::None;
  return allocate_counted(size, alignment, refusal);
}

[[gnu::noinline]] void* allocate_after_refusal(std::size_t size, std::size_t alignment, Refusal refusal) {
  while (true) {
    if (refusal == Refusal::Budget) throw HeapBudgetExceeded();
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    void* p = heap.open ? allocate_counted(size, alignment, refusal) : raw_allocate(size, alignment);
    if (p != nullptr) return p;
  }
}

[[gnu::always_inline]] inline void* allocate(std::size_t size, std::size_t alignment) {
  ++heap.allocations;
  Refusal refusal = Refusal::Memory;
  void* p = heap.open ? allocate_counted(size, alignment, refusal) : raw_allocate(size, alignment);
  if (p != nullptr) [[likely]]
    return p;
  return allocate_after_refusal(size, alignment, refusal);
}

// GMP cannot let an allocation fail: its numbers are counted, never refused,
// and the next allocation of the request's own containers meets the budget.
// (Its numbers stay small: products and powers are bounded in bits.)
[[noreturn]] void gmp_out_of_memory() {
  std::fputs("out of memory for a big number\n", stderr);
  std::abort();
}

void* gmp_allocate(std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) gmp_out_of_memory();
  count_in(p);
  return p;
}

void* gmp_reallocate(void* p, std::size_t, std::size_t size) {
  if (heap.open) heap.held -= block_bytes(p);
  void* moved = std::realloc(p, size);
  if (moved == nullptr) gmp_out_of_memory();
  count_in(moved);
  return moved;
}

void gmp_free(void* p, std::size_t) { release(p); }

// Installed before main, so that every number GMP or MPFR makes is counted.
const bool gmp_counted = [] {
  mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
  return true;
}();

}  // namespace

const char* HeapBudgetExceeded::what() const noexcept { return "the request's memory budget is spent"; }

std::uint64_t request_heap_budget() { return budget_setting.load(std::memory_order_relaxed); }

void set_request_heap_budget(std::uint64_t bytes) { budget_setting.store(bytes, std::memory_order_relaxed); }

HeapBudgetScope::HeapBudgetScope(std::uint64_t budget_bytes) : owner_(!heap.open) {
  if (!owner_) return;
  heap.held = 0;
  heap.peak = 0;
  heap.budget = static_cast<std::int64_t>(
      std::min<std::uint64_t>(budget_bytes, std::numeric_limits<std::int64_t>::max()));
  heap.open = true;
}

HeapBudgetScope::~HeapBudgetScope() {
  if (!owner_) return;
  heap.open = false;
  if (heap.peak >= static_cast<std::int64_t>(kGiveBackPeakBytes)) malloc_trim(0);
}

std::int64_t HeapBudgetScope::held_bytes() const { return heap.held; }
std::int64_t HeapBudgetScope::peak_bytes() const { return heap.peak; }

std::uint64_t thread_allocations() { return heap.allocations; }

}  // namespace nuvo

// Every form of new and delete, so that no block is allocated by one
// allocator and released by another.
void* operator new(std::size_t size) { return nuvo::allocate(size, 0); }
void* operator new[](std::size_t size) { return nuvo::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return nuvo::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return nuvo::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return nuvo::allocate_or_null(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return nuvo::allocate_or_null(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept { nuvo::release(p); }
void operator delete[](void* p) noexcept { nuvo::release(p); }
void operator delete(void* p, std::size_t) noexcept { nuvo::release(p); }
void operator delete[](void* p, std::size_t) noexcept { nuvo::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { nuvo::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { nuvo::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { nuvo::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { nuvo::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { nuvo::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { nuvo::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { nuvo::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { nuvo::release(p); }
