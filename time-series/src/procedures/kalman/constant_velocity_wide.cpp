#include "procedures/kalman/constant_velocity_wide.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "pympf.h"

namespace time_series {

namespace {

// A number of `bits` bits set to `v`, then written in place.
nuvo::Mpf wide(long bits, double v) {
  nuvo::Mpf x(bits);
  mpfr_set_d(x.get(), v, MPFR_RNDN);
  return x;
}

// Whether every value within 2^margin_exponent of |v| from v rounds to the
// same double as v.
bool rounds_clear(mpfr_srcptr v, long margin_exponent) {
  const mpfr_prec_t bits = mpfr_get_prec(v);
  nuvo::Mpf margin(bits), low(bits), high(bits);
  mpfr_mul_2si(margin.get(), v, margin_exponent, MPFR_RNDN);
  mpfr_abs(margin.get(), margin.get(), MPFR_RNDN);
  mpfr_sub(low.get(), v, margin.get(), MPFR_RNDN);
  mpfr_add(high.get(), v, margin.get(), MPFR_RNDN);
  return mpfr_get_d(low.get(), MPFR_RNDN) == mpfr_get_d(high.get(), MPFR_RNDN);
}

}  // namespace

CvWideRun cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                         long bits) {
  // The covariance is held as p11, p12 and the conditional velocity variance
  // g = p22 - p12^2 / p11 (constant_velocity_model.h), with t = p12 / p11:
  // the prediction then adds positive terms alone, so its precision need
  // not cover the variances' spread,
  //   a = p11 (1 + dt t)^2 + dt^2 g + Q11,   b = p12 (1 + dt t) + dt g + Q12,
  //   det = p11 g + q dt^2 (p11 (1 + dt t / 2)^2 + dt^2 g / 4),  g' = det / a,
  // and the update keeps g: p11 = a r / S, p12 = b r / S.
  nuvo::Mpf step = wide(bits, dt), noise = wide(bits, r), acceleration = wide(bits, q), position = wide(bits, p0),
            velocity = wide(bits, v0), one = wide(bits, 1.0);
  nuvo::Mpf p11 = wide(bits, var0), p12 = wide(bits, 0.0), g = wide(bits, var0);
  nuvo::Mpf q11 = wide(bits, 0.0), q12 = wide(bits, 0.0), step2 = wide(bits, 0.0), qdt2 = wide(bits, 0.0);
  nuvo::Mpf t = wide(bits, 0.0), u = wide(bits, 0.0), h = wide(bits, 0.0), a = wide(bits, 0.0), b = wide(bits, 0.0),
            det = wide(bits, 0.0), S = wide(bits, 0.0), y = wide(bits, 0.0), w = wide(bits, 0.0);
  mpfr_sqr(step2.get(), step.get(), MPFR_RNDN);
  mpfr_mul(qdt2.get(), acceleration.get(), step2.get(), MPFR_RNDN);  // Q22 = q dt^2
  mpfr_mul(q12.get(), qdt2.get(), step.get(), MPFR_RNDN);
  mpfr_mul(q11.get(), q12.get(), step.get(), MPFR_RNDN);
  mpfr_div_2ui(q12.get(), q12.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(q11.get(), q11.get(), 2, MPFR_RNDN);
  for (const double z : x) {
    // The prediction.
    mpfr_fma(position.get(), velocity.get(), step.get(), position.get(), MPFR_RNDN);
    if (mpfr_zero_p(p11.get())) {
      mpfr_set_zero(t.get(), 1);
    } else {
      mpfr_div(t.get(), p12.get(), p11.get(), MPFR_RNDN);
    }
    // u = 1 + dt t and h = 1 + dt t / 2, from one rounded dt t.
    mpfr_mul(w.get(), step.get(), t.get(), MPFR_RNDN);
    mpfr_add(u.get(), w.get(), one.get(), MPFR_RNDN);
    mpfr_div_2ui(h.get(), w.get(), 1, MPFR_RNDN);
    mpfr_add(h.get(), h.get(), one.get(), MPFR_RNDN);
    mpfr_sqr(w.get(), u.get(), MPFR_RNDN);
    mpfr_mul(a.get(), p11.get(), w.get(), MPFR_RNDN);
    mpfr_fma(a.get(), step2.get(), g.get(), a.get(), MPFR_RNDN);
    mpfr_add(a.get(), a.get(), q11.get(), MPFR_RNDN);
    mpfr_mul(b.get(), p12.get(), u.get(), MPFR_RNDN);
    mpfr_fma(b.get(), step.get(), g.get(), b.get(), MPFR_RNDN);
    mpfr_add(b.get(), b.get(), q12.get(), MPFR_RNDN);
    mpfr_sqr(w.get(), h.get(), MPFR_RNDN);
    mpfr_mul(w.get(), w.get(), p11.get(), MPFR_RNDN);
    mpfr_mul(det.get(), step2.get(), g.get(), MPFR_RNDN);
    mpfr_div_2ui(det.get(), det.get(), 2, MPFR_RNDN);
    mpfr_add(w.get(), w.get(), det.get(), MPFR_RNDN);
    mpfr_mul(w.get(), w.get(), qdt2.get(), MPFR_RNDN);
    mpfr_fma(det.get(), p11.get(), g.get(), w.get(), MPFR_RNDN);
    if (mpfr_zero_p(a.get())) {
      mpfr_add(g.get(), g.get(), qdt2.get(), MPFR_RNDN);  // a position known exactly: g is p22
    } else {
      mpfr_div(g.get(), det.get(), a.get(), MPFR_RNDN);
    }
    // The update by z: gains a / S and b / S.
    mpfr_add(S.get(), a.get(), noise.get(), MPFR_RNDN);
    mpfr_set_d(y.get(), z, MPFR_RNDN);
    mpfr_sub(y.get(), y.get(), position.get(), MPFR_RNDN);
    mpfr_div(w.get(), y.get(), S.get(), MPFR_RNDN);
    mpfr_fma(position.get(), a.get(), w.get(), position.get(), MPFR_RNDN);
    mpfr_fma(velocity.get(), b.get(), w.get(), velocity.get(), MPFR_RNDN);
    mpfr_div(w.get(), noise.get(), S.get(), MPFR_RNDN);
    mpfr_mul(p11.get(), a.get(), w.get(), MPFR_RNDN);
    mpfr_mul(p12.get(), b.get(), w.get(), MPFR_RNDN);
  }
  // p22 = g + p12^2 / p11.
  if (!mpfr_zero_p(p11.get())) {
    mpfr_sqr(w.get(), p12.get(), MPFR_RNDN);
    mpfr_div(w.get(), w.get(), p11.get(), MPFR_RNDN);
    mpfr_add(g.get(), g.get(), w.get(), MPFR_RNDN);
  }
  const std::array<mpfr_srcptr, 5> outputs{position.get(), velocity.get(), p11.get(), p12.get(), g.get()};
  const bool decided = std::ranges::all_of(outputs, [bits](mpfr_srcptr v) { return rounds_clear(v, 64 - bits); });
  return CvWideRun{{mpfr_get_d(position.get(), MPFR_RNDN), mpfr_get_d(velocity.get(), MPFR_RNDN),
                    mpfr_get_d(p11.get(), MPFR_RNDN), mpfr_get_d(p12.get(), MPFR_RNDN), mpfr_get_d(g.get(), MPFR_RNDN)},
                   decided};
}

namespace {

bool all_finite(const CvOutputs& outputs) {
  return std::isfinite(outputs.position) && std::isfinite(outputs.velocity) && std::isfinite(outputs.p11) &&
         std::isfinite(outputs.p12) && std::isfinite(outputs.p22);
}

}  // namespace

std::expected<CvOutputs, WideWorkPassed> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                           double p0, double v0, double var0, long bits) {
  constexpr long kMostBits = 4096;
  // Bits times measurements over all runs: a million measurements at 1,024
  // bits, some seconds.
  constexpr double kMostWork = 0x1p30;
  const auto n = static_cast<double>(x.size());
  bits = std::min(bits, kMostBits);
  long bits_run = 0;  // over all runs, the one about to start included
  const auto passes_work = [&] {
    bits_run += bits;
    return static_cast<double>(bits_run) * n > kMostWork;
  };
  const auto passed = [&] {
    return std::unexpected(WideWorkPassed{bits, static_cast<std::int64_t>(kMostWork / static_cast<double>(bits_run))});
  };
  if (passes_work()) return passed();
  CvOutputs outputs = cv_filter_wide(x, dt, q, r, p0, v0, var0, bits).outputs;
  while (bits < kMostBits) {
    bits = std::min(2 * bits, kMostBits);
    if (passes_work()) return passed();
    const CvWideRun wider = cv_filter_wide(x, dt, q, r, p0, v0, var0, bits);
    // Past the float range two runs agree on nothing: a cancellation deeper
    // than their bits can leave an infinity in both.
    const CvOutputs& next = wider.outputs;
    const bool same = next.position == outputs.position && next.velocity == outputs.velocity &&
                      next.p11 == outputs.p11 && next.p12 == outputs.p12 && next.p22 == outputs.p22 &&
                      all_finite(next);
    outputs = next;
    if (same && wider.decided) break;
  }
  return outputs;
}

}  // namespace time_series
