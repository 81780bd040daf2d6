#pragma once
// The bound of the rounding error Holt's level and trend gather, run beside
// the recursion in a few flops a step.
//
// Why it holds. The state's error after step n is d_n = sum_k A^(n-k) eps_k,
// where A = [[1 - alpha, (1 - alpha) phi], [-alpha beta, phi (1 - alpha
// beta)]] is the exact recursion's map and eps_k step k's own rounding. The
// trend is formed from the new level, so a step's level rounding eta_L
// enters the trend beta times: eps = eta_L v + eta_T e with v = (1, beta),
// e = (0, 1). An output r.d (r = (1, 0) the level, (0, 1) the trend, (1, phi)
// the one-step forecast, (1, D) the h-step one) is then at most
//   sum_k |eta_L,k| |r A^j v| + |eta_T,k| |r A^j e|,   j = n - k.
// With p = r A x, q = r x for x in {v, e}, A's trace tau, determinant
// delta = (1 - alpha) phi and roots lambda_1, lambda_2 of modulus <= rho:
//  - roots apart (Lagrange): r A^j x = [lambda_1^j (p - lambda_2 q) -
//    lambda_2^j (p - lambda_1 q)] / (lambda_1 - lambda_2). For complex roots
//    a +- ib this is Im(lambda^j (p - conj(lambda) q)) / b, at most rho^j
//    sqrt((p - a q)^2 / b^2 + q^2); for real roots a +- s at most rho^j
//    max(|p - a q| / s, |q|). So the term is at most K sum_k |eta_k| rho^(n-k).
//  - any roots (Cayley-Hamilton): A^j = s_j A - delta s_(j-1) I with s_j =
//    sum_m lambda_1^m lambda_2^(j-1-m), |s_j| <= j rho^(j-1): |r A^j x| <=
//    |p| j rho^(j-1) + delta |q| (j - 1) rho^(j-2) for j >= 1, and |q| at j = 0.
// Both are sound; the first is tight where the roots lie apart and grows
// without limit as they meet, where the second stays finite. Each output
// takes the smaller. Following the correlated pair (v, not the level and the
// trend apart) matters: on ordinary parameters a level rounding mostly
// cancels out of the trend one step later.
//
// Its own roundings. rho is an upper bound on the roots' modulus (at most 1
// for parameters in (0, 1]: |delta| <= 1 and tau <= 1 + delta), the root
// separations b and s lower bounds, |p - a q| an upper bound, each with room
// for the roundings of A's entries; the running sums decay by rho (1 + 4u),
// which outweighs their own roundings, and every result is raised by
// kBoundRoom for the few roundings after.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace time_series {

// The unit roundoff with room for |x| where the exact result x is rounded.
inline constexpr double kUnitRounding = 0x1p-53 * (1.0 + 0x1p-40);
// The absolute error of one operation whose result falls below the normal range.
inline constexpr double kSubnormalRounding = 0x1p-1074;

class HoltBound {
 public:
  HoltBound(double alpha, double beta, double phi) : beta_(beta) {
    const double keep = 1.0 - alpha;
    entries_ = {keep, keep * phi, -(alpha * beta), phi * (1.0 - alpha * beta)};
    const double trace = entries_[0] + entries_[3];
    determinant_ = keep * phi * (1.0 + 4.0 * kUnitRounding);
    const double discriminant = trace * trace - 4.0 * keep * phi;
    const double discriminant_error = 16.0 * kUnitRounding * (trace * trace + 4.0 * keep * phi);
    half_trace_ = trace / 2.0;
    half_trace_error_ = 8.0 * kUnitRounding * half_trace_;
    const double complex_rho = std::sqrt(determinant_) * (1.0 + 2.0 * kUnitRounding);
    const double real_rho =
        (trace * (1.0 + 4.0 * kUnitRounding) + std::sqrt(std::max(0.0, discriminant + discriminant_error))) / 2.0 *
        (1.0 + 4.0 * kUnitRounding);
    double rho = 0.0;
    if (discriminant - discriminant_error > 0.0) {
      real_roots_ = true;
      separation_ = std::sqrt(discriminant - discriminant_error) / 2.0 * (1.0 - 4.0 * kUnitRounding);
      rho = real_rho;
    } else if (discriminant + discriminant_error < 0.0) {
      separation_ = std::sqrt(-(discriminant + discriminant_error)) / 2.0 * (1.0 - 4.0 * kUnitRounding);
      rho = complex_rho;
    } else {
      rho = std::max(real_rho, complex_rho);
    }
    decay_ = std::min(1.0, rho) * (1.0 + 4.0 * kUnitRounding);
    forecast_gains_ = gains(1.0, phi);
    // Per step the envelope alone where its gain over a long run (sum_j
    // rho^j against sum_j j rho^(j-1)) is the smaller.
    const Gain& l = forecast_gains_[0];
    const Gain& t = forecast_gains_[1];
    const double slack = 1.0 - std::min(decay_, 1.0);
    forecast_apart_ = separation_ > 0.0 && (slack == 0.0 || (l.envelope + t.envelope) / slack <=
                                                                (l.p + l.delta_q + t.p + t.delta_q) / (slack * slack));
  }

  // A step's own roundings: the new level's, and the new trend's apart from
  // the beta times the level's it takes in.
  void step(double level_local, double trend_local) {
    level_.step(decay_, level_local);
    trend_.step(decay_, trend_local);
  }

  double level_error() const { return error(gains(1.0, 0.0)); }
  double trend_error() const { return error(gains(0.0, 1.0)); }
  // The one-step forecast's, level + phi trend, read every step: by the
  // envelope alone where the roots lie apart, in four flops.
  double forecast_error() const {
    if (!forecast_apart_) return error(forecast_gains_);
    return (forecast_gains_[0].envelope * level_.powers + forecast_gains_[1].envelope * trend_.powers) * kBoundRoom;
  }
  // The h-step forecast's, level + damping trend.
  double forecast_error(double damping) const { return error(gains(1.0, damping)); }

 private:
  // sum_k |eta_k| rho^(n-k), sum_k (n - k) rho^(n-k-1) |eta_k| now and one
  // step before, and the last eta.
  struct Sums {
    double powers = 0.0, weighted = 0.0, weighted_before = 0.0, last = 0.0;

    void step(double decay, double local) {
      weighted_before = weighted;
      weighted = decay * weighted + powers;
      powers = decay * powers + local;
      last = local;
    }
  };

  // How one kind of local error reaches an output r: the envelope K (+inf
  // where the roots may meet), and |p|, delta |q|, |q| for Cayley-Hamilton.
  struct Gain {
    double envelope, p, delta_q, q;

    double term(const Sums& s) const {
      const double meeting = q * s.last + p * s.weighted + delta_q * s.weighted_before;
      return envelope < std::numeric_limits<double>::infinity() ? std::min(envelope * s.powers, meeting) : meeting;
    }
  };
  using Gains = std::array<Gain, 2>;  // through the level's rounding, the trend's

  Gains gains(double r_level, double r_trend) const {
    return {gain(r_level, r_trend, 1.0, beta_), gain(r_level, r_trend, 0.0, 1.0)};
  }

  Gain gain(double r_level, double r_trend, double x_level, double x_trend) const {
    const double row0 = entries_[0] * x_level + entries_[1] * x_trend;
    const double row1 = entries_[2] * x_level + entries_[3] * x_trend;
    const double p = r_level * row0 + r_trend * row1;
    const double q = r_level * x_level + r_trend * x_trend;
    // Each entry of A within a few roundings, each product and sum one more.
    const double size = std::fabs(r_level) * (std::fabs(entries_[0] * x_level) + std::fabs(entries_[1] * x_trend)) +
                        std::fabs(r_trend) * (std::fabs(entries_[2] * x_level) + std::fabs(entries_[3] * x_trend));
    const double p_high = std::fabs(p) + 16.0 * kUnitRounding * size;
    const double q_high = std::fabs(q) * (1.0 + 4.0 * kUnitRounding);
    Gain g{std::numeric_limits<double>::infinity(), p_high, determinant_ * q_high, q_high};
    if (separation_ > 0.0) {
      const double apart = (std::fabs(p - half_trace_ * q) + 16.0 * kUnitRounding * (size + half_trace_ * q_high) +
                            half_trace_error_ * q_high) /
                           separation_;
      g.envelope = real_roots_ ? std::max(apart, q_high) : std::sqrt(apart * apart + q_high * q_high);
      g.envelope *= 1.0 + 8.0 * kUnitRounding;
    }
    return g;
  }

  double error(const Gains& g) const { return (g[0].term(level_) + g[1].term(trend_)) * kBoundRoom; }

  static constexpr double kBoundRoom = 1.0 + 0x1p-40;

  double beta_;
  std::array<double, 4> entries_{};  // A row by row
  double determinant_ = 0.0, half_trace_ = 0.0, half_trace_error_ = 0.0;
  double separation_ = 0.0;  // b or s, a lower bound; 0 where the roots may meet
  bool real_roots_ = false;
  double decay_ = 1.0;
  Gains forecast_gains_{};
  bool forecast_apart_ = false;
  Sums level_, trend_;
};

}  // namespace time_series
