#include "procedures/kalman/constant_velocity_carried.h"

#include <algorithm>
#include <cmath>

#include "procedures/kalman/plain_or_carried.h"

namespace time_series {

namespace {

// Below this a pair's rest leaves the normal range.
constexpr double kPairNormal = 0x1p-969;

bool same(const VariancePair& a, const VariancePair& b) { return a.value() == b.value() && a.error() == b.error(); }

VariancePair scaled(const VariancePair& v, int exponent) {
  return {std::ldexp(v.value(), exponent), std::ldexp(v.error(), exponent)};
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
    if (noise.entries[k] == 0.0) continue;
    const int into_frame = std::ilogb(framed[k]) - std::ilogb(noise.entries[k]);
    carried[k] = scaled(fractions[k], powers[k] - noise.exponents[k] + into_frame);
  }
  return carried;
}

}  // namespace

// The recursion in pairs, step by step.
class CarriedCvCovariance {
 public:
  // A start of variance `variance` in position and velocity, uncorrelated.
  CarriedCvCovariance(double variance, double dt, double r, const std::array<VariancePair, 3>& noise)
      : p11_(variance),
        p12_(0.0),
        g_(variance),
        dt_(dt),
        dt2_(VariancePair(dt).times(dt)),
        r_(r),
        q11_(noise[0]),
        q12_(noise[1]),
        q22_(noise[2]) {}

  // The prediction and update of one step, and its gains k1 = a / S, k2 =
  // b / S and r / S; once a step has left the covariance as it found it
  // (the recursion has settled on its fixed point in pairs, and every later
  // step would give it again), that step's gains alone.
  const std::array<VariancePair, 3>& step();

  // The covariance after the last update, each entry its nearest double.
  CvCovariance rounded() const;

  // Whether every step kept the pairs' digits: no gain or updated variance
  // taken from a nonzero one fell to where a pair's rest leaves the normal
  // range (2^-969), nor past the float range. Where one did, the carried
  // recursion holds no more digits than the plain one. (A ratio below it
  // inside a sum adds an error of some 2^-1074 beside terms the sum's own
  // check covers.)
  bool digits_kept() const { return digits_kept_; }

 private:
  // v, a ratio or product taken from `from`, noting where it loses digits.
  VariancePair noting_loss(const VariancePair& v, const VariancePair& from);

  bool digits_kept_ = true;
  bool settled_ = false;
  std::array<VariancePair, 3> gains_{VariancePair(0.0), VariancePair(0.0), VariancePair(0.0)};
  VariancePair p11_, p12_, g_;
  double dt_;
  VariancePair dt2_, r_, q11_, q12_, q22_;
};

const std::array<VariancePair, 3>& CarriedCvCovariance::step() {
  if (settled_) return gains_;
  const VariancePair one(1.0);
  const VariancePair t = p11_.value() == 0.0 ? VariancePair(0.0) : p12_.over(p11_);
  const VariancePair w = t.times(dt_);
  const VariancePair u = w.plus(one);
  const VariancePair h = w.times(0.5).plus(one);
  const VariancePair a = p11_.times(u).times(u).plus(dt2_.times(g_)).plus(q11_);
  const VariancePair b = p12_.times(u).plus(g_.times(dt_)).plus(q12_);
  // g' = det / a with det = p11 g + Q22 (p11 h^2 + dt^2 g / 4), each
  // product x y / a taken as the larger factor's share of a times the other,
  // so that it neither leaves the range nor loses its digits below it. With
  // a 0 nothing is uncertain yet but the noise.
  VariancePair g = g_.plus(q22_);
  if (a.value() != 0.0) {
    const auto share = [&a](const VariancePair& x, const VariancePair& y) {
      return x.value() >= y.value() ? x.over(a).times(y) : y.over(a).times(x);
    };
    const VariancePair spread_position = p11_.times(h).times(h);
    const VariancePair spread_velocity = dt2_.times(g_).times(0.25);
    g = noting_loss(share(g_, p11_).plus(share(q22_, spread_position)).plus(share(q22_, spread_velocity)), g_);
  }
  // a r / S and b r / S by the larger of a / S and r / S (they sum to 1):
  // the other may lie below the range where the variances lie far apart.
  const VariancePair S = a.plus(r_);
  const VariancePair k1 = noting_loss(a.over(S), a);
  const VariancePair keep = noting_loss(r_.over(S), r_);
  const bool by_gain = k1.value() >= keep.value();
  const VariancePair p11 = noting_loss(by_gain ? k1.times(r_) : a.times(keep), a);
  const VariancePair k2 = b.over(S);
  const VariancePair p12 = noting_loss(by_gain ? noting_loss(k2, b).times(r_) : b.times(keep), b);
  settled_ = same(p11, p11_) && same(p12, p12_) && same(g, g_);
  p11_ = p11;
  p12_ = p12;
  g_ = g;
  gains_ = {k1, k2, keep};
  return gains_;
}

VariancePair CarriedCvCovariance::noting_loss(const VariancePair& v, const VariancePair& from) {
  const double size = std::fabs(v.value());
  if (!std::isfinite(size) || (from.value() != 0.0 && size < kPairNormal)) digits_kept_ = false;
  return v;
}

CvCovariance CarriedCvCovariance::rounded() const {
  const VariancePair p22 = p11_.value() == 0.0 ? g_ : g_.plus(p12_.times(p12_.over(p11_)));
  return {p11_.value(), p12_.value(), p22.value(), g_.value()};
}

CvCovarianceCheck::CvCovarianceCheck(double variance, double dt, double r, double q, const CvNoise& noise,
                                     const std::array<double, 3>& framed)
    : variance_(variance), dt_(dt), r_(r), q_(q), noise_(noise), framed_(framed) {}

CvCovarianceCheck::~CvCovarianceCheck() = default;

void CvCovarianceCheck::measure(const CvUpdate& update) {
  if (!carried_) {
    carried_ = std::make_unique<CarriedCvCovariance>(variance_, dt_, r_, carried_cv_noise(q_, dt_, noise_, framed_));
    for (std::size_t t = 1; t < steps_; ++t) carried_->step();
  }
  const std::array<VariancePair, 3>& exact = carried_->step();
  const double r_over_S = r_ / update.S;
  // (A gain below the normal range keeps an absolute error, which the
  // shadow's nudges below it cover.)
  const std::array<double, 3> plain{update.k1, update.k2, r_over_S};
  for (std::size_t i = 0; i < 3; ++i) {
    const double size = std::fabs(exact[i].value());
    const double gap = std::fabs((plain[i] - exact[i].value()) - exact[i].error());
    if (size >= kPairNormal && gap > gain_error_ * size) gain_error_ = gap / size;
  }
}

CvCovariance CvCovarianceCheck::covariance(const CvCovariance& plain) const {
  if (!carried_ || !carried_->digits_kept()) return plain;
  const CvCovariance exact = carried_->rounded();
  const auto near = [](double p, double c, double scale) { return std::fabs(p - c) <= kPlainTolerance * scale; };
  const double variances = std::sqrt(exact.p11) * std::sqrt(exact.p22);
  const bool within = near(plain.p11, exact.p11, exact.p11) && near(plain.p22, exact.p22, exact.p22) &&
                      near(plain.p12, exact.p12, std::max(std::fabs(exact.p12), variances));
  return within ? plain : exact;
}

}  // namespace time_series
