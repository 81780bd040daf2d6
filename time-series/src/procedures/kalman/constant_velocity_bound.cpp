#include "procedures/kalman/constant_velocity_bound.h"

#include <algorithm>
#include <cmath>

#include "num/error_free.h"
#include "procedures/kalman/plain_or_carried.h"

namespace time_series {

namespace {

// A bound computed in doubles, rounded up by `operations` roundings of its
// own (each within the unit roundoff), and infinite rather than NaN (an
// infinite error times a zero).
double rounded_up(double bound, int operations) {
  const double up = bound * (1.0 + operations * kDoubleRounding);
  return std::isnan(up) ? kInfinity : up;
}

// sqrt(a^2 + b^2) within five units roundoff (rounded_up's operations count
// them), without passing the float range on the way.
[[gnu::always_inline]] inline double length(double a, double b) {
  const double large = std::max(std::fabs(a), std::fabs(b));
  // Squares far from both ends of the range: directly.
  if (large >= 0x1p-500 && large <= 0x1p500) return std::sqrt(a * a + b * b);
  if (large == 0.0 || !std::isfinite(large)) return large;
  const double ratio = std::min(std::fabs(a), std::fabs(b)) / large;
  return large * std::sqrt(1.0 + ratio * ratio);
}

bool singular(const CvFactor& f) { return !(f.s1 > 0.0 && f.s2 > 0.0); }

// The rounding of a + b as a run takes it, `result` its value: a plain
// state's is within the unit roundoff of the result (and of a carried pair's
// where a start off the series made the plain state carry).
double sum_rounding(const CvRounding& r, double a, double b, double result) {
  const double operands = kCarriedRounding * (std::fabs(a) + std::fabs(b));
  return (r.carried ? 0.0 : r.unit * std::fabs(result)) + operands + r.floor;
}

// The rounding of k x: a pair keeps the product's error unless a factor
// passes the split limit.
double product_rounding(const CvRounding& r, double k, double x) {
  const bool exact_error = std::fabs(k) <= nuvo::kSplitLimit && std::fabs(x) <= nuvo::kSplitLimit;
  return (r.carried && exact_error ? r.unit : kDoubleRounding) * std::fabs(k * x) + r.floor;
}

}  // namespace

CvStepShape::CvStepShape(const CvFactor& before, const CvFactor& after, double k1, double k2, double dt)
    : before_(before),
      after_(after),
      k1_(k1),
      k2_(k2),
      keep_(1.0 - k1),
      velocity_reach_(length(after.t * after.s1, after.s2)) {
  const double kept_velocity = 1.0 - k2 * dt;
  kept_velocity_ = std::fabs(kept_velocity) + 2.0 * kDoubleRounding * (1.0 + std::fabs(k2 * dt));
  if (singular(before) || singular(after)) {
    singular_ = true;
    return;
  }
  // A = L_t^-1 M L_{t-1}, L = [[s1, 0], [t s1, s2]], L^-1 = [[1 / s1, 0],
  // [-t / s2, 1 / s2]]; each entry some eight roundings from the doubles,
  // within 10 units roundoff of the same formula in magnitudes (`size`).
  const auto& [s1, t, s2] = before;
  const auto& [S1, T, S2] = after;
  const double travel = 1.0 + dt * t;
  const double B11 = s1 * keep_ * travel;
  const double B12 = keep_ * dt * s2;
  const double B21 = s1 * (t - k2 * travel);
  const double B22 = kept_velocity * s2;
  const double size21 = s1 * (std::fabs(t) + std::fabs(k2) * (1.0 + dt * std::fabs(t)));
  const double size22 = (1.0 + std::fabs(k2) * dt) * s2;
  const double A11 = B11 / S1;
  const double A12 = B12 / S1;
  const double A21 = (B21 - T * B11) / S2;
  const double A22 = (B22 - T * B12) / S2;
  const double size = std::fabs(A11) + std::fabs(A12) + (size21 + std::fabs(T) * std::fabs(B11)) / S2 +
                      (size22 + std::fabs(T) * std::fabs(B12)) / S2;
  // The largest singular value of a 2 x 2 matrix, without cancellation:
  // (|(a11 + a22, a12 - a21)| + |(a11 - a22, a12 + a21)|) / 2.
  const double largest =
      rounded_up((length(A11 + A22, A12 - A21) + length(A11 - A22, A12 + A21)) / 2.0, 14);
  factor_base_ = largest + 10.0 * kDoubleRounding * size;
  reach_ = length(s1 * travel, dt * s2);
}

bool CvStepShape::of(const CvFactor& before, const CvFactor& after, double k1, double k2) const {
  const auto same_factor = [](const CvFactor& a, const CvFactor& b) {
    return same_bits(a.s1, b.s1) && same_bits(a.t, b.t) && same_bits(a.s2, b.s2);
  };
  return same_factor(before, before_) && same_factor(after, after_) && same_bits(k1, k1_) && same_bits(k2, k2_);
}

const CvStepShape& CvStepShapes::of(const CvFactor& before, const CvStepGains& gains, double dt) {
  if (!last_ || !last_->of(before, gains.factor, gains.pairs.k1, gains.pairs.k2))
    last_.emplace(before, gains.factor, gains.pairs.k1, gains.pairs.k2, dt);
  return *last_;
}

CvStepMap::CvStepMap(const CvStepShape& shape, const CvStepGains& gains, double dt)
    : after_(shape.after_), dt_(dt), velocity_reach_(shape.velocity_reach_) {
  const double dk1 = gains.carried.k1;
  const double dk2 = gains.carried.k2;
  // |M| entrywise with the exact gains: the carried doubles', their
  // bounds, and the roundings of 1 - k1 and of 1 - k2 dt.
  keep_ = rounded_up(shape.keep_ * (1.0 + kDoubleRounding) + dk1, 2);
  k2_ = rounded_up(std::fabs(shape.k2_) + dk2, 1);
  kept_velocity_ = rounded_up(shape.kept_velocity_ + dt * dk2, 4);
  if (shape.singular_) {
    factor_ = kInfinity;
    return;
  }
  const auto& [S1, T, S2] = after_;
  // The exact gains' M less the carried doubles': (dk1, dk2)^T (1, dt).
  const double moved = length(dk1 / S1, (dk2 + std::fabs(T) * dk1) / S2) * shape.reach_;
  factor_ = rounded_up(shape.factor_base_ + rounded_up(moved, 14), 3);
}

double CvStepMap::norm(double position, double velocity) const {
  if (position == 0.0 && velocity == 0.0) return 0.0;
  if (singular(after_)) return kInfinity;
  return rounded_up(length(position / after_.s1, (velocity + std::fabs(after_.t) * position) / after_.s2), 10);
}

std::array<double, 2> CvStepMap::entries(double rho) const {
  if (rho == 0.0) return {0.0, 0.0};
  return {rounded_up(rho * after_.s1, 1), rounded_up(rho * velocity_reach_, 8)};
}

void CvStateBound::step(const CvStepMap& map, const CvStepValues& values, const CvGainErrors& errors) {
  const CvRounding& r = rounding_;
  const CvCorrected& c = values.corrected;
  const CvGains& gains = values.gains;
  const double z = values.z;
  const double p = values.position;
  const double v = values.velocity;
  const double dt = map.dt();
  const double y = c.innovation;
  // The prediction p + v dt, and the innovation z - (p + v dt).
  const double predicted_rounding =
      product_rounding(r, v, dt) + sum_rounding(r, p, v * dt, c.predicted);
  const double innovation_rounding = sum_rounding(r, z, c.predicted, y);
  // The gains' errors weigh the innovation as the run took it, within its
  // own rounding of the exact one.
  const double innovation_size = std::fabs(y) + innovation_rounding;
  // The position: p + k1 y, or z - (r / S) y; the prediction's rounding as
  // an error of the state before, through M's first column.
  double position = 0.0;
  if (c.position_complement) {
    const double k = gains.kept_position;
    position = product_rounding(r, k, y) + sum_rounding(r, z, k * y, c.state.position.value()) +
               k * innovation_rounding + errors.keep * innovation_size;
  } else {
    const double k = gains.k1;
    position = product_rounding(r, k, y) + sum_rounding(r, c.predicted, k * y, c.state.position.value()) +
               k * innovation_rounding + errors.k1 * innovation_size;
  }
  position += map.keep() * predicted_rounding;
  // The velocity: v + k2 y, or v (1 - k2 dt) + k2 (z - p), which takes no
  // prediction.
  const double k2 = std::fabs(gains.k2);
  double velocity = 0.0;
  if (c.velocity_complement) {
    const double kept = gains.kept_velocity;
    const double toward = c.toward;
    const double toward_rounding = sum_rounding(r, z, p, toward);
    velocity = product_rounding(r, kept, v) + product_rounding(r, k2, toward) +
               sum_rounding(r, kept * v, gains.k2 * toward, c.state.velocity.value()) + k2 * toward_rounding +
               errors.kept_velocity * std::fabs(v) + errors.k2 * (std::fabs(toward) + toward_rounding);
  } else {
    velocity = product_rounding(r, k2, y) + sum_rounding(r, v, gains.k2 * y, c.state.velocity.value()) +
               k2 * innovation_rounding + errors.k2 * innovation_size + map.k2() * predicted_rounding;
  }
  position = rounded_up(position, 8);
  velocity = rounded_up(velocity, 10);
  // The box through |M|, rho through the step's factor; each cut to the
  // other.
  std::array<double, 2> box{
      rounded_up(map.keep() * (box_[0] + dt * box_[1]) + position, 4),
      rounded_up(map.k2() * box_[0] + map.kept_velocity() * box_[1] + velocity, 4)};
  const double carried = rho_ == 0.0 ? 0.0 : map.factor() * rho_;
  rho_ = std::min(rounded_up(carried + map.norm(position, velocity), 2), map.norm(box[0], box[1]));
  const std::array<double, 2> within = map.entries(rho_);
  box_ = {std::min(box[0], within[0]), std::min(box[1], within[1])};
}

}  // namespace time_series
