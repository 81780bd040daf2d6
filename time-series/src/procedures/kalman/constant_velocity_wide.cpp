#include "procedures/kalman/constant_velocity_wide.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "procedures/kalman/constant_velocity_bound.h"
#include "procedures/kalman/cv_covariance_bound.h"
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

// Whether the bound's long double holds v to its 53 bits: finite, and 0 only
// where v is (the bounds take a value's size, and one lost below the range
// would take its error with it).
bool held(mpfr_srcptr v, long double held_as) {
  return std::isfinite(held_as) && (mpfr_zero_p(v) || std::fabs(held_as) >= std::numeric_limits<long double>::min());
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
  // and the update keeps g: p11 = a r / S, p12 = b r / S. Its operations are
  // those cv_covariance_bound.h counts, and its bound is that one's.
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
  // The bounds run in long double, whose range holds an operation's rounding
  // at every precision a run takes; each operation of the run rounds within
  // `unit` of its result (with room for the bounds taking its values to 53
  // bits), and nothing falls below the multiprecision float's range.
  const long double unit = std::ldexp(1.0L, static_cast<int>(-bits)) * kBoundRoom;
  CvCovarianceBound<long double> covariance_bound(unit);
  CvStateErrorIn<long double> state_error;
  const long double start = std::sqrt(static_cast<long double>(var0));
  CvFactorIn<long double> before{start, 0.0L, start};
  bool bounded = true;
  const auto held_value = [&bounded](mpfr_srcptr v) {
    const long double value = as_long_double(v);
    bounded = bounded && held(v, value);
    return value;
  };
  for (const double z : x) {
    mpfr_fma(position.get(), velocity.get(), step.get(), position.get(), MPFR_RNDN);
    const long double predicted = std::fabs(held_value(position.get()));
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
    // The update by z (less the level: exact, as the series' frame takes
    // every measurement): gains a / S and b / S, as a / S y = a (y / S).
    mpfr_add(S.get(), a.get(), noise.get(), MPFR_RNDN);
    mpfr_set_d(y.get(), z - level, MPFR_RNDN);
    mpfr_sub(y.get(), y.get(), position.get(), MPFR_RNDN);
    mpfr_div(w.get(), y.get(), S.get(), MPFR_RNDN);
    mpfr_fma(position.get(), a.get(), w.get(), position.get(), MPFR_RNDN);
    mpfr_fma(velocity.get(), b.get(), w.get(), velocity.get(), MPFR_RNDN);
    mpfr_div(w.get(), noise.get(), S.get(), MPFR_RNDN);
    mpfr_mul(p11.get(), a.get(), w.get(), MPFR_RNDN);
    mpfr_mul(p12.get(), b.get(), w.get(), MPFR_RNDN);
    // The covariance's bound, and the gains' with it.
    const long double A = held_value(a.get()), B = held_value(b.get()), G = held_value(g.get()),
                      whole = held_value(S.get()), P11 = held_value(p11.get()), P12 = held_value(p12.get());
    const long double k1 = A / whole, k2 = B / whole;
    covariance_bound.step({A, B, G, P11, P12, k1, k2}, {}, bounded);
    const CvGainBounds<long double>& gains = covariance_bound.gains();
    // The state's: the exact gains' map, within the gains' bounds of the
    // run's gains a / S and b / S, and of the bound's own k1 and k2 (taken to
    // 53 bits: within 2^-50 of them).
    const CvFactorIn<long double> after{std::sqrt(P11), P11 == 0.0L ? 0.0L : P12 / P11, std::sqrt(G)};
    const long double taken = 0x1p-50L;
    const CvStepMapIn<long double> map(CvStepShapeIn<long double>(before, after, k1, k2, dt),
                                       gains.k1 + taken * k1, gains.k2 + taken * std::fabs(k2), dt);
    before = after;
    // A step's own errors (u = unit): the prediction p + v dt rounds by u p,
    // an error of the state before through M's first column (1 - k1, -k2);
    // the innovation y by u y; y / S by u, so each gain's correction by
    // u k y; each result by u of itself; and the run's gains' distance from
    // the exact ones weighs the exact innovation, within (1 + u) |y|.
    const long double innovation = std::fabs(held_value(y.get()));
    const long double moved = innovation * (1.0L + unit);
    const long double position_error = map.keep() * unit * predicted + gains.k1 * moved +
                                       2.0L * unit * k1 * innovation + unit * std::fabs(held_value(position.get()));
    const long double velocity_error = map.k2() * unit * predicted + gains.k2 * moved +
                                       2.0L * unit * std::fabs(k2) * innovation +
                                       unit * std::fabs(held_value(velocity.get()));
    state_error.step(map, cv_bound::rounded_up(position_error, 16), cv_bound::rounded_up(velocity_error, 16));
  }
  // p22 = g + p12^2 / p11.
  if (!mpfr_zero_p(p11.get())) {
    mpfr_sqr(w.get(), p12.get(), MPFR_RNDN);
    mpfr_div(w.get(), w.get(), p11.get(), MPFR_RNDN);
    mpfr_add(g.get(), g.get(), w.get(), MPFR_RNDN);
  }
  mpfr_add_d(position.get(), position.get(), level, MPFR_RNDN);
  const long double P11 = held_value(p11.get()), P12 = held_value(p12.get()), P22 = held_value(g.get());
  const long double infinite = std::numeric_limits<long double>::infinity();
  const std::array<long double, 3> variance_errors =
      bounded ? covariance_bound.entry_bounds(P11, std::fabs(P12), P22) : std::array{infinite, infinite, infinite};
  WideOutputs outputs(bits);
  const long double final_rounding = unit * std::fabs(held_value(position.get()));
  outputs.add(position.get(), cv_bound::rounded_up(state_error.position() + final_rounding, 2));
  outputs.add(velocity.get(), state_error.velocity());
  // A variance the run holds as 0 is exact: its terms are positive, and
  // nothing falls below the multiprecision float's range.
  const std::array<mpfr_srcptr, 3> variances{p11.get(), p12.get(), g.get()};
  for (std::size_t i = 0; i < variances.size(); ++i)
    outputs.add(variances[i], mpfr_zero_p(variances[i]) ? 0.0L : cv_bound::rounded_up(variance_errors[i], 2));
  return outputs;
}

std::expected<CvOutputs, nuvo::PyError> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                          double p0, double v0, double var0, double level,
                                                          long bits) {
  // A step costs 2.5 smoothing steps at some bits, with its divisions.
  const WideLadder ladder{static_cast<std::int64_t>(x.size()), 2.5, true, "the measured positions", {}};
  NUVO_TRY(run, climb_from(
      ladder, bits, [&](long at) { return cv_filter_wide(x, dt, q, r, p0, v0, var0, level, at); },
      [](const WideOutputs& run) { return run.lacking_bits(); }));
  const std::vector<double>& v = run.values();
  return CvOutputs{v[0], v[1], v[2], v[3], v[4]};
}

}  // namespace time_series
