#include "procedures/large_array.h"

#include <sys/mman.h>

#include <new>

namespace time_series {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

LargeArray::LargeArray(std::size_t size) : size_(size) {
  const std::size_t bytes = (size * sizeof(double) + kHugePage - 1) / kHugePage * kHugePage;
  // Through operator new, so that the request's heap budget counts it.
  void* memory = ::operator new(bytes == 0 ? kHugePage : bytes, std::align_val_t{kHugePage});
  madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: plain pages serve as well
  data_.reset(static_cast<double*>(memory));
}

void LargeArray::Free::operator()(double* p) const { ::operator delete(p, std::align_val_t{kHugePage}); }

}  // namespace time_series
