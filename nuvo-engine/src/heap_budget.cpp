#include "heap_budget.h"
#include "open_scope_budget.h"

#include <gmp.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define NUVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUVO_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef NUVO_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace nuvo {

namespace {

// How a block was allocated, which is how it must be released.
enum class Form : std::uint8_t { New, NewArray, BigNumber };

// The word pair before every block handed out: the scope that counted it (0
// for none) and where the allocator's own block starts. A free counts back
// only what its own scope counted, so a block allocated before a scope, or
// by another thread, never makes room in it.
struct BlockTag {
  std::uint64_t scope;
  std::uint32_t offset;  // from the allocator's block to the one handed out
  Form form;
};
static_assert(sizeof(BlockTag) == __STDCPP_DEFAULT_NEW_ALIGNMENT__);
constexpr std::size_t kTagBytes = sizeof(BlockTag);

struct ThreadHeap {
  std::uint64_t scope = 0;  // the open scope's id; 0 when none is open
  std::int64_t held = 0;
  std::int64_t peak = 0;
  std::int64_t budget = 0;
  std::uint64_t allocations = 0;
};

constinit thread_local ThreadHeap heap;

std::atomic<std::uint64_t> last_scope{0};

std::atomic<std::uint64_t> budget_setting{kRequestMemoryBytes - kProgramResidentBytes};

// A block's share of the heap: what it can hold and the size word before it.
// Counting what the allocator handed out, rather than what was asked for,
// keeps many small blocks from passing the budget by their rounding.
[[gnu::always_inline]] inline std::int64_t block_bytes(void* base) noexcept {
  return static_cast<std::int64_t>(malloc_usable_size(base) + sizeof(std::size_t));
}

[[gnu::always_inline]] inline BlockTag* tag_of(void* p) noexcept {
  return reinterpret_cast<BlockTag*>(static_cast<char*>(p) - kTagBytes);
}

// Under the address sanitizer a tag is out of bounds to the program, and a
// block released by the wrong form is reported as the sanitizer's own
// new/delete checks would (they cannot see blocks allocated here).
[[gnu::always_inline]] inline void hide_tag([[maybe_unused]] BlockTag* tag) noexcept {
#ifdef NUVO_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(tag, kTagBytes);
#endif
}

[[gnu::always_inline]] inline void show_tag([[maybe_unused]] BlockTag* tag) noexcept {
#ifdef NUVO_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(tag, kTagBytes);
#endif
}

[[gnu::always_inline]] inline void check_release([[maybe_unused]] const BlockTag& tag, [[maybe_unused]] Form form,
                                                 [[maybe_unused]] std::size_t alignment) noexcept {
#ifdef NUVO_ADDRESS_SANITIZER
  const std::size_t offset = std::max(alignment, kTagBytes);
  if (tag.form == form && (alignment == 0 || tag.offset == offset)) return;
  static const char* const kNames[] = {"operator new", "operator new[]", "a big number's allocation"};
  char message[96];
  std::snprintf(message, sizeof message, "released with the wrong form: allocated by %s%s",
                kNames[static_cast<int>(tag.form)], tag.offset == kTagBytes ? "" : " (aligned)");
  // Both go where the sanitizer writes its own reports, so that the stack
  // and what it shows stay together in one log.
  __sanitizer_print_stack_trace();
  __sanitizer_report_error_summary(message);
  std::abort();
#endif
}

[[gnu::always_inline]] inline void count_in(void* base) noexcept {
  heap.held += block_bytes(base);
  heap.peak = std::max(heap.peak, heap.held);
}

// The block handed out of an allocator's block, tagged.
[[gnu::always_inline]] inline void* tagged(void* base, std::size_t offset, Form form) noexcept {
  void* p = static_cast<char*>(base) + offset;
  BlockTag* tag = tag_of(p);
  *tag = BlockTag{heap.scope, static_cast<std::uint32_t>(offset), form};
  hide_tag(tag);
  return p;
}

// The allocator's block for `size` bytes and a tag; null when it has none.
[[gnu::always_inline]] inline void* raw_allocate(std::size_t size, std::size_t alignment,
                                                 std::size_t& offset) noexcept {
  offset = std::max(alignment, kTagBytes);
  if (size > std::numeric_limits<std::size_t>::max() - 2 * offset) return nullptr;
  if (offset == kTagBytes) return std::malloc(size + offset);
  return std::aligned_alloc(offset, (size + 2 * offset - 1) / offset * offset);
}

// Why a counted allocation gave no block.
enum class Refusal : std::uint8_t { None, Budget, Memory };

// An allocation on a thread with an open scope. A block far past the budget
// is refused before the allocator is asked for it; a block that takes the
// scope past it is given back.
[[gnu::noinline]] void* allocate_counted(std::size_t size, std::size_t alignment, Form form,
                                         Refusal& refusal) noexcept {
  const std::int64_t room = heap.budget - heap.held;
  if (room < 0 || size > static_cast<std::uint64_t>(room)) {
    refusal = Refusal::Budget;
    return nullptr;
  }
  std::size_t offset = 0;
  void* base = raw_allocate(size, alignment, offset);
  if (base == nullptr) {
    refusal = Refusal::Memory;
    return nullptr;
  }
  const std::int64_t held = heap.held + block_bytes(base);
  if (held > heap.budget) {
    std::free(base);
    refusal = Refusal::Budget;
    return nullptr;
  }
  heap.held = held;
  heap.peak = std::max(heap.peak, held);
  return tagged(base, offset, form);
}

[[gnu::always_inline]] inline void* allocate_uncounted(std::size_t size, std::size_t alignment, Form form) noexcept {
  std::size_t offset = 0;
  void* base = raw_allocate(size, alignment, offset);
  return base == nullptr ? nullptr : tagged(base, offset, form);
}

[[gnu::always_inline]] inline void* allocate_or_null(std::size_t size, std::size_t alignment, Form form) noexcept {
  ++heap.allocations;
  if (heap.scope == 0) return allocate_uncounted(size, alignment, form);
  Refusal refusal = Refusal::None;
  return allocate_counted(size, alignment, form, refusal);
}

[[gnu::noinline]] void* allocate_after_refusal(std::size_t size, std::size_t alignment, Form form, Refusal refusal) {
  while (true) {
    if (refusal == Refusal::Budget) throw HeapBudgetExceeded(static_cast<std::uint64_t>(heap.budget));
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    void* p = heap.scope != 0 ? allocate_counted(size, alignment, form, refusal)
                              : allocate_uncounted(size, alignment, form);
    if (p != nullptr) return p;
  }
}

[[gnu::always_inline]] inline void* allocate(std::size_t size, std::size_t alignment, Form form) {
  ++heap.allocations;
  Refusal refusal = Refusal::Memory;
  void* p = heap.scope != 0 ? allocate_counted(size, alignment, form, refusal)
                            : allocate_uncounted(size, alignment, form);
  if (p != nullptr) [[likely]]
    return p;
  return allocate_after_refusal(size, alignment, form, refusal);
}

[[gnu::always_inline]] inline void release(void* p, Form form, std::size_t alignment) noexcept {
  if (p == nullptr) return;
  BlockTag* tag = tag_of(p);
  show_tag(tag);
  check_release(*tag, form, alignment);
  void* base = static_cast<char*>(p) - tag->offset;
  if (tag->scope == heap.scope && heap.scope != 0) heap.held -= block_bytes(base);
  std::free(base);
}

// GMP cannot let an allocation fail: its numbers are counted, never refused,
// and the next allocation of the request's own containers meets the budget.
// (Its numbers stay small: products and powers are bounded in bits.)
[[noreturn]] void gmp_out_of_memory() {
  std::fputs("out of memory for a big number\n", stderr);
  std::abort();
}

void* gmp_allocate(std::size_t size) {
  std::size_t offset = 0;
  void* base = raw_allocate(size, 0, offset);
  if (base == nullptr) gmp_out_of_memory();
  if (heap.scope != 0) count_in(base);
  return tagged(base, offset, Form::BigNumber);
}

void* gmp_reallocate(void* p, std::size_t, std::size_t size) {
  BlockTag* tag = tag_of(p);
  show_tag(tag);
  check_release(*tag, Form::BigNumber, 0);
  const bool counted = tag->scope == heap.scope && heap.scope != 0;
  if (counted) heap.held -= block_bytes(tag);
  void* moved = size > std::numeric_limits<std::size_t>::max() - kTagBytes ? nullptr : std::realloc(tag, size + kTagBytes);
  if (moved == nullptr) gmp_out_of_memory();
  // A block moved on by another scope, or by none, stays outside this one.
  if (counted) count_in(moved);
  hide_tag(static_cast<BlockTag*>(moved));
  return static_cast<char*>(moved) + kTagBytes;
}

void gmp_free(void* p, std::size_t) { release(p, Form::BigNumber, 0); }

// Installed before any other static object is made, so that every number
// GMP or MPFR makes is tagged and counted.
[[gnu::constructor(101)]] void count_big_numbers() { mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free); }

}  // namespace

const char* HeapBudgetExceeded::what() const noexcept { return "the request's memory budget is spent"; }

std::uint64_t request_heap_budget() { return budget_setting.load(std::memory_order_relaxed); }

void set_request_heap_budget(std::uint64_t bytes) { budget_setting.store(bytes, std::memory_order_relaxed); }

std::optional<std::uint64_t> open_scope_budget() {
  if (heap.scope == 0) return std::nullopt;
  return static_cast<std::uint64_t>(heap.budget);
}

HeapBudgetScope::HeapBudgetScope(std::uint64_t budget_bytes) : owner_(heap.scope == 0) {
  if (!owner_) return;
  heap.held = 0;
  heap.peak = 0;
  heap.budget =
      static_cast<std::int64_t>(std::min<std::uint64_t>(budget_bytes, std::numeric_limits<std::int64_t>::max()));
  heap.scope = last_scope.fetch_add(1, std::memory_order_relaxed) + 1;
}

HeapBudgetScope::~HeapBudgetScope() {
  if (!owner_) return;
  heap.scope = 0;
  if (heap.peak >= static_cast<std::int64_t>(kGiveBackPeakBytes)) malloc_trim(0);
}

std::int64_t HeapBudgetScope::held_bytes() const { return heap.held; }
std::int64_t HeapBudgetScope::peak_bytes() const { return heap.peak; }

std::uint64_t thread_allocations() { return heap.allocations; }

}  // namespace nuvo

// Every form of new and delete, so that no block is allocated by one
// allocator and released by another.
using nuvo::Form;

void* operator new(std::size_t size) { return nuvo::allocate(size, 0, Form::New); }
void* operator new[](std::size_t size) { return nuvo::allocate(size, 0, Form::NewArray); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return nuvo::allocate(size, static_cast<std::size_t>(alignment), Form::New);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return nuvo::allocate(size, static_cast<std::size_t>(alignment), Form::NewArray);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, 0, Form::New);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, 0, Form::NewArray);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, static_cast<std::size_t>(alignment), Form::New);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return nuvo::allocate_or_null(size, static_cast<std::size_t>(alignment), Form::NewArray);
}

void operator delete(void* p) noexcept { nuvo::release(p, Form::New, 0); }
void operator delete[](void* p) noexcept { nuvo::release(p, Form::NewArray, 0); }
void operator delete(void* p, std::size_t) noexcept { nuvo::release(p, Form::New, 0); }
void operator delete[](void* p, std::size_t) noexcept { nuvo::release(p, Form::NewArray, 0); }
void operator delete(void* p, std::align_val_t a) noexcept {
  nuvo::release(p, Form::New, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  nuvo::release(p, Form::NewArray, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  nuvo::release(p, Form::New, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  nuvo::release(p, Form::NewArray, static_cast<std::size_t>(a));
}
void operator delete(void* p, const std::nothrow_t&) noexcept { nuvo::release(p, Form::New, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { nuvo::release(p, Form::NewArray, 0); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  nuvo::release(p, Form::New, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  nuvo::release(p, Form::NewArray, static_cast<std::size_t>(a));
}
