#include "procedures/large_array.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace time_series {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

LargeArray::LargeArray(std::size_t size) : size_(size) {
  const std::size_t bytes = (size * sizeof(double) + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, bytes == 0 ? kHugePage : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: plain pages serve as well
  data_.reset(static_cast<double*>(memory));
}

void LargeArray::Free::operator()(double* p) const { std::free(p); }

}  // namespace time_series
