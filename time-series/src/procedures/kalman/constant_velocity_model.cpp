#include "procedures/kalman/constant_velocity_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "procedures/float_arith.h"
#include "procedures/kalman/scalar_update.h"
#include "py/arith.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// (q * dt**power) / divisor.
PyResult noise_term(const PyValue& q, const PyValue& dt, std::int64_t power, std::int64_t divisor) {
  NUVO_TRY(dt_power, py_pow(dt, make_int(power)));
  NUVO_TRY(scaled, py_mul(q, dt_power));
  return py_truediv(scaled, make_int(divisor));
}

// The runtime's float operations, counting the work-budget step each would
// take; the steps are charged at once when the computation is done.
struct CountedArith {
  std::uint64_t steps = 0;

  double add(double x, double y) { return ++steps, x + y; }
  double sub(double x, double y) { return ++steps, x - y; }
  double mul(double x, double y) { return ++steps, x * y; }
  std::expected<double, PyError> div(double x, double y) { return ++steps, float_divide(x, y); }
};

// weight * (part / a); where part / a falls below the normal range (a
// variance beside one some 2^1000 times larger) it would lose its digits,
// and (weight / a) * part keeps them.
std::expected<double, PyError> weighted_share(CountedArith& arith, double weight, double part, double a) {
  NUVO_TRY(share, arith.div(part, a));
  if (std::fabs(share) >= std::numeric_limits<double>::min() || part == 0.0) return arith.mul(weight, share);
  NUVO_TRY(scaled, arith.div(weight, a));
  return arith.mul(scaled, part);
}

}  // namespace

std::expected<std::optional<CvEntries>, PyError> cv_noise_terms(const PyValue& dt, const PyValue& q) {
  auto terms = [&]() -> std::expected<CvEntries, PyError> {
    NUVO_TRY(Q11, noise_term(q, dt, 4, 4));
    // Formed once for each off-diagonal place: its steps count twice.
    NUVO_TRY(Q12, noise_term(q, dt, 3, 2));
    NUVO_CHECK(noise_term(q, dt, 3, 2));
    NUVO_TRY(dt_squared, py_pow(dt, make_int(2)));
    NUVO_TRY(Q22, py_mul(q, dt_squared));
    return CvEntries{std::move(Q11), std::move(Q12), std::move(Q22)};
  }();
  if (!terms) {
    if (terms.error().kind == ErrorKind::Overflow) return std::nullopt;
    return std::unexpected(std::move(terms.error()));
  }
  if (!std::ranges::all_of(*terms, [](const PyValue& v) { return std::isfinite(v.as_float()); })) return std::nullopt;
  return std::move(*terms);
}

std::expected<CvNoise, PyError> cv_noise(const PyValue& dt, const PyValue& q) {
  const double acceleration = q.as_float();
  NUVO_TRY(terms, cv_noise_terms(dt, q));
  if (terms) {
    const CvNoise plain{{(*terms)[0].as_float(), (*terms)[1].as_float(), (*terms)[2].as_float()}, {0, 0, 0}};
    const auto in_normal_range = [](double v) { return std::fabs(v) >= std::numeric_limits<double>::min(); };
    // q dt^4 / 4 may lie in the normal range while dt^4 fell below it and
    // kept only some of its digits.
    const double step = dt.as_float();
    if (acceleration == 0.0 ||
        (std::ranges::all_of(plain.entries, in_normal_range) && in_normal_range(step * step * step * step)))
      return plain;
  }
  // q = a 2^i and dt = b 2^j with a, b in [0.5, 1): q dt^k / d is
  // (a b^k / d) 2^(i + k j), each factor well inside the range.
  int i = 0;
  int j = 0;
  const double a = std::frexp(acceleration, &i);
  const double b = std::frexp(dt.as_float(), &j);
  return CvNoise{{a * std::pow(b, 4.0) / 4.0, a * std::pow(b, 3.0) / 2.0, a * (b * b)},
                 {i + 4 * j, i + 3 * j, i + 2 * j}};
}

std::expected<CvCovariance, PyError> cv_predict(const CvCovariance& covariance, double dt,
                                                const std::array<double, 3>& noise) {
  CountedArith arith;
  const auto& [p11, p12, p22, conditional] = covariance;
  const auto& [q11, q12, q22] = noise;
  // a = ((p11 + (2 dt) p12) + (dt dt) p22) + Q[0][0]
  const double a =
      arith.add(arith.add(arith.add(p11, arith.mul(arith.mul(2.0, dt), p12)), arith.mul(arith.mul(dt, dt), p22)), q11);
  // b = (p12 + dt p22) + Q[0][1]
  const double b = arith.add(arith.add(p12, arith.mul(dt, p22)), q12);
  // c = p22 + Q[1][1]
  const double c = arith.add(p22, q22);
  // The conditional velocity variance; where a is 0 the position is known.
  double given = c;
  if (a != 0.0) {
    NUVO_TRY(from_position, weighted_share(arith, arith.add(conditional, q22), p11, a));
    NUVO_TRY(from_velocity, weighted_share(arith, q11, p22, a));
    NUVO_TRY(from_cross, weighted_share(arith, arith.mul(2.0, q12), p12, a));
    given = arith.add(arith.add(from_position, from_velocity), from_cross);
  }
  NUVO_CHECK(charge_steps(arith.steps));
  return CvCovariance{a, b, c, given};
}

std::expected<CvUpdate, PyError> cv_update(const CvCovariance& covariance, double r) {
  CountedArith arith;
  const auto& [p11, p12, p22, conditional] = covariance;
  const double S = arith.add(p11, r);
  NUVO_TRY(k1, arith.div(p11, S));
  NUVO_TRY(k2, arith.div(p12, S));
  const bool near_one = k1 > kNearOne;
  const double u11 = near_one ? arith.mul(k1, r) : arith.mul(arith.sub(1.0, k1), p11);
  const double u12 = near_one ? arith.mul(k2, r) : arith.mul(arith.sub(1.0, k1), p12);
  // The off-diagonal entry is formed once for each of its two places.
  arith.steps += near_one ? 1 : 2;
  const double taken = arith.mul(k2, p12);
  double u22 = 0.0;
  // (A position variance of 0 beside a cross term is one that fell below the
  // range: the plain form then, and the filter sees the entry leave it.)
  if (taken > kNearOne * p22 && p11 != 0.0) {
    NUVO_TRY(slope, arith.div(p12, p11));
    u22 = arith.add(conditional, arith.mul(slope, u12));
  } else {
    u22 = arith.sub(p22, taken);
  }
  NUVO_CHECK(charge_steps(arith.steps));
  return CvUpdate{{u11, u12, u22, conditional}, k1, k2, S};
}

}  // namespace time_series
