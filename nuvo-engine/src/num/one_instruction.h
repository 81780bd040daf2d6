#pragma once
// Scalar operations by one instruction each, where the library or the
// compiler's own form takes several steps: a recursion's bound takes them at
// every step, on the chain from one step's bound to the next.
#include <emmintrin.h>

#include <cmath>

namespace nuvo {

// The correctly rounded square root. The C library's sqrt gives the same
// value, but a caller built with errno kept may reach it as an out-of-line
// call at every use; no caller reads errno.
[[gnu::always_inline]] inline double square_root(double v) {
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
}
inline long double square_root(long double v) { return std::sqrt(v); }

}  // namespace nuvo
