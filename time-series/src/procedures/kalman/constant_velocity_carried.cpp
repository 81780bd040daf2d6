#include "procedures/kalman/constant_velocity_carried.h"

#include <algorithm>
#include <cmath>

#include "num/error_free.h"
#include "num/one_instruction.h"
#include "procedures/kalman/cv_covariance_bound.h"
#include "procedures/trust_limits.h"

namespace time_series {

namespace {

// Below this a pair's rest leaves the normal range.
constexpr double kPairNormal = 0x1p-969;

// A step that moves the carried covariance by less than this (as a matrix
// error) is taken as settled: its move is then below the bound's own
// roundings of a step, some 2^-95.
constexpr double kSettledMove = 0x1p-95;

// Below kPairNormal a pair's rest leaves the normal range and the pair keeps
// an absolute error (a few kCarriedUnderflow) rather than a relative one:
// as a gain's absolute error, or relative to a variance (all of it where the
// variance fell to 0 from a nonzero one).
double absolute_floor(const CompensatedPair& v, const CompensatedPair& from) {
  return from.value() != 0.0 && std::fabs(v.value()) < kPairNormal ? 4.0 * kCarriedUnderflow : 0.0;
}
double relative_floor(const CompensatedPair& v, const CompensatedPair& from) {
  const double floor = absolute_floor(v, from);
  if (floor == 0.0) return 0.0;
  return v.value() == 0.0 ? kInfinity : floor / std::fabs(v.value());
}

// |after - before| relative to after (0 where both are 0, infinite where
// only before is not).
double relative_move(const CompensatedPair& after, const CompensatedPair& before) {
  const double gap = std::fabs(after.minus(before).value());
  if (gap == 0.0) return 0.0;
  return after.value() == 0.0 ? kInfinity : gap / std::fabs(after.value());
}

// The noise terms q dt^4 / 4, q dt^3 / 2 and q dt^2 to about twice the
// double's digits, each as noise.entries[i] is (scaled by
// 2^-noise.exponents[i]), then scaled as `framed`, the doubles the plain
// recursion takes, came from noise.entries: by the same power of two.
std::array<VariancePair, 3> carried_cv_noise(double q, double dt, const CvNoise& noise,
                                             const std::array<double, 3>& framed) {
  // q = a 2^i and dt = b 2^j with a, b in [0.5, 1): q dt^k / d is
  // (a b^k / d) 2^(i + k j), each factor well inside the range.
  int i = 0;
  int j = 0;
  const double a = std::frexp(q, &i);
  const double b = std::frexp(dt, &j);
  const VariancePair b2 = VariancePair(b).times(b);
  const std::array<VariancePair, 3> fractions{b2.times(b2).times(a).times(0.25), b2.times(b).times(a).times(0.5),
                                              b2.times(a)};
  const std::array<int, 3> powers{i + 4 * j, i + 3 * j, i + 2 * j};
  std::array<VariancePair, 3> carried{VariancePair(0.0), VariancePair(0.0), VariancePair(0.0)};
  for (std::size_t k = 0; k < 3; ++k) {
    // A term the frame rounded to 0 or past the float range is no power of
    // two from the model's: the carried recursion takes it as the plain one
    // does, and the request goes to the multiprecision run, as for any term
    // the frame did not take exactly.
    if (noise.entries[k] == 0.0 || framed[k] == 0.0 || !std::isfinite(framed[k])) {
      carried[k] = VariancePair(framed[k]);
      continue;
    }
    const int into_frame = std::ilogb(framed[k]) - std::ilogb(noise.entries[k]);
    const int exponent = powers[k] - noise.exponents[k] + into_frame;
    carried[k] = {std::ldexp(fractions[k].value(), exponent), std::ldexp(fractions[k].error(), exponent)};
  }
  return carried;
}

}  // namespace

CvCovarianceCheck::CvCovarianceCheck(double variance, double dt, double r, double q, const CvNoise& noise,
                                     const std::array<double, 3>& framed)
    : CvCovarianceCheck(variance, dt, r, carried_cv_noise(q, dt, noise, framed)) {}

// The constant terms are formed once, on Dekker's split (the same bits as
// the fused products: this is not built for their instruction).
CvCovarianceCheck::CvCovarianceCheck(double variance, double dt, double r, const std::array<VariancePair, 3>& noise)
    : p11_(variance),
      p12_(0.0),
      g_(variance),
      factor_{nuvo::square_root(variance), 0.0, nuvo::square_root(variance)},
      dt_(dt),
      dt2_(VariancePair(dt).times(dt)),
      r_(r),
      q11_(noise[0]),
      q12_(noise[1]),
      q22_(noise[2]),
      bounded_(
          std::ranges::all_of(std::array<double, 4>{variance, noise[0].value(), noise[1].value(), noise[2].value()},
                              [](double v) { return v <= nuvo::kSplitLimit; })) {}

void CvCovarianceCheck::carried_step(std::size_t steps) {
  if (settled_) {
    // The same pairs again, against an exact recursion that still moves.
    for (std::size_t i = 0; i < steps; ++i) repeat();
    bound_.take_repeated_gains(bounded_);
    return;
  }
  // Each pair operation's count of roundings is cv_covariance_bound.h's.
  const Pair one(1.0);
  const Pair t = p11_.value() == 0.0 ? Pair(0.0) : p12_.over(p11_);
  const Pair w = t.times(dt_);
  const Pair u = w.plus(one);  // w >= 0
  const Pair h = w.times(0.5).plus(one);
  const Pair a = p11_.times(u).times(u).plus(dt2_.times(g_)).plus(q11_);
  const Pair b = p12_.times(u).plus(g_.times(dt_)).plus(q12_);
  // g' = det / a with det = p11 g + Q22 (p11 h^2 + dt^2 g / 4), each
  // product x y / a taken as the larger factor's share of a times the other,
  // so that it neither leaves the range nor loses its digits below it: the
  // shares 2, Q22 p11 h^2 / a 12, two sums: 14 besides a's own error. With a
  // 0 nothing is uncertain yet but the noise (2).
  bounded_ = bounded_ && a.value() <= nuvo::kSplitLimit && b.value() <= nuvo::kSplitLimit;
  Pair g = g_.plus(q22_);
  CvCovarianceFloors<double> floors;
  if (a.value() != 0.0) {
    const auto share = [&a](const Pair& x, const Pair& y) {
      return x.value() >= y.value() ? x.over(a).times(y) : y.over(a).times(x);
    };
    const Pair spread_position = p11_.times(h).times(h);
    const Pair spread_velocity = dt2_.times(g_).times(0.25);
    g = noting_loss(share(g_, p11_).plus(share(q22_, spread_position)).plus(share(q22_, spread_velocity)), g_);
    floors.g = relative_floor(g, g_);
  }
  // a r / S and b r / S by the larger of a / S and r / S (they sum to 1):
  // the other may lie below the range where the variances lie far apart.
  // Each 3 besides the prediction's errors: S, the quotient, the product.
  const Pair S = a.plus(r_);
  // (S, at least r, enters the quotients' products, as r does the
  // updated variances'.)
  bounded_ = bounded_ && S.value() <= nuvo::kSplitLimit;
  const Pair k1 = noting_loss(a.over(S), a);
  const Pair keep = noting_loss(r_.over(S), r_);
  const bool by_gain = k1.value() >= keep.value();
  const Pair p11 = noting_loss(by_gain ? k1.times(r_) : a.times(keep), a);
  const Pair k2 = b.over(S);
  const Pair p12 = noting_loss(by_gain ? noting_loss(k2, b).times(r_) : b.times(keep), b);
  floors.gains = {absolute_floor(k1, a), absolute_floor(k2, b), absolute_floor(keep, r_)};
  floors.p11 = relative_floor(p11, a);
  floors.p12 = relative_floor(p12, b);
  // Settled where the step moved the covariance by less than kSettledMove
  // as a matrix error: every later step is taken as this one (its gains
  // again), each adding that move to the bound.
  const double move =
      cv_covariance::matrix_error(relative_move(p11, p11_), relative_move(p12, p12_), relative_move(g, g_),
                                  cv_covariance::coupling(p11.value(), p12.value(), g.value()));
  settled_ = move <= kSettledMove;
  settled_move_ = move;
  p11_ = p11;
  p12_ = p12;
  g_ = g;
  factor_ = {nuvo::square_root(p11.value()), p11.value() == 0.0 ? 0.0 : p12.value() / p11.value(),
             nuvo::square_root(g.value())};
  k1_ = k1;
  k2_ = k2;
  keep_ = keep;
  kept_ = Pair(1.0).minus(k2.times(dt_));
  bound_.step({a.value(), b.value(), g.value(), p11.value(), p12.value(), k1.value(), k2.value()}, floors, bounded_);
}

CompensatedPair CvCovarianceCheck::noting_loss(const Pair& v, const Pair& from) {
  const double size = std::fabs(v.value());
  if (!std::isfinite(size) || (from.value() != 0.0 && size < kPairNormal)) digits_kept_ = false;
  bounded_ = bounded_ && std::isfinite(size) && size <= nuvo::kSplitLimit;
  return v;
}

VariancePair CvCovarianceOutcome::p22() const { return p11.value() == 0.0 ? g : g.plus(p12.times(p12.over(p11))); }

CvCovariance CvCovarianceOutcome::carried() const { return {p11.value(), p12.value(), p22().value(), g.value()}; }

std::array<double, 3> CvCovarianceOutcome::covariance_errors(const CvCovariance& answered) const {
  if (!bounded) return {kInfinity, kInfinity, kInfinity};
  const VariancePair p22 = this->p22();
  const std::array<double, 3> bounds = bound.entry_bounds(p11.value(), p12.value(), p22.value());
  const auto gap = [](double v, const VariancePair& carried, double entry_bound) {
    const double total = (std::fabs((v - carried.value()) - carried.error()) + entry_bound) * kBoundRoom;
    return std::isnan(total) ? kInfinity : total;
  };
  return {gap(answered.p11, p11, bounds[0]), gap(answered.p12, p12, bounds[1]), gap(answered.p22, p22, bounds[2])};
}

CvCovariance CvCovarianceOutcome::covariance(const CvCovariance& plain) const {
  if (!digits_kept) return plain;
  const CvCovariance exact = carried();
  const auto near = [](double p, double c, double scale) { return std::fabs(p - c) <= kTrustedError * scale; };
  const double variances = nuvo::square_root(exact.p11) * nuvo::square_root(exact.p22);
  const bool within = near(plain.p11, exact.p11, exact.p11) && near(plain.p22, exact.p22, exact.p22) &&
                      near(plain.p12, exact.p12, std::max(std::fabs(exact.p12), variances));
  return within ? plain : exact;
}

CvStepGains CvCovarianceCheck::step(std::size_t steps) {
  // Built apart from the pass that calls it, and so for the instruction
  // again.
  return with_fastest_products([&] {
    carried_step(steps);
    const CvGainBounds<double>& errors = bound_.gains();
    CvGainBounds<double> pair_errors = errors;
    // 1 - k2 dt in pairs: within dt times k2's bound, and two roundings.
    pair_errors.kept_velocity =
        dt_ * errors.k2 + 2.0 * kCarriedRounding * (1.0 + std::fabs(k2_.value() * dt_)) + kCarriedUnderflow;
    const CvGains pairs{k1_.value(), k2_.value(), keep_.value(), kept_.value(),
                        k1_.error(), k2_.error(), keep_.error(), kept_.error()};
    const auto as_double = [](double bound, double rest) {
      return (bound + std::fabs(rest)) * (1.0 + 2.0 * kDoubleRounding);
    };
    return CvStepGains{pairs, pair_errors, as_double(errors.k1, k1_.error()), as_double(errors.k2, k2_.error())};
  });
}

}  // namespace time_series
