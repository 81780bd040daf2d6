#include "procedures/kalman/local_level_wide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/local_level_bound.h"
#include "procedures/recursion_ladder.h"
#include "procedures/series_frame.h"
#include "procedures/wide_real.h"

namespace time_series {

namespace {

// Writes a run's mean `v` into its value `t` and counts the bits its bound
// `error` lacks to trust it within 1e-12 and no farther from the exact value
// than the plain double, which it keeps unless the bound proves the run's
// double nearer. It is the output `name` (and `also`) of the answer.
void judge(WideRun* run, std::size_t t, const WideReal& v, long double error, std::string_view name,
           std::string_view also = {}) {
  const double plain = run->values[t];
  BoundedOutput out{v.nearest_double(), bound_as_double(error), 1};
  if (std::isfinite(plain) && std::isfinite(out.value) && plain != out.value) {
    // Apart from the run's value: its double by the rest, and the plain
    // double by their difference (exact, for doubles this near) less it.
    const double rest = v.minus(WideReal(out.value, std::numeric_limits<double>::digits)).nearest_double();
    const long double own = std::fabs(static_cast<long double>(rest));
    const long double other = std::fabs(static_cast<long double>(plain - out.value) - rest);
    if (other <= own) {
      out.value = plain;
    } else {
      // In long double: three times a value near the top passes the doubles.
      out.trusted = std::min(kTrustedError, static_cast<double>((other - own) / (3.0L * std::fabs(out.value))));
    }
  }
  run->values[t] = out.value;
  const double lacks = wide_output_lacking(out, v, error, run->bits);
  run->note(name, out, lacks);
  if (!also.empty()) run->note(also, out, lacks);
}

// The bits that hold an output the runs' roundings may cancel to, relative
// to the largest measurement: where a mean or a smoothed mean lies near the
// smallest measurements after blending the largest, an output holds 1e-12
// of itself only where the run's rounding, relative to the largest, lies
// below that: the measurements' span in powers of two, and kToleranceBits
// more (none without a span).
long span_bits(const LocalLevelInputs& in) {
  // 2^-40 is below 1e-12; the rest is room for the bounds' growth.
  constexpr long kToleranceBits = 64;
  int lowest = std::numeric_limits<int>::max();
  int highest = std::numeric_limits<int>::min();
  const auto span = [&](double v) {
    if (v == 0.0) return;
    const int e = std::ilogb(v);
    lowest = std::min(lowest, e);
    highest = std::max(highest, e);
  };
  span(in.m0);
  for (const double z : in.x) span(z);
  return lowest > highest ? 0 : static_cast<long>(highest) - lowest + kToleranceBits;
}

// The filtered means and variances of a forward pass, kept for the
// smoother, with the bound on each mean's error and the largest relative
// bound on the variances (local_level_bound.h).
struct Filtered {
  std::vector<WideReal> means, variances;
  std::vector<long double> mean_errors;
  long double variance_error = 0;
};

// The rounding of an operation at some bits, for the bounds: they run in
// long double, whose range holds it at every precision a run takes, and
// nothing falls below the multiprecision float's range. They take the
// run's values to 53 bits (as_long_double), and over a long run the gains'
// complements' rounding compounds: the room is a bound's (kBoundRoom).
struct WideRounding {
  using Real = long double;
  long double unit;
  static constexpr long double floor = 0;

  explicit WideRounding(long bits) : unit(std::ldexp(1.0L, static_cast<int>(-bits)) * kBoundRoom) {}
};

// The filter's step and the smoother's, once over the number type: on
// doubles the recursion as written, from + w (to - from) and (1 - K) P-; on
// WideReal the multiprecision run, which takes K r, and past a weight of
// 1/2 to - c d with c = 1 - w formed apart: the gap's rounding then weighs
// at most half, and a target far below the state is not lost in the sum.
template <class Number>
struct LocalLevelStep {
  static constexpr bool kAsWritten = std::is_same_v<Number, PlainDouble>;
  Number prior, S, K, d, scratch;

  explicit LocalLevelStep(const Number& zero) : prior(zero), S(zero), K(zero), d(zero), scratch(zero) {}

  // The correction into `state`, d the gap, rest / whole = 1 - w; whether
  // it took the complement form, which the bounds follow.
  bool correct(Number& state, const Number& w, const Number& rest, const Number& whole, const Number& to) {
    d.set_difference(to, state);
    if (kAsWritten || w.at_most(0.5)) {
      state.set_product_plus(w, d, state);
      return false;
    }
    scratch.set_quotient(rest, whole);
    scratch.negate();
    state.set_product_plus(scratch, d, to);
    return true;
  }

  // The mean corrected towards z by K, d its innovation; the variance after.
  bool filter(Number& mean, Number& p, const Number& q, const Number& r, const Number& z) {
    prior.set_sum(p, q);
    S.set_sum(prior, r);
    K.set_quotient(prior, S);
    const bool complement = correct(mean, K, r, S, z);
    if constexpr (kAsWritten) {
      p.value = (1.0 - K.value) * prior.value;
    } else {
      p.set_product(K, r);
    }
    return complement;
  }

  // Backwards: m at variance P towards the next smoothed mean by C (in K),
  // P + q in `prior`; with q = p0 = 0 nothing was uncertain: C = 0 keeps m.
  bool smooth(Number& m, const Number& P, const Number& next, const Number& q) {
    prior.set_sum(P, q);
    if (prior.is_zero()) {
      K.set(0.0);
    } else {
      K.set_quotient(P, prior);
    }
    return correct(m, K, q, prior, next);
  }
};

// The error of log(2 pi f) in doubles, f in [1/2, 1) the fraction of S to 53
// bits: f's rounding, pi's and the product's, each under 2^-53 relative,
// move the logarithm by under 2^-53 each, and its own error is under an
// ulp of a value in [1, 2), 2^-52; under 2.5 2^-52 in all.
constexpr long double kDoubleLogError = 0x1p-50L;

// The bits a run at `bits` lacks to decide the 12 digits of `out`, its
// double `off` from the run's value: its bound against its distance from
// the nearest boundary of 12-digit rounding, and as many again where the
// double lies no farther from it than from the value, which no wider run
// moves.
double round12_lacking(const BoundedOutput& out, long double off, long bits) {
  const long double boundary = round12_boundary_distance(out.value);
  if (boundary <= off) return static_cast<double>(bits);
  return std::max(1.0, static_cast<double>(std::log2((out.error - off) / (boundary - off)))) + 1.0;
}

// The forward pass. Each estimate goes to `estimates`, then the last
// variance, gain and log-likelihood (its logarithms in doubles beside S's
// exact power of two, or at the run's bits where `wide_logs`); for the
// smoother each goes to `kept` with its variance. Whether its bound trusts
// the log-likelihood.
bool forward(const LocalLevelInputs& in, long bits, bool wide_logs, WideRun* estimates, Filtered* kept) {
  const WideReal q(in.q, bits), r(in.r, bits), two_pi = WideReal::pi(bits).scaled(1), ln2 = WideReal::log_two(bits);
  WideReal mean(in.m0, bits), p(in.p0, bits), measured(0.0, bits), w(0.0, bits), log_likelihood(0.0, bits);
  LocalLevelStep<WideReal> s(w);
  const WideReal &prior = s.prior, &S = s.S, &K = s.K;
  WideReal& v = s.d;
  if (kept) {
    kept->means.reserve(in.x.size());
    kept->variances.reserve(in.x.size());
    kept->mean_errors.reserve(in.x.size());
  }
  const WideRounding u(bits);
  FilterBoundOf<WideRounding> bound(in.r, u);
  long double log_likelihood_error = 0;
  for (std::size_t step = 0; step < in.x.size(); ++step) {
    const double z = in.x[step];
    // The bounds on the mean and variance this step starts from.
    const long double mean_error = bound.mean_error(), variance_error = bound.variance_error();
    measured.set(z);
    const bool complement = s.filter(mean, p, q, r, measured);
    // The step's values to 53 bits, for the bounds.
    const long double prior_53 = as_long_double(prior), gain = as_long_double(K);
    long double innovation = as_long_double(v);
    bound.step(prior_53, gain, innovation, as_long_double(mean), as_long_double(p), complement, true);
    if (estimates) {
      // -(log(2 pi S) + v^2 / S) / 2, log(2 pi S) as log(2 pi f) + e log 2 for
      // S = f 2^e; the logarithm's own error beside S's, and its magnitude.
      long double log_error = 0, logarithm = 0;
      if (wide_logs) {
        w.set_product(two_pi, S);
        w.set_log(w);
        // 2 pi's rounding and the product's.
        log_error = 2 * u.unit;
        logarithm = std::fabs(as_long_double(w));
      } else {
        long e = 0;
        const double f = S.nearest_fraction(&e);
        const double log_fraction = std::log(2.0 * std::numbers::pi * f);
        w.set_multiple(ln2, e);
        w += log_fraction;
        // e log 2 rounds twice, log 2's rounding and the product's.
        const long double e_log2 = std::numbers::ln2_v<long double> * static_cast<long double>(e);
        log_error = kDoubleLogError + 2 * u.unit * std::fabs(e_log2);
        logarithm = std::fabs(e_log2 + log_fraction);
      }
      v.set_square(v);
      v /= S;
      w += v;
      w.scale(-1);
      log_likelihood -= w;
      // S = ((p + q)(1 + d1) + r)(1 + d2) for p within variance_error of
      // the exact one (relative): the prior within variance_error + u,
      // weighed by K in S, and S's own rounding.
      const long double sigma = gain * (variance_error + u.unit) + u.unit;
      // v = (z - mean)(1 + d) for a mean within mean_error: within dv.
      innovation = std::fabs(innovation);
      const long double dv = mean_error + u.unit * innovation;
      // The log-likelihood's distance from the exact recursion's sum of
      // -(log(2 pi S) + v^2 / S) / 2, a term at a time: log S moves by at
      // most sigma / (1 - sigma); v^2 / S by at most (dv (2 |v| + dv) +
      // sigma (|v| + dv)^2) / S, as v^2 - v_exact^2 = (v - v_exact)(v +
      // v_exact) and |1 / S - 1 / S_exact| <= sigma / S. Then each rounding:
      // the logarithm's (u |log|), the square's and the quotient's (2 u v^2 /
      // S), the term's sum's (u (|log| + v^2 / S)), the halving's (none) and
      // the running sum's (u |sum|). The values are taken to 53 bits and the
      // second-order terms left out: the unit's room holds both.
      const long double S_53 = prior_53 + in.r;
      const long double ratio = innovation * innovation / S_53;
      const long double reach = innovation + dv;
      const long double moved = sigma + log_error + (dv * (2 * innovation + dv) + sigma * reach * reach) / S_53;
      log_likelihood_error +=
          (moved + u.unit * (2 * logarithm + 3 * ratio)) / 2 + u.unit * std::fabs(as_long_double(log_likelihood));
    }
    if (kept) {
      kept->means.push_back(mean);
      kept->variances.push_back(p);
      kept->mean_errors.push_back(bound.mean_error());
      kept->variance_error = std::max(kept->variance_error, bound.variance_error());
    } else {
      judge(estimates, step, mean, bound.mean_error(), "the filtered estimates",
            step + 1 == in.x.size() ? "the final estimate" : "");
    }
  }
  if (!estimates) return false;
  // The last variance's bound is at least the gain's, relatively.
  estimates->add("the final variance", 2, p, bound.variance_error() * std::fabs(as_long_double(p)));
  estimates->add("the final gain", 0, K, bound.variance_error() * as_long_double(K));
  // Written to 12 digits, as the plain run's, within a tenth of the
  // tolerance.
  const double lacking = estimates->lacking;
  estimates->lacking = -kInfinity;
  estimates->add("the log-likelihood", 0, log_likelihood, log_likelihood_error, 0.1 * kTrustedError);
  if (estimates->lacking <= 0.0) {
    // Its 12 digits decided: the exact sum's, within the bound and the
    // double's own distance from the run's value.
    const double written = estimates->values.back();
    const long double off = std::fabs(as_long_double(log_likelihood.minus(WideReal(written, 53))));
    const BoundedOutput out{written, bound_as_double(log_likelihood_error + off), 0};
    if (!round12_decided(out.value, out.error)) estimates->note("the log-likelihood", out, round12_lacking(out, off, bits));
  }
  const bool trusted = estimates->lacking <= 0.0;
  // Loose, it stands within its writing to 12 digits more.
  if (!trusted) estimates->loose.back().bound += 5e-12 * std::fabs(estimates->values.back());
  estimates->lacking = std::max(lacking, estimates->lacking);
  return trusted;
}

}  // namespace

LocalLevelRecursion local_level_recursion(const LocalLevelInputs& in) {
  LocalLevelRecursion out;
  out.means.reserve(in.x.size());
  out.variances.reserve(in.x.size());
  PlainDouble m{in.m0}, p{in.p0};
  LocalLevelStep<PlainDouble> step({});
  for (const double z : in.x) {
    step.filter(m, p, {in.q}, {in.r}, {z});
    out.means.push_back(m.value);
    out.variances.push_back(p.value);
  }
  return out;
}

std::vector<double> local_level_recursion_smoothed(const LocalLevelInputs& in) {
  LocalLevelRecursion filtered = local_level_recursion(in);
  std::vector<double>& smoothed = filtered.means;
  LocalLevelStep<PlainDouble> step({});
  for (std::size_t t = smoothed.size() - 1; t-- > 0;) {
    PlainDouble m{smoothed[t]};
    step.smooth(m, {filtered.variances[t]}, {smoothed[t + 1]}, {in.q});
    smoothed[t] = m.value;
  }
  return smoothed;
}

WideRun local_level_filter_wide(const LocalLevelInputs& in, long bits) {
  const std::vector<double> plain = std::move(local_level_recursion(in).means);
  WideRun run{plain, -kInfinity, bits};
  // The logarithms in doubles keep their error at any bits: where it leaves
  // the log-likelihood untrusted, they are taken wide.
  if (forward(in, bits, false, &run, nullptr)) return run;
  run = WideRun{plain, -kInfinity, bits};
  forward(in, bits, true, &run, nullptr);
  return run;
}

WideRun local_level_smoother_wide(const LocalLevelInputs& in, long bits) {
  // The smoothed means as written in doubles, before the run keeps its own.
  WideRun run{local_level_recursion_smoothed(in), -kInfinity, bits};
  run.values.reserve(run.values.size() + 1);
  Filtered filtered;
  forward(in, bits, false, nullptr, &filtered);
  // Backward, the smoothed means written over the filtered ones:
  // m + C (next - m) with C = P / (P + q), and the variance
  // P + C^2 (V_next - (P + q)) as C (q + C V_next), a sum of positive terms
  // (C^2 (P + q) = C P): the difference cancels where V_next is far below P.
  const WideReal q(in.q, bits);
  WideReal V = filtered.variances.back();
  LocalLevelStep<WideReal> s(V);
  const WideReal &predicted = s.prior, &C = s.K, &gap = s.d;
  std::vector<long double> errors = std::move(filtered.mean_errors);
  const WideRounding u(bits);
  SmootherBoundOf<WideRounding> bound(errors.back(), filtered.variance_error, u);
  // The smoothed variance's relative bound: C lies within (1 - C)(R + u) +
  // 2 u of the exact gain, R the filter's largest variance bound; C V_next
  // within that and V_next's bound, q >= 0 keeps it there, and the fma and
  // the product by C add two roundings and the gain's error again.
  long double variance_error = filtered.variance_error;
  for (std::size_t t = filtered.means.size() - 1; t-- > 0;) {
    WideReal& mean = filtered.means[t];
    const bool complement = s.smooth(mean, filtered.variances[t], filtered.means[t + 1], q);
    V.set_product_plus(C, V, q);
    V *= C;
    const long double gain = as_long_double(C);
    variance_error += 2 * ((1 - gain) * (filtered.variance_error + u.unit) + 2 * u.unit) + 2 * u.unit;
    bound.step(gain, as_long_double(q) / as_long_double(predicted), as_long_double(gap), as_long_double(mean),
               errors[t], complement);
    errors[t] = bound.error();
  }
  for (std::size_t t = 0; t < filtered.means.size(); ++t)
    judge(&run, t, filtered.means[t], errors[t], "the smoothed estimates",
          t == 0 ? "the smoothed estimate at time 1" : "");
  run.add("the smoothed variance at time 1", 2, V, variance_error * as_long_double(V));
  return run;
}

std::expected<std::vector<double>, nuvo::PyError> local_level_settled(const LocalLevelInputs& in, bool smooth) {
  // The runs count as the plain ones' steps: a filter step's sixteen and a
  // smoother step's ten.
  NUVO_CHECK(charge_steps((smooth ? 26 : 16) * in.x.size()));
  // The smoother keeps two numbers of `bits` and a bound (a long double) a
  // value beside what the request holds a value (its row's 151 bytes).
  WideLadder ladder{static_cast<std::int64_t>(in.x.size()), smooth ? kLocalLevelSmootherStep : kLocalLevelFilterStep,
                    kMeasurements};
  ladder.lost_bits = span_bits(in);
  if (smooth) {
    ladder.kept_numbers = 2;
    ladder.held_bytes = 151.0 + sizeof(long double);
  }
  const auto run_at = [&in, smooth](long bits, std::size_t values) {
    const LocalLevelInputs start{in.x.first(values), in.q, in.r, in.m0, in.p0};
    return smooth ? local_level_smoother_wide(start, bits) : local_level_filter_wide(start, bits);
  };
  // The filter blends each mean with a measurement, and widens to the span
  // only where its outputs cancel. The smoother's backward pass subtracts a
  // predicted mean from a later smoothed one, near the largest measurements,
  // where their difference may lie near the smallest: it starts at the span.
  constexpr long kFirstBits = 128;
  const long first_bits = smooth ? std::max(kFirstBits, ladder.lost_bits) : kFirstBits;
  NUVO_TRY(run, climb(ladder, first_bits, run_at, [](const WideRun& run) { return run.lacking; }));
  state_assumption(loose_outputs_sentence(run.loose, run.stopped, largest_magnitude(in.x), ladder.series));
  return std::move(run.values);
}

}  // namespace time_series
