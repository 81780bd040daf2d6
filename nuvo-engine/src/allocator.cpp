#include "allocator.h"

#include <malloc.h>

namespace nuvo {

void keep_freed_memory() {
  constexpr int kMiB = 1024 * 1024;
  // 32 MiB is the largest mapping threshold the allocator accepts on 64-bit.
  mallopt(M_MMAP_THRESHOLD, 32 * kMiB);
  mallopt(M_TRIM_THRESHOLD, 64 * kMiB);
  mallopt(M_TOP_PAD, 16 * kMiB);
}

}  // namespace nuvo
