#pragma once
// Four doubles as one vector, which every build holds (in two halves where
// the processor has no 256-bit registers), and the exact errors of their
// squares: the lanes' form of the error-free products.
#include <immintrin.h>

#include <cstdint>

#include "num/error_free.h"

namespace nuvo {

using Quad = double __attribute__((vector_size(32)));
using QuadBits = std::uint64_t __attribute__((vector_size(32)));

// Into `error`, the exact error x * x - p of the rounded square p of x, by
// Dekker's product (split at 2^27 + 1), on a double or on a Quad: exact
// where no partial product overflows or underflows. A vector goes out by
// reference, which holds in any target's registers.
struct SplitSquareError {
  template <class T>
  [[gnu::always_inline]] static void of(const T& x, const T& p, T& error) {
    const auto [hi, lo] = split(x);
    error = ((hi * hi - p) + 2.0 * hi * lo) + lo * lo;
  }
};

// The same by one fused multiply-add a lane, inlined into code built for
// the instruction: exact wherever Dekker's is.
struct FusedSquareError {
  [[gnu::target("fma")]] static void of(const Quad& x, const Quad& p, Quad& error) {
    error = _mm256_fmsub_pd(x, x, p);
  }
};

// Into `size`, each lane's magnitude.
[[gnu::always_inline]] inline void magnitudes(const Quad& v, Quad& size) {
  size = reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v) & 0x7fffffffffffffffU);
}

}  // namespace nuvo
