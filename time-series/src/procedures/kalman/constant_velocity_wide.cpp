#include "procedures/kalman/constant_velocity_wide.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace time_series {

namespace {

// An MPFR number of a fixed precision, set once and then written in place.
class Wide {
 public:
  Wide(long bits, double v) {
    mpfr_init2(x_, bits);
    mpfr_set_d(x_, v, MPFR_RNDN);
  }
  Wide(const Wide&) = delete;
  Wide& operator=(const Wide&) = delete;
  ~Wide() { mpfr_clear(x_); }
  mpfr_ptr operator*() { return x_; }

 private:
  mpfr_t x_;
};

}  // namespace

CvOutputs cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                         long bits) {
  // The covariance is held as p11, p12 and the conditional velocity variance
  // g = p22 - p12^2 / p11 (constant_velocity_model.h), with t = p12 / p11:
  // the prediction then adds positive terms alone, so its precision need
  // not cover the variances' spread,
  //   a = p11 (1 + dt t)^2 + dt^2 g + Q11,   b = p12 (1 + dt t) + dt g + Q12,
  //   det = p11 g + q dt^2 (p11 (1 + dt t / 2)^2 + dt^2 g / 4),  g' = det / a,
  // and the update keeps g: p11 = a r / S, p12 = b r / S.
  Wide step(bits, dt), noise(bits, r), acceleration(bits, q), position(bits, p0), velocity(bits, v0);
  Wide p11(bits, var0), p12(bits, 0.0), g(bits, var0);
  Wide q11(bits, 0.0), q12(bits, 0.0), step2(bits, 0.0), qdt2(bits, 0.0);
  Wide t(bits, 0.0), u(bits, 0.0), h(bits, 0.0), a(bits, 0.0), b(bits, 0.0), det(bits, 0.0), S(bits, 0.0),
      y(bits, 0.0), w(bits, 0.0);
  mpfr_sqr(*step2, *step, MPFR_RNDN);
  mpfr_mul(*qdt2, *acceleration, *step2, MPFR_RNDN);  // Q22 = q dt^2
  mpfr_mul(*q12, *qdt2, *step, MPFR_RNDN);
  mpfr_mul(*q11, *q12, *step, MPFR_RNDN);
  mpfr_div_ui(*q12, *q12, 2, MPFR_RNDN);
  mpfr_div_ui(*q11, *q11, 4, MPFR_RNDN);
  for (const double z : x) {
    // The prediction.
    mpfr_fma(*position, *velocity, *step, *position, MPFR_RNDN);
    if (mpfr_zero_p(*p11)) {
      mpfr_set_zero(*t, 1);
    } else {
      mpfr_div(*t, *p12, *p11, MPFR_RNDN);
    }
    mpfr_mul(*u, *step, *t, MPFR_RNDN);
    mpfr_add_ui(*u, *u, 1, MPFR_RNDN);
    mpfr_mul(*h, *step, *t, MPFR_RNDN);
    mpfr_div_ui(*h, *h, 2, MPFR_RNDN);
    mpfr_add_ui(*h, *h, 1, MPFR_RNDN);
    mpfr_sqr(*w, *u, MPFR_RNDN);
    mpfr_mul(*a, *p11, *w, MPFR_RNDN);
    mpfr_fma(*a, *step2, *g, *a, MPFR_RNDN);
    mpfr_add(*a, *a, *q11, MPFR_RNDN);
    mpfr_mul(*b, *p12, *u, MPFR_RNDN);
    mpfr_fma(*b, *step, *g, *b, MPFR_RNDN);
    mpfr_add(*b, *b, *q12, MPFR_RNDN);
    mpfr_sqr(*w, *h, MPFR_RNDN);
    mpfr_mul(*w, *w, *p11, MPFR_RNDN);
    mpfr_mul(*det, *step2, *g, MPFR_RNDN);
    mpfr_div_ui(*det, *det, 4, MPFR_RNDN);
    mpfr_add(*w, *w, *det, MPFR_RNDN);
    mpfr_mul(*w, *w, *qdt2, MPFR_RNDN);
    mpfr_fma(*det, *p11, *g, *w, MPFR_RNDN);
    if (mpfr_zero_p(*a)) {
      mpfr_add(*g, *g, *qdt2, MPFR_RNDN);  // a position known exactly: g is p22
    } else {
      mpfr_div(*g, *det, *a, MPFR_RNDN);
    }
    // The update by z: gains a / S and b / S.
    mpfr_add(*S, *a, *noise, MPFR_RNDN);
    mpfr_set_d(*y, z, MPFR_RNDN);
    mpfr_sub(*y, *y, *position, MPFR_RNDN);
    mpfr_div(*w, *y, *S, MPFR_RNDN);
    mpfr_fma(*position, *a, *w, *position, MPFR_RNDN);
    mpfr_fma(*velocity, *b, *w, *velocity, MPFR_RNDN);
    mpfr_div(*w, *noise, *S, MPFR_RNDN);
    mpfr_mul(*p11, *a, *w, MPFR_RNDN);
    mpfr_mul(*p12, *b, *w, MPFR_RNDN);
  }
  // p22 = g + p12^2 / p11.
  if (!mpfr_zero_p(*p11)) {
    mpfr_sqr(*w, *p12, MPFR_RNDN);
    mpfr_div(*w, *w, *p11, MPFR_RNDN);
    mpfr_add(*g, *g, *w, MPFR_RNDN);
  }
  return CvOutputs{mpfr_get_d(*position, MPFR_RNDN), mpfr_get_d(*velocity, MPFR_RNDN), mpfr_get_d(*p11, MPFR_RNDN),
                   mpfr_get_d(*p12, MPFR_RNDN), mpfr_get_d(*g, MPFR_RNDN)};
}

namespace {

bool all_finite(const CvOutputs& outputs) {
  return std::isfinite(outputs.position) && std::isfinite(outputs.velocity) && std::isfinite(outputs.p11) &&
         std::isfinite(outputs.p12) && std::isfinite(outputs.p22);
}

}  // namespace

std::optional<CvOutputs> cv_filter_settled(std::span<const double> x, double dt, double q, double r, double p0,
                                           double v0, double var0, long bits) {
  constexpr long kMostBits = 4096;
  // Bits times measurements over all runs: a million measurements at 1,024
  // bits, some seconds.
  constexpr double kMostWork = 0x1p30;
  const auto n = static_cast<double>(x.size());
  bits = std::min(bits, kMostBits);
  double work = static_cast<double>(bits) * n;
  if (work > kMostWork) return std::nullopt;
  CvOutputs outputs = cv_filter_wide(x, dt, q, r, p0, v0, var0, bits);
  while (bits < kMostBits) {
    bits = std::min(2 * bits, kMostBits);
    work += static_cast<double>(bits) * n;
    if (work > kMostWork) return std::nullopt;
    const CvOutputs wider = cv_filter_wide(x, dt, q, r, p0, v0, var0, bits);
    // Past the float range two runs agree on nothing: a cancellation deeper
    // than their bits can leave an infinity in both.
    const bool same = wider.position == outputs.position && wider.velocity == outputs.velocity &&
                      wider.p11 == outputs.p11 && wider.p12 == outputs.p12 && wider.p22 == outputs.p22 &&
                      all_finite(wider);
    outputs = wider;
    if (same) break;
  }
  return outputs;
}

}  // namespace time_series
