#include "procedures/kalman/constant_velocity_wide.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "procedures/trust_limits.h"
#include "procedures/wide_ladder.h"
#include "pympf.h"

namespace time_series {

namespace {

// p0 - level whole (two doubles lie at most some 2,100 bits apart), at no
// fewer than `bits` bits.
nuvo::Mpf off_level(double p0, double level, long bits) {
  nuvo::Mpf exact = wide_number(kWholeDoubleBits, p0);
  mpfr_sub_d(exact.get(), exact.get(), level, MPFR_RNDN);
  nuvo::Mpf held = wide_number(std::max<long>(bits, mpfr_min_prec(exact.get())), 0.0);
  mpfr_set(held.get(), exact.get(), MPFR_RNDN);
  return held;
}

// The exponent of v, and of 0 one far below every other.
constexpr long kNoExponent = -(1L << 40);
long exponent(mpfr_srcptr v) { return mpfr_zero_p(v) ? kNoExponent : mpfr_get_exp(v); }

// The bits a result whose rounding errors reach 2^(largest - bits) holds
// fewer than the run's: largest less its own exponent; all of them where
// its terms cancelled to 0 (a prediction the update took back whole, where
// the exact state is the rest the run's bits did not hold).
long bits_lost(long largest, mpfr_srcptr result) {
  if (largest == kNoExponent) return 0;
  if (mpfr_zero_p(result)) return -kNoExponent;
  return std::max(0L, largest - exponent(result));
}

}  // namespace

WideOutputs cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                           double level, long bits) {
  // The covariance is held as p11, p12 and the conditional velocity variance
  // g = p22 - p12^2 / p11 (constant_velocity_model.h), with t = p12 / p11:
  // the prediction then adds positive terms alone, so its precision need
  // not cover the variances' spread,
  //   a = p11 (1 + dt t)^2 + dt^2 g + Q11,   b = p12 (1 + dt t) + dt g + Q12,
  //   det = p11 g + q dt^2 (p11 (1 + dt t / 2)^2 + dt^2 g / 4),  g' = det / a,
  // and the update keeps g: p11 = a r / S, p12 = b r / S.
  nuvo::Mpf step = wide_number(bits, dt), noise = wide_number(bits, r), acceleration = wide_number(bits, q),
            position = off_level(p0, level, bits), velocity = wide_number(bits, v0), one = wide_number(bits, 1.0);
  nuvo::Mpf p11 = wide_number(bits, var0), p12 = wide_number(bits, 0.0), g = wide_number(bits, var0);
  nuvo::Mpf q11 = wide_number(bits, 0.0), q12 = wide_number(bits, 0.0), step2 = wide_number(bits, 0.0),
            qdt2 = wide_number(bits, 0.0);
  nuvo::Mpf t = wide_number(bits, 0.0), u = wide_number(bits, 0.0), h = wide_number(bits, 0.0),
            a = wide_number(bits, 0.0), b = wide_number(bits, 0.0), det = wide_number(bits, 0.0),
            S = wide_number(bits, 0.0), y = wide_number(bits, 0.0), w = wide_number(bits, 0.0);
  mpfr_sqr(step2.get(), step.get(), MPFR_RNDN);
  mpfr_mul(qdt2.get(), acceleration.get(), step2.get(), MPFR_RNDN);  // Q22 = q dt^2
  mpfr_mul(q12.get(), qdt2.get(), step.get(), MPFR_RNDN);
  mpfr_mul(q11.get(), q12.get(), step.get(), MPFR_RNDN);
  mpfr_div_2ui(q12.get(), q12.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(q11.get(), q11.get(), 2, MPFR_RNDN);
  // The most bits a step lost to cancellation: a start far above the
  // measurements whose prediction the update takes back to them (a gain a
  // hair short of 1) holds the new state only in the bits past the
  // prediction's, and two runs that lose them alike would agree.
  long lost = 0;
  for (const double z : x) {
    // The prediction; the largest magnitude the step's position errors are
    // relative to.
    const long predicted_from = std::max(exponent(position.get()), exponent(velocity.get()) + exponent(step.get()));
    const long velocity_before = exponent(velocity.get());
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
    mpfr_set_d(y.get(), z - level, MPFR_RNDN);
    mpfr_sub(y.get(), y.get(), position.get(), MPFR_RNDN);
    mpfr_div(w.get(), y.get(), S.get(), MPFR_RNDN);
    const long position_scale = std::max({predicted_from, exponent(position.get()), exponent(y.get())});
    mpfr_fma(position.get(), a.get(), w.get(), position.get(), MPFR_RNDN);
    mpfr_fma(velocity.get(), b.get(), w.get(), velocity.get(), MPFR_RNDN);
    // The velocity's errors: its own, and the innovation's over S times b.
    const long velocity_scale = std::max(velocity_before, position_scale + exponent(b.get()) - exponent(S.get()) + 1);
    lost = std::max({lost, bits_lost(position_scale, position.get()), bits_lost(velocity_scale, velocity.get())});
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
  const long offset_scale = std::max(exponent(position.get()), level == 0.0 ? kNoExponent : std::ilogb(level) + 1);
  mpfr_add_d(position.get(), position.get(), level, MPFR_RNDN);
  lost = std::max(lost, bits_lost(offset_scale, position.get()));
  WideOutputs outputs(bits, lost);
  for (const mpfr_srcptr v : std::array<mpfr_srcptr, 5>{position.get(), velocity.get(), p11.get(), p12.get(), g.get()})
    outputs.add(v);
  return outputs;
}

std::expected<CvOutputs, nuvo::PyError> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                          double p0, double v0, double var0, double level,
                                                          long bits) {
  // A step costs 2.5 smoothing steps at some bits, with its divisions. Its
  // outputs are judged by a margin, not a bound, which tells nothing of the
  // bits a run lacks (a cancellation may lose those a wider run adds): each
  // run takes as many bits again, and a run's doubles stand where a narrower
  // run gave them too.
  const WideLadder ladder{static_cast<std::int64_t>(x.size()), 2.5, true, "the measured positions", {}};
  std::vector<double> narrower;
  long run_bits = bits;
  NUVO_TRY(run, climb_from(
      ladder, bits,
      [&](long at) {
        run_bits = at;
        return cv_filter_wide(x, dt, q, r, p0, v0, var0, level, at);
      },
      [&](const WideOutputs& run) {
        const bool agreed =
            run.values() == narrower && std::ranges::all_of(narrower, [](double v) { return std::isfinite(v); });
        narrower = run.values();
        return run.decided() && agreed ? 0.0 : static_cast<double>(run_bits - kClimbRoomBits);
      }));
  const std::vector<double>& v = run.values();
  return CvOutputs{v[0], v[1], v[2], v[3], v[4]};
}

}  // namespace time_series
