#include "procedures/kalman/constant_velocity_carried.h"

#include <algorithm>
#include <cmath>

#include "num/error_free.h"
#include "num/one_instruction.h"
#include "procedures/kalman/cv_covariance_bound.h"
#include "procedures/trust_limits.h"

namespace time_series {

namespace {

// Below this a pair's rest leaves the normal range, and the pair keeps an
// absolute error (a few kCarriedUnderflow) rather than a relative one.
constexpr double kPairNormal = 0x1p-969;

// A step that moves the carried covariance by less than this (as a matrix
// error) is taken as settled: its move is then below the bound's own
// roundings of a step, some 2^-95.
constexpr double kSettledMove = 0x1p-95;

// That error, a gain's as it is, a variance's relative to the variance
// (infinite where it fell to 0 from a nonzero one), as is a step's move.
double absolute_floor(const CompensatedPair& v, const CompensatedPair& from) {
  return from.value() != 0.0 && std::fabs(v.value()) < kPairNormal ? 4.0 * kCarriedUnderflow : 0.0;
}
double relative(const CompensatedPair& v, double error) {
  if (error == 0.0) return 0.0;
  return v.value() == 0.0 ? kInfinity : error / std::fabs(v.value());
}
double relative_move(const CompensatedPair& after, const CompensatedPair& before) {
  return relative(after, std::fabs(after.minus(before).value()));
}

// The carried recursion from a start of variance `variance`. Its constant
// terms are formed once: the noise terms q dt^4 / 4, q dt^3 / 2 and q dt^2
// to about twice the double's digits, each as noise.entries[i] is (scaled
// by 2^-noise.exponents[i]), then scaled as `framed`, the doubles the plain
// recursion takes, came from noise.entries: by the same power of two.
CvCovarianceRecursion<CompensatedPair> carried_recursion(double variance, double dt, double r, double q,
                                                         const CvNoise& noise, const std::array<double, 3>& framed) {
  // q = a 2^i and dt = b 2^j with a, b in [0.5, 1): q dt^k / d is
  // (a b^k / d) 2^(i + k j), each factor well inside the range.
  int i = 0;
  int j = 0;
  const double a = std::frexp(q, &i);
  const double b = std::frexp(dt, &j);
  const CompensatedPair b2 = CompensatedPair(b).times(b);
  const std::array<CompensatedPair, 3> fractions{b2.times(b2).times(a).times(0.25), b2.times(b).times(a).times(0.5),
                                                 b2.times(a)};
  const std::array<int, 3> powers{i + 4 * j, i + 3 * j, i + 2 * j};
  // A term the frame rounded to 0 or past the float range is no power of
  // two from the model's: the carried recursion takes it as the plain one
  // does, and the request goes to the multiprecision run, as for any term
  // the frame did not take exactly.
  std::array<CompensatedPair, 3> carried{CompensatedPair(framed[0]), CompensatedPair(framed[1]),
                                         CompensatedPair(framed[2])};
  for (std::size_t k = 0; k < 3; ++k) {
    if (framed[k] == 0.0 || !std::isfinite(framed[k])) continue;
    const int into_frame = std::ilogb(framed[k]) - std::ilogb(noise.entries[k]);
    const int exponent = powers[k] - noise.exponents[k] + into_frame;
    carried[k] = {std::ldexp(fractions[k].value(), exponent), std::ldexp(fractions[k].error(), exponent)};
  }
  return {CompensatedPair(dt), CompensatedPair(dt).times(dt), CompensatedPair(r), carried[0], carried[1],
          carried[2],          CompensatedPair(variance)};
}

}  // namespace

CvCovarianceCheck::CvCovarianceCheck(double variance, double dt, double r, double q, const CvNoise& noise,
                                     const std::array<double, 3>& framed)
    : recursion_(carried_recursion(variance, dt, r, q, noise, framed)),
      factor_(CvFactor::of(variance, 0.0, variance)),
      dt_(dt),
      bounded_(std::ranges::all_of(
          std::array<double, 4>{variance, recursion_.q11.value(), recursion_.q12.value(), recursion_.q22.value()},
          [](double v) { return v <= nuvo::kSplitLimit; })) {}

double CvCovarianceCheck::lost(const Pair& v, const Pair& from) {
  const double size = std::fabs(v.value());
  if (!std::isfinite(size) || (from.value() != 0.0 && size < kPairNormal)) digits_kept_ = false;
  bounded_ = bounded_ && std::isfinite(size) && size <= nuvo::kSplitLimit;
  return absolute_floor(v, from);
}

std::array<double, 3> CvCovarianceCheck::covariance_errors(const CvCovariance& answered) const {
  if (!bounded_) return {kInfinity, kInfinity, kInfinity};
  const Recursion& c = recursion_;
  const Pair p22 = recursion_.p22();
  const std::array<double, 3> bounds = bound_.entry_bounds(c.p11.value(), c.p12.value(), p22.value());
  return {plain_error(answered.p11, c.p11, bounds[0]), plain_error(answered.p12, c.p12, bounds[1]),
          plain_error(answered.p22, p22, bounds[2])};
}

CvCovariance CvCovarianceCheck::answered(const CvCovariance& plain, bool carried) const {
  if (!carried && !digits_kept_) return plain;
  const Recursion& c = recursion_;
  const CvCovariance exact{c.p11.value(), c.p12.value(), c.p22().value(), c.g.value()};
  if (carried) return exact;
  const auto near = [](double p, double e, double scale) { return std::fabs(p - e) <= kTrustedError * scale; };
  const double variances = nuvo::square_root(exact.p11) * nuvo::square_root(exact.p22);
  const bool within = near(plain.p11, exact.p11, exact.p11) && near(plain.p22, exact.p22, exact.p22) &&
                      near(plain.p12, exact.p12, std::max(std::fabs(exact.p12), variances));
  return within ? plain : exact;
}

CvStepGains CvCovarianceCheck::step(std::size_t steps) {
  // Built apart from the pass that calls it, and so for the instruction
  // again.
  return with_fastest_products([&] {
    Recursion& c = recursion_;
    if (settled_) {
      // The same pairs again, against an exact recursion that still moves.
      for (std::size_t i = 0; i < steps; ++i) repeat();
      bound_.take_repeated_gains(bounded_);
    } else {
      const Pair p11_before = c.p11, p12_before = c.p12, g_before = c.g;
      c.step();
      // The pairs keep their bound's digits only within the split limit (S,
      // at least r, enters the quotients' products, as r does the updated
      // variances').
      bounded_ = bounded_ && c.a.value() <= nuvo::kSplitLimit && c.b.value() <= nuvo::kSplitLimit &&
                 c.S.value() <= nuvo::kSplitLimit;
      CvCovarianceFloors<double> floors;
      if (c.a.value() != 0.0) floors.g = relative(c.g, lost(c.g, g_before));
      floors.gains = {lost(c.k1, c.a), absolute_floor(c.k2, c.b), lost(c.keep, c.r)};
      if (c.k1.value() >= c.keep.value()) lost(c.k2, c.b);
      floors.p11 = relative(c.p11, lost(c.p11, c.a));
      floors.p12 = relative(c.p12, lost(c.p12, c.b));
      settled_move_ = cv_covariance::matrix_error(relative_move(c.p11, p11_before), relative_move(c.p12, p12_before),
                                                  relative_move(c.g, g_before),
                                                  cv_covariance::coupling(c.p11.value(), c.p12.value(), c.g.value()));
      settled_ = settled_move_ <= kSettledMove;
      factor_ = CvFactor::of(c.p11.value(), c.p12.value(), c.g.value());
      bound_.step({c.a.value(), c.b.value(), c.g.value(), c.p11.value(), c.p12.value(), c.k1.value(), c.k2.value()},
                  floors, bounded_);
    }
    const CvGainBounds<double>& errors = bound_.gains();
    CvGainBounds<double> pair_errors = errors;
    // 1 - k2 dt in pairs: within dt times k2's bound, and two roundings.
    const Pair kept = Pair(1.0).minus(c.k2.times(dt_));
    pair_errors.kept_velocity =
        dt_ * errors.k2 + 2.0 * kCarriedRounding * (1.0 + std::fabs(c.k2.value() * dt_)) + kCarriedUnderflow;
    const CvGains pairs{c.k1.value(), c.k2.value(), c.keep.value(), kept.value(),
                        c.k1.error(), c.k2.error(), c.keep.error(), kept.error()};
    const auto as_double = [](double bound, double rest) {
      return (bound + std::fabs(rest)) * (1.0 + 2.0 * kDoubleRounding);
    };
    return CvStepGains{pairs, pair_errors, as_double(errors.k1, c.k1.error()), as_double(errors.k2, c.k2.error())};
  });
}

}  // namespace time_series
