#include "procedures/kalman/local_level_wide.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "procedures/float_arith.h"
#include "procedures/kalman/local_level_bound.h"
#include "pympf.h"

namespace time_series {

namespace {

// The filtered means and variances of a forward pass, kept for the
// smoother, with the bound on each mean's error and the largest relative
// bound on the variances (local_level_bound.h).
struct Filtered {
  std::vector<nuvo::Mpf> means, variances;
  std::vector<long double> mean_errors;
  long double variance_error = 0;
};

// The rounding of an operation at some bits, for the bounds: they run in
// long double, whose range holds it at every precision a run takes, and
// nothing falls below the multiprecision float's range. They take the
// run's values to 53 bits (as_long_double), and over a long run the gains'
// complements' rounding compounds: the room is 2^-20 of the rounding.
struct WideRounding {
  using Real = long double;
  long double unit;
  static constexpr long double floor = 0;

  explicit WideRounding(long bits) : unit(std::ldexp(1.0L, static_cast<int>(-bits)) * (1.0L + 0x1p-20L)) {}
};

// A value of the run to 53 bits at any exponent, for its bound.
long double as_long_double(mpfr_srcptr v) {
  if (mpfr_zero_p(v)) return 0.0L;
  long exponent = 0;
  const double fraction = mpfr_get_d_2exp(&exponent, v, MPFR_RNDN);
  return std::ldexp(static_cast<long double>(fraction), static_cast<int>(exponent));
}

// mean + gain (target - mean), with gap = target - mean, written into
// `mean`; for a gain above 1/2 as target - (rest / whole) gap, where rest / whole
// is 1 - gain formed apart: the gap's rounding then weighs at most half, and
// a target far below the mean, lost in the gap, is not lost in the sum.
// `scratch` is written. Whether it took the complement form, which the
// bounds follow.
bool corrected(mpfr_ptr mean, mpfr_srcptr gain, mpfr_srcptr gap, mpfr_srcptr rest, mpfr_srcptr whole,
               mpfr_srcptr target, mpfr_ptr scratch) {
  if (mpfr_cmp_d(gain, 0.5) <= 0) {
    mpfr_fma(mean, gain, gap, mean, MPFR_RNDN);
    return false;
  }
  mpfr_div(scratch, rest, whole, MPFR_RNDN);
  mpfr_neg(scratch, scratch, MPFR_RNDN);
  mpfr_fma(mean, scratch, gap, target, MPFR_RNDN);
  return true;
}

// How a pass takes the logarithms of the log-densities: not at all (for
// the smoother), in double precision beside the exact power of two of S
// (an error under 2^-50 a term), or at the run's bits.
enum class Logs { kNone, kDouble, kWide };

// The forward pass: prior = p + q, S = prior + r, K = prior / S, the mean
// corrected by K (z - m) and the variance K r, the log-density of each
// innovation summed. Each estimate goes to `estimates`, then the last
// variance, gain and log-likelihood; or each goes to `kept` with its variance.
void forward(const LocalLevelInputs& in, long bits, Logs logs, bool bounded, WideOutputs* estimates, Filtered* kept) {
  const nuvo::Mpf q = wide_number(bits, in.q), r = wide_number(bits, in.r);
  nuvo::Mpf mean = wide_number(bits, in.m0), p = wide_number(bits, in.p0), prior(bits), S(bits), K(bits),
            measured(bits), v(bits), w(bits), log_likelihood = wide_number(bits, 0.0), two_pi(bits), ln2(bits);
  mpfr_const_pi(two_pi.get(), MPFR_RNDN);
  mpfr_mul_2ui(two_pi.get(), two_pi.get(), 1, MPFR_RNDN);
  mpfr_const_log2(ln2.get(), MPFR_RNDN);
  if (kept) {
    kept->means.reserve(in.x.size());
    kept->variances.reserve(in.x.size());
    kept->mean_errors.reserve(in.x.size());
  }
  FilterBoundOf<WideRounding> bound(in.r, WideRounding(bits));
  for (const double z : in.x) {
    mpfr_add(prior.get(), p.get(), q.get(), MPFR_RNDN);
    mpfr_add(S.get(), prior.get(), r.get(), MPFR_RNDN);
    mpfr_div(K.get(), prior.get(), S.get(), MPFR_RNDN);
    mpfr_set_d(measured.get(), z, MPFR_RNDN);
    mpfr_sub(v.get(), measured.get(), mean.get(), MPFR_RNDN);
    const bool complement = corrected(mean.get(), K.get(), v.get(), r.get(), S.get(), measured.get(), w.get());
    mpfr_mul(p.get(), K.get(), r.get(), MPFR_RNDN);
    if (bounded)
      bound.step(as_long_double(prior.get()), as_long_double(K.get()), as_long_double(v.get()),
                 as_long_double(mean.get()), as_long_double(p.get()), complement, true);
    if (logs != Logs::kNone) {
      // -(log(2 pi S) + v^2 / S) / 2, log(2 pi S) as log(2 pi f) + e log 2 for S = f 2^e.
      if (logs == Logs::kWide) {
        mpfr_mul(w.get(), two_pi.get(), S.get(), MPFR_RNDN);
        mpfr_log(w.get(), w.get(), MPFR_RNDN);
      } else {
        long e = 0;
        const double f = mpfr_get_d_2exp(&e, S.get(), MPFR_RNDN);
        mpfr_mul_si(w.get(), ln2.get(), e, MPFR_RNDN);
        mpfr_add_d(w.get(), w.get(), std::log(2.0 * std::numbers::pi * f), MPFR_RNDN);
      }
      mpfr_sqr(v.get(), v.get(), MPFR_RNDN);
      mpfr_div(v.get(), v.get(), S.get(), MPFR_RNDN);
      mpfr_add(w.get(), w.get(), v.get(), MPFR_RNDN);
      mpfr_div_2ui(w.get(), w.get(), 1, MPFR_RNDN);
      mpfr_sub(log_likelihood.get(), log_likelihood.get(), w.get(), MPFR_RNDN);
    }
    if (kept) {
      kept->means.emplace_back(mean);
      kept->variances.emplace_back(p);
      kept->mean_errors.push_back(bound.mean_error());  // 0 where not bounded
      kept->variance_error = std::max(kept->variance_error, bound.variance_error());
    } else {
      estimates->add(mean.get(), bound.mean_error());
    }
  }
  if (estimates) {
    // The last variance's bound is at least the gain's, relatively.
    estimates->add(p.get(), bound.variance_error() * std::fabs(as_long_double(p.get())));
    estimates->add(K.get(), bound.variance_error() * as_long_double(K.get()));
    estimates->add(log_likelihood.get());
  }
}

// Whether every value within `error` of v (and of the double v stands for)
// rounds to the same 12 significant digits.
bool twelve_digits_within(double v, double error) {
  if (!std::isfinite(v)) return true;
  const double margin = error + 0x1p-52 * std::fabs(v);
  // 12 significant digits, correctly rounded: 11 after the point.
  const auto digits = [](double x) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::scientific, 11).ptr;
    return std::string(text.data(), end);
  };
  return digits(v - margin) == digits(v + margin);
}

}  // namespace

WideOutputs local_level_filter_wide(const LocalLevelInputs& in, long bits, bool decides) {
  WideOutputs outputs(bits, decides);
  forward(in, bits, Logs::kDouble, decides, &outputs, nullptr);
  // Written to 12 digits, the log-likelihood keeps a tenth of its tolerance
  // for the logarithms' error, and those digits must not depend on it;
  // where they would, the logarithms are taken wide.
  const double log_likelihood = outputs.values().back();
  const double logs_error = static_cast<double>(in.x.size()) * 0x1p-50;
  if (logs_error <= 1e-13 * std::fabs(log_likelihood) && twelve_digits_within(log_likelihood, logs_error))
    return outputs;
  WideOutputs wide_logs(bits, decides);
  forward(in, bits, Logs::kWide, decides, &wide_logs, nullptr);
  return wide_logs;
}

WideOutputs local_level_smoother_wide(const LocalLevelInputs& in, long bits, bool decides) {
  Filtered filtered;
  forward(in, bits, Logs::kNone, decides, nullptr, &filtered);
  // Backward, the smoothed means written over the filtered ones:
  // m + C (next - m) with C = P / (P + q), and the variance
  // P + C^2 (V_next - (P + q)) as C (q + C V_next), a sum of positive terms
  // (C^2 (P + q) = C P): the difference cancels where V_next is far below P.
  const nuvo::Mpf q = wide_number(bits, in.q);
  nuvo::Mpf predicted(bits), C(bits), gap(bits), scratch(bits), V(filtered.variances.back());
  std::vector<long double> errors = std::move(filtered.mean_errors);
  SmootherBoundOf<WideRounding> bound(errors.back(), filtered.variance_error, WideRounding(bits));
  for (std::size_t t = filtered.means.size() - 1; t-- > 0;) {
    mpfr_srcptr P = filtered.variances[t].get();
    mpfr_add(predicted.get(), P, q.get(), MPFR_RNDN);
    // With q = 0 and p0 = 0 nothing was uncertain: the filtered values stand.
    if (mpfr_zero_p(predicted.get())) {
      mpfr_set_zero(C.get(), 1);
    } else {
      mpfr_div(C.get(), P, predicted.get(), MPFR_RNDN);
    }
    mpfr_srcptr next = filtered.means[t + 1].get();
    mpfr_ptr mean = filtered.means[t].get();
    mpfr_sub(gap.get(), next, mean, MPFR_RNDN);
    const bool complement = corrected(mean, C.get(), gap.get(), q.get(), predicted.get(), next, scratch.get());
    mpfr_fma(V.get(), C.get(), V.get(), q.get(), MPFR_RNDN);
    mpfr_mul(V.get(), V.get(), C.get(), MPFR_RNDN);
    if (!decides) continue;
    const long double gain = as_long_double(C.get());
    if (complement) {
      bound.step_complement(gain, as_long_double(q.get()) / as_long_double(predicted.get()), as_long_double(gap.get()),
                            as_long_double(mean), errors[t]);
    } else {
      bound.step(gain, as_long_double(gap.get()), as_long_double(mean), errors[t]);
    }
    errors[t] = bound.error();
  }
  WideOutputs outputs(bits, decides);
  for (std::size_t t = 0; t < filtered.means.size(); ++t) outputs.add(filtered.means[t].get(), errors[t]);
  outputs.add(V.get());
  return outputs;
}

std::expected<std::vector<double>, nuvo::PyError> local_level_settled(const LocalLevelInputs& in, bool smooth) {
  constexpr long kFirstBits = 128;
  // The runs count as the plain ones' steps: a filter step's sixteen and a
  // smoother step's ten.
  NUVO_CHECK(charge_steps((smooth ? 26 : 16) * in.x.size()));
  // The smoother keeps two numbers of `bits` and a bound a value, some
  // 2 (64 + bits / 8) + 16 bytes with their allocations: the work's bound
  // (bits times values at most 2^30) holds them under some 700 MB, less than
  // the plain run's 151 bytes a value at the longest series it would run.
  const auto settled = settle_wide(in.x.size(), kFirstBits, [&in, smooth](long bits, bool decides) {
    return smooth ? local_level_smoother_wide(in, bits, decides) : local_level_filter_wide(in, bits, decides);
  });
  // More measurements than the runs could take: the sentence refuses.
  if (!settled) NUVO_CHECK(check_wide_work("the measurements", in.x.size(), settled.error()));
  return *settled;
}

}  // namespace time_series
