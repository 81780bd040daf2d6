#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/constant_velocity_bound.h"
#include "procedures/kalman/cv_covariance_bound.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"

namespace time_series {

WideRun cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                       double level, long bits) {
  const WideReal step(dt, bits), noise(r, bits), acceleration(q, bits);
  // p0 - level whole (two doubles lie at most some 2,100 bits apart), at no
  // fewer than `bits` bits.
  WideReal exact_start(p0, kWholeDoubleBits);
  exact_start -= level;
  WideReal position(0.0, std::max(bits, exact_start.significant_bits())), velocity(v0, bits);
  position.set(exact_start);
  WideReal step2(0.0, bits), q11(0.0, bits), q12(0.0, bits), q22(0.0, bits), y(0.0, bits), w(0.0, bits);
  step2.set_square(step);
  q22.set_product(acceleration, step2);  // Q22 = q dt^2
  q12.set_product(q22, step);
  q11.set_product(q12, step);
  q12.scale(-1);
  q11.scale(-2);
  CvCovarianceRecursion<WideReal> covariance{step, step2, noise, q11, q12, q22, WideReal(var0, bits)};
  const WideReal &a = covariance.a, &b = covariance.b, &S = covariance.S;
  // The bounds run in long double, whose range holds an operation's rounding
  // at every precision a run takes; each operation of the run rounds within
  // `unit` of its result (with room for the bounds taking its values to 53
  // bits), and nothing falls below the multiprecision float's range.
  const long double unit = std::ldexp(1.0L, static_cast<int>(-bits)) * kBoundRoom;
  CvCovarianceBound<long double> covariance_bound(unit);
  CvStateErrorIn<long double> state_error;
  CvFactorIn<long double> before = CvFactorIn<long double>::of(var0, 0.0L, var0);
  bool bounded = true;
  // v as the bounds' long double, noting whether it holds v to its 53 bits:
  // finite, and 0 only where v is (the bounds take a value's size, and one
  // lost below the range would take its error with it).
  const auto held_value = [&bounded](const WideReal& v) {
    const long double value = as_long_double(v);
    bounded =
        bounded && std::isfinite(value) && (v.is_zero() || std::fabs(value) >= std::numeric_limits<long double>::min());
    return value;
  };
  for (const double z : x) {
    position.add_product(velocity, step);
    const long double predicted = std::fabs(held_value(position));
    covariance.step();
    // The update by z (less the level: exact, as the series' frame takes
    // every measurement): gains a / S and b / S, as a / S y = a (y / S).
    y.set(z - level);
    y -= position;
    w.set_quotient(y, S);
    position.add_product(a, w);
    velocity.add_product(b, w);
    // The covariance's bound, and the gains' with it.
    const long double A = held_value(a), B = held_value(b), G = held_value(covariance.g), whole = held_value(S),
                      P11 = held_value(covariance.p11), P12 = held_value(covariance.p12);
    const long double k1 = A / whole, k2 = B / whole;
    covariance_bound.step({A, B, G, P11, P12, k1, k2}, {}, bounded);
    const CvGainBounds<long double>& gains = covariance_bound.gains();
    // The state's: the exact gains' map, within the gains' bounds of the
    // run's gains a / S and b / S, and of the bound's own k1 and k2 (taken to
    // 53 bits: within 2^-50 of them).
    const CvFactorIn<long double> after = CvFactorIn<long double>::of(P11, P12, G);
    const long double taken = 0x1p-50L;
    CvStepMapIn<long double> map(before, after, k1, k2, dt);
    map.take_gain_errors(gains.k1 + taken * k1, gains.k2 + taken * std::fabs(k2));
    before = after;
    // A step's own errors (u = unit): the prediction p + v dt rounds by u p,
    // an error of the state before through M's first column (1 - k1, -k2);
    // the innovation y by u y; y / S by u, so each gain's correction by
    // u k y; each result by u of itself; and the run's gains' distance from
    // the exact ones weighs the exact innovation, within (1 + u) |y|.
    const long double innovation = std::fabs(held_value(y));
    const long double moved = innovation * (1.0L + unit);
    const long double position_error = map.keep() * unit * predicted + gains.k1 * moved +
                                       2.0L * unit * k1 * innovation + unit * std::fabs(held_value(position));
    const long double velocity_error = map.k2() * unit * predicted + gains.k2 * moved +
                                       2.0L * unit * std::fabs(k2) * innovation +
                                       unit * std::fabs(held_value(velocity));
    state_error.step(map, rounded_up(position_error, 16), rounded_up(velocity_error, 16));
  }
  const WideReal p22 = covariance.p22();
  position += level;
  const long double P11 = held_value(covariance.p11), P12 = held_value(covariance.p12), P22 = held_value(p22);
  const long double unbounded = kInfinityOf<long double>;
  const std::array<long double, 3> variance_errors =
      bounded ? covariance_bound.entry_bounds(P11, std::fabs(P12), P22) : std::array{unbounded, unbounded, unbounded};
  WideRun outputs{{}, -kInfinity, bits};
  const long double final_rounding = unit * std::fabs(held_value(position));
  outputs.add("the final position estimate", 1, position, rounded_up(state_error.position() + final_rounding, 2));
  outputs.add("the final velocity estimate", 0, velocity, state_error.velocity());
  // A variance the run holds as 0 is exact: its terms are positive, and
  // nothing falls below the multiprecision float's range.
  const std::array<const WideReal*, 3> variances{&covariance.p11, &covariance.p12, &p22};
  // Only p11 is a power of the positions' unit alone: the others hold the time's.
  const std::array<std::pair<std::string_view, int>, 3> names{{{"the final position variance", 2},
                                                                       {"the final position-velocity covariance", 0},
                                                                       {"the final velocity variance", 0}}};
  for (std::size_t i = 0; i < variances.size(); ++i)
    outputs.add(names[i].first, names[i].second, *variances[i],
                variances[i]->is_zero() ? 0.0L : rounded_up(variance_errors[i], 2));
  return outputs;
}

std::expected<WideRun, nuvo::PyError> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                        double p0, double v0, double var0, double level, long bits) {
  const WideLadder ladder{static_cast<std::int64_t>(x.size()), kConstantVelocityStep, kMeasuredPositions};
  NUVO_TRY(run, climb(
                    ladder, bits,
                    [&](long at, std::size_t values) {
                      return cv_filter_wide(x.first(values), dt, q, r, p0, v0, var0, level, at);
                    },
                    [](const WideRun& run) { return run.lacking; }));
  state_assumption(loose_outputs_sentence(run.loose, run.stopped, largest_magnitude(x), ladder.series));
  return run;
}

}  // namespace time_series
