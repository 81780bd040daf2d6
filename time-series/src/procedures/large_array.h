#pragma once
// An uninitialised array of doubles for a working set of many megabytes,
// backed by huge pages where the system offers them: first touching a fresh
// array then faults once per 2 MiB instead of once per 4 KiB.
#include <cstddef>
#include <memory>
#include <span>

namespace time_series {

class LargeArray {
 public:
  explicit LargeArray(std::size_t size);
  std::span<double> items() { return {data_.get(), size_}; }
  double& operator[](std::size_t i) { return data_[i]; }

 private:
  struct Free {
    void operator()(double* p) const;
  };
  std::unique_ptr<double[], Free> data_;
  std::size_t size_;
};

}  // namespace time_series
