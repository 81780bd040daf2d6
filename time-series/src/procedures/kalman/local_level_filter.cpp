#include "procedures/kalman/local_level_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "num/error_free.h"
#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/kalman/carried_gain.h"
#include "procedures/kalman/kalman_frame.h"
#include "procedures/kalman/local_level_bound.h"
#include "procedures/kalman/scalar_update.h"
#include "py/budget.h"

namespace time_series {

using namespace nuvo;

namespace {

// 2^-spread v^2 / S from the fractions of v and S, their powers of two
// apart: for tiny variances the square of v scaled by half the unit can pass
// the float range where the ratio itself does not.
double ratio_of_fractions(double v, double S, int spread) {
  int v_exponent = 0;
  int S_exponent = 0;
  const double v_fraction = std::frexp(v, &v_exponent);
  const double S_fraction = std::frexp(S, &S_exponent);
  return std::ldexp(v_fraction * v_fraction / S_fraction, 2 * v_exponent - S_exponent - spread);
}

// v^2 / S scaled by 2^-spread, S in the variances' own unit 2^spread
// (kalman_frame.h), where v^2 / S_spread is 2^-spread (v^2 / S): past the
// float range where the ratio itself is. v is scaled by half the unit's
// power first, so that neither v^2 nor the ratio leaves the float range
// before the ratio's own scale; v^2 past it where the ratio is not (v and S
// near its top) takes the fractions apart.
double innovation_ratio(double v, double S, int spread) {
  const int half = spread / 2;
  const double root = spread == 0 ? v : std::ldexp(v, -half);
  const double square = root * root;
  if (!std::isfinite(square)) return ratio_of_fractions(v, S, spread);
  return spread == 0 ? square / S : std::ldexp(square / S, 2 * half - spread);
}

// -0.5 * (log(2 pi S) + v^2 / S), the log-density of the innovation v under
// N(0, S): for a run on the series as given, the runtime's arithmetic on
// doubles (six counted steps, which the caller charges). For a run in a
// frame or a unit of the variances' own, back in the series' unit: S = f 2^k
// there is f 2^(k + shift) in the series' (shift = 2e + s for the frame's 2^e
// and the variances' 2^s), and log(2 pi S) is log(2 pi f) + (k + shift) log
// 2, which no shift cancels (the frame's n log 2^shift would cancel against
// the densities' sum where the variances lie near 1). The part that depends
// on S alone is formed once for each S: a settled run repeats its S.
class InnovationDensity {
 public:
  InnovationDensity() = default;
  InnovationDensity(double S, bool scaled, int spread, int shift) : S_(S), scaled_(scaled), spread_(spread) {
    if (!scaled) {
      log_scaled_ = std::log(2.0 * std::numbers::pi * S);
      half_log_ = 0.5 * log_scaled_;
      return;
    }
    int k = 0;
    const double f = std::frexp(S, &k);
    log_scaled_ = -0.5 * (std::log(2.0 * std::numbers::pi * f) + (k + shift) * std::numbers::ln2);
    half_log_ = -log_scaled_;
  }

  // Half of log(2 pi S) as the run takes it, in the series' unit.
  double half_log() const { return half_log_; }

  [[gnu::always_inline]] double of(double v) const {
    if (scaled_) {
      const double w = innovation_ratio(v, S_, spread_);
      const double half_ratio = std::isinf(w) && std::isfinite(v) ? ratio_of_fractions(v, S_, spread_ + 1) : 0.5 * w;
      return log_scaled_ - half_ratio;
    }
    const double w = innovation_ratio(v, S_, 0);
    // v^2 / S itself past the float range, where half of it is not.
    if (std::isinf(w) && std::isfinite(v)) return -0.5 * log_scaled_ - ratio_of_fractions(v, S_, 1);
    return -0.5 * (log_scaled_ + w);
  }

 private:
  double S_ = 0.0;
  bool scaled_ = false;
  int spread_ = 0;
  double log_scaled_ = 0.0;  // log(2 pi S), or for a scaled run all its terms but v's
  double half_log_ = 0.0;
};

// The log-likelihood of a run in doubles, summed compensated, and what its
// terms' own roundings may have moved it: each term -(log(2 pi S) + v^2 / S)
// / 2 is off by S's error (sigma relative, within the variances' bound and
// the prior's and the sum's roundings) and by its logarithm's error (2^-50
// for log(2 pi f), as kDoubleLogError's argument, and four units of |log|
// for the rest), its ratio's (the innovation's, the square's, the
// quotient's) and its sum's. The terms' magnitudes, half of |log| and of v^2
// / S, are kept in one sum, so that the bound costs two sums a step.
class LogLikelihoodSum {
 public:
  // A term and half its logarithm as the run took it.
  [[gnu::always_inline]] void add(double density, double half_log) {
    const Rounded<> added = two_sum(sum_, density);
    sum_ = added.value;
    error_ += added.error;
    magnitudes_ += std::fabs(half_log) - (density + half_log);
  }
  double value() const { return std::isfinite(sum_) ? sum_ + error_ : sum_; }
  // The distance of the sum of `terms` from the sum of the exact terms, for
  // the largest relative bound on the filtered variances among them;
  // infinite where S's error reaches a quarter, past the logarithm's linear
  // reach.
  double error(std::size_t terms, double variance_error) const {
    constexpr double u = kDoubleRounding;
    const double sigma = variance_error + 2.0 * u;
    if (!(sigma < 0.25)) return kInfinity;
    // 1 / (1 - sigma) <= 2 for the logarithm's and the ratio's moves.
    const double moved = 2.0 * sigma;
    const double n = static_cast<double>(terms);
    // The compensated sum's own: its last rounding, and its errors' sum, each
    // under u of the largest partial sum, itself under the magnitudes' sum.
    const double summed = u * std::fabs(value()) + n * n * u * u * magnitudes_;
    return rounded_up(0.5 * n * (0x1p-50 + moved) + (moved + 6.0 * u) * magnitudes_ + summed, 8);
  }

 private:
  double sum_ = 0.0, error_ = 0.0, magnitudes_ = 0.0;
};

// The variances, whose ratios alone the gains and means depend on, in a
// unit of their own where they lie too far apart for the float range.
struct SpreadVariances {
  SeriesFrame spread;
  double q, r, p0;
};
SpreadVariances spread_variances(const KalmanInFrame& framed) {
  const SeriesFrame spread = variance_spread_frame(
      std::array{framed.inputs[0].as_float(), framed.inputs[1].as_float(), framed.inputs[3].as_float()}, 0);
  return {spread, unit_into(framed.inputs[0].as_float(), spread), unit_into(framed.inputs[1].as_float(), spread),
          unit_into(framed.inputs[3].as_float(), spread)};
}

// Whether the doubles lose the variances in their unit: one below the
// normal range keeps only some digits; an S over n steps past the float
// range refuses. Where p0 + n q + r stays within range no S can pass it
// (each p is at most the last plus q); elsewhere the recursion tells.
bool doubles_lose_variances(const SpreadVariances& v, std::size_t n) {
  if (std::ranges::any_of(std::array{v.q, v.r, v.p0},
                          [](double x) { return x != 0.0 && std::fabs(x) < std::numeric_limits<double>::min(); }))
    return true;
  if (std::isfinite((v.p0 + static_cast<double>(n) * v.q + v.r) * (1.0 + 0x1p-40))) return false;
  double p = v.p0;
  for (std::size_t t = 0; t < n; ++t) {
    const double prior = p + v.q;
    const double S = prior + v.r;
    if (!std::isfinite(S)) return true;
    p = filtered_variance(prior / S, prior, v.r);
  }
  return false;
}

// The variances a run takes, a step a measurement until they settle (S
// stays in the float range: doubles_lose_variances); a carried run's carried
// gain, its error against the plain one and the carried variance too.
template <bool carried>
struct SettlingVariances {
  double p;
  CompensatedPair carried_p;
  double S = 0.0, K = 0.0, gain_error = 0.0;
  InnovationDensity density;
  CarriedGain carried_K{};
  bool settled = false;

  explicit SettlingVariances(double p0) : p(p0), carried_p(p0) {}

  [[gnu::always_inline]] void step(double q, double r, bool scaled, int spread, int shift) {
    if (settled) return;
    const double prior = p + q;
    S = prior + r;
    K = prior / S;
    density = InnovationDensity(S, scaled, spread, shift);
    // The plain run's variance as written; a carried run's plain gains, which
    // it corrects by their errors, from K r near a gain of one.
    const double after = carried ? filtered_variance(K, prior, r) : (1.0 - K) * prior;
    CompensatedPair carried_after = carried_p;
    if constexpr (carried) {
      carried_after = carried_variance_step(carried_p, q, r, carried_K);
      gain_error = about(K, carried_K.gain).error;
    }
    // A step that left the variances where it found them, bit for bit: every
    // later step repeats it.
    settled = same_bits(after, p) && same_bits(carried_after.value(), carried_p.value()) &&
              same_bits(carried_after.error(), carried_p.error());
    carried_p = carried_after;
    p = after;
  }
};

// The steps a plain run takes between checks of its bound.
constexpr std::size_t kBoundBlock = 16384;

// A carried step's bound, then the mean's slack folded in: whether the
// bound trusts the mean on its own value.
[[gnu::always_inline]] inline bool carried_step_held(CarriedFilterBound& bound, const SettlingVariances<true>& variance,
                                                     RestState& mean, const RestState& z, const RestState& v,
                                                     double innovation, double before, double nearest,
                                                     double level_in_frame) {
  bound.step(variance.S, variance.K, variance.gain_error, variance.carried_K.gain.value, variance.carried_K.kept,
             z.value(), innovation, before, nearest,
             std::isfinite(v.value()) && cancels_near_one(variance.K, v.value(), z.value()),
             kDoubleRounding * mean.slack);
  mean = mean.next_step();
  return trusted_on_own_value(nearest + level_in_frame, bound.mean_error());
}

// What a step leaves: its gain, mean, a carried run's rests and the
// variance where every one is kept.
template <bool carried>
[[gnu::always_inline]] inline void keep_step(LocalLevelRun& run, std::vector<double>& variances,
                                             const SettlingVariances<carried>& variance, const CarriedState& mean,
                                             bool every_variance, bool for_smoother) {
  run.gain = variance.K;
  run.means.push_back(mean.value());
  if constexpr (carried) {
    run.errors.push_back(mean.error());
    if (for_smoother) run.variance_errors.push_back(variance.carried_p.rest_to(variance.p));
  }
  if (every_variance) variances.push_back(variance.p);
}

// A held block's means (from `begin`) back on the series' level; the
// block's buffers emptied for the next.
template <bool carried>
void block_back_on_level(LocalLevelRun& run, std::vector<double>& variances, std::size_t begin,
                         const SeriesFrame frame) {
  variances.clear();
  for (std::size_t t = begin; t < run.means.size(); ++t)
    run.means[t] = carried ? carried_pair(run.means[t], run.errors[t - begin]).on_level_back(frame)
                           : moved_back(run.means[t], frame, kOnLevel);
  run.errors.clear();
}

// A carried filter's last variance and gain: the plain ones where their gap
// to the carried ones trusts them; false where not. Inline: out of line, the
// variances stay in memory through the steps (2 M instructions more).
[[gnu::always_inline]] inline bool last_variance_and_gain_held(SettlingVariances<true>& variance,
                                                               const CarriedFilterBound& bound, LocalLevelRun& run) {
  const std::optional<double> last = held_by_pair(variance.p, variance.carried_p, bound.last_variance_error());
  const FactorPair gain = variance.carried_K.gain;
  const std::optional<double> last_gain =
      held_by_pair(variance.K, CompensatedPair(gain.value, gain.error), bound.gain_error());
  if (!last || !last_gain) return false;
  variance.p = *last;
  run.gain = *last_gain;
  return true;
}

// The steps of one run from `mean`, carried or plain, over the
// measurements in the frame, bounded as it goes (local_level_bound.h), a
// plain one a block at a time after it. A carried run follows the plain
// chain of doubles with each operation's exact error gathered beside it as
// a rest (RestState), off the chain; its innovations, means and bound take
// the double nearest the two.
template <bool carried, class Measurements>
std::expected<std::optional<LocalLevelRun>, PyError> filter_steps(const KalmanInFrame& framed,
                                                                  Measurements measurements, CarriedState start,
                                                                  bool for_smoother) {
  using State = std::conditional_t<carried, RestState, CarriedState>;
  State mean{CarriedState(start)};
  CarriedState nearest_mean = mean.carried();
  const auto [spread, q, r, p0] = spread_variances(framed);
  const SeriesFrame frame = framed.frame;
  const double level_in_frame = unit_into(frame.level, frame);
  LocalLevelRun run{{}, {}, {}, {}, 0.0, 0.0, q, r, p0, frame, spread, {}, 0.0, carried};
  const bool every_variance = !carried || for_smoother;
  std::vector<double> variances;
  // The buffers: the smoother's hold every step; a filter's hold a block,
  // reused, since fresh memory's first touch costs more than the steps.
  // Inline here: as a function, the carried steps cost 1 M more instructions.
  const std::size_t kept = for_smoother ? measurements.size() : std::min(measurements.size(), kBoundBlock);
  if (every_variance) variances.reserve(kept);
  if (carried) run.errors.reserve(kept);
  if (carried && for_smoother) run.variance_errors.reserve(measurements.size());
  run.means.reserve(measurements.size());
  if (for_smoother) run.mean_errors.reserve(measurements.size());
  // A carried run carries its variances too: its gains follow the exact
  // recursion's to about twice the digits.
  SettlingVariances<carried> variance(p0);
  PlainRunBound bound(mean.value(), p0, q, r, level_in_frame, for_smoother ? &run.mean_errors : nullptr);
  CarriedFilterBound carried_bound(r);
  const bool scaled = frame.exponent != 0 || spread.exponent != 0;
  const int shift = 2 * frame.exponent + spread.exponent;
  LogLikelihoodSum log_likelihood;
  // Whether the bound holds the run so far: every mean, and the
  // log-likelihood within a tenth of the tolerance (its bound taken in the
  // variances' unit where larger: stricter than needed) and, for the whole
  // filter, with its 12 digits decided.
  const auto held = [&](bool whole) {
    if (!carried && !bound.extend(measurements, run.means, variances)) return false;
    const double ll = log_likelihood.value();
    const double in_unit = 0.5 * (carried ? carried_bound.log_likelihood_error() : bound.log_likelihood_error());
    const double moved = std::max(in_unit, std::ldexp(in_unit, -spread.exponent));
    if (!(moved <= 0.1 * kTrustedError * std::fabs(ll))) return false;
    if (for_smoother || !whole || !std::isfinite(ll)) return true;
    const double variance_error = carried ? carried_bound.variance_error() : bound.variance_error();
    return round12_decided(ll, moved + log_likelihood.error(run.means.size(), variance_error));
  };
  // A long run is bounded a block at a time and given up at the first block
  // the bound does not hold; the last check is the whole run's.
  for (std::size_t begin = 0; begin < measurements.size(); begin += kBoundBlock) {
    const std::size_t end = std::min(measurements.size(), begin + kBoundBlock);
    for (std::size_t t = begin; t < end; ++t) {
      const State z(measurements[t], false);
      // The random walk predicts the same mean; only the variance grows.
      variance.step(q, r, scaled, spread.exponent, shift);
      const State v = z.minus(mean);
      const double innovation = v.carried().value();
      // The runtime's counted steps: the prediction, S and the gain (three);
      // the innovation, its log-density (six) and the sum's; then the update's.
      NUVO_CHECK(charge_steps(11 + correction_steps(variance.K, v.value(), z.value())));
      log_likelihood.add(variance.density.of(innovation), variance.density.half_log());
      const double before = nearest_mean.value();
      mean = posterior_mean<State, !carried>(mean, z, v, {variance.K, variance.gain_error}, r, variance.S);
      nearest_mean = mean.carried();
      if constexpr (carried) {
        if (!carried_step_held(carried_bound, variance, mean, z, v, innovation, before, nearest_mean.value(),
                               level_in_frame))
          return std::nullopt;
        if (for_smoother) run.mean_errors.push_back(carried_bound.mean_error());
      }
      keep_step(run, variances, variance, nearest_mean, every_variance, for_smoother);
    }
    if (!carried && !held(end == measurements.size())) return std::nullopt;
    if (!for_smoother) block_back_on_level<carried>(run, variances, begin, frame);
  }
  if (carried && !held(true)) return std::nullopt;
  // The plain variances' bound: the filter answers the last variance; the
  // smoother's first variance weighs them all.
  if (!carried && (for_smoother ? bound.variance_error() : bound.last_variance_error()) > kTrustedError)
    return std::nullopt;
  run.log_likelihood = log_likelihood.value();
  if constexpr (carried) {
    if (!for_smoother && !last_variance_and_gain_held(variance, carried_bound, run)) return std::nullopt;
  }
  if (!for_smoother) variances.assign(1, variance.p);
  run.variances = std::move(variances);
  run.variance_error = carried ? carried_bound.variance_error() : bound.variance_error();
  return run;
}

}  // namespace

std::expected<LocalLevelFiltered, PyError> local_level_filter(const PyValue& x, const PyValue& q, const PyValue& r,
                                                              const PyValue& m0, const PyValue& p0, bool for_smoother,
                                                              bool carried_first) {
  const PyValue name = make_str(kMeasurements);
  NUVO_TRY(series, check_finite_floats(x, name));
  NUVO_CHECK(check_min_length(series, make_int(1), name));
  NUVO_TRY(process, check_finite(q, make_str("the process variance")));
  NUVO_TRY(noise, check_positive(r, make_str("the measurement variance")));
  NUVO_TRY(m, check_finite(m0, make_str("the initial estimate")));
  NUVO_TRY(p, check_finite(p0, make_str("the initial variance")));
  NUVO_CHECK(check_variances_not_negative(process, p));

  // The run takes place in the series' frame; the outputs put it back.
  const KalmanInFrame framed = kalman_in_frame(series, {{process, 2}, {noise, 2}, {m, kOnLevel}, {p, 2}});
  const SpreadVariances variances = spread_variances(framed);
  LocalLevelFiltered outcome{
      series, {float_view(series), process.as_float(), noise.as_float(), m.as_float(), p.as_float()}, std::nullopt};
  // No frame holds every variance, or every value, in the normal range.
  if (doubles_lose_variances(variances, float_view(series).size()) ||
      !keeps_every_value(float_view(series), framed.frame))
    return outcome;
  // A level known from the start (p0 and q both 0) keeps every gain at
  // exactly 0: the plain run holds every mean at m0, unrounded, whatever
  // the start.
  const bool known_level = process.as_float() == 0.0 && p.as_float() == 0.0;
  // A start off the series (kOffSeries): the run carries its means from
  // the outset, which keeps the series' digits that the plain means between
  // the start and the series may lose.
  const bool off_series = starts_off_series(framed.largest_measured(), {framed.inputs[2].as_float()});
  // Both runs take the series off its level (without_level), scaled by a
  // power of two alone: the plain run's operations are then the
  // recursion's as written, and a carried one's means between a start and
  // the series keep their digits.
  const KalmanInFrame carrying = without_level(framed, {{process, 2}, {noise, 2}, {m, kOnLevel}, {p, 2}});
  const bool plain_first = !carried_first && (known_level || !off_series);
  // The plain run, then where its bound does not hold an output on its own
  // value the run carrying the means, then where neither does the
  // multiprecision run. A rung that gives up leaves its steps uncounted: a
  // request is charged the steps of the run that answers it.
  const std::uint64_t counted = budget_counter();
  for (const bool carry : {false, true}) {
    if (!carry && !plain_first) continue;
    work_budget.counter = counted;
    const CarriedState mean = CarriedState::on_level_into(m.as_float(), carrying.frame, carry);
    // Either run gives up (none) where its bound does not hold a mean, or the
    // log-likelihood, within the tolerance. A start whose shift into the
    // frame rounds carries from the outset.
    NUVO_TRY(run, carrying.over_measurements([&](auto measurements) {
      if (!carry && mean.error() == 0.0) return filter_steps<false>(carrying, measurements, mean, for_smoother);
      return with_fastest_products([&] { return filter_steps<true>(carrying, measurements, mean, for_smoother); });
    }));
    outcome.run = std::move(run);
    if (outcome.run) return outcome;
  }
  return outcome;
}

namespace {

// The refusal of an output past the float range.
std::string too_large() { return too_large_to_compute("the measurements, the initial estimate and the variances"); }

// Whether the log-likelihood passes the float range whatever a run finds:
// its first term alone, -v^2 / 2S (v = z - m0, S = p0 + q + r), lies twice
// past it beyond all the others could bring back (each at most
// -log(2 pi r) / 2, as S >= r). No other output can pass the range (the
// means lie between m0 and the measurements, the variance within r, the
// gain within 1): such a request is refused before any run.
bool log_likelihood_past_range(const LocalLevelInputs& in) {
  const long double v = static_cast<long double>(in.x[0]) - in.m0;
  const long double S = static_cast<long double>(in.p0) + in.q + in.r;
  const long double back = static_cast<long double>(in.x.size()) *
                           std::max(0.0L, -0.5L * std::log(2 * std::numbers::pi_v<long double> * in.r));
  return v * v / (2 * S) - back > 0x1p1025L;
}

// The filter's outputs from its estimates, last variance and gain, and its
// log-likelihood not yet rounded.
PyResult filter_outputs(std::vector<double> estimates, PyValue variance, double gain, double log_likelihood) {
  NUVO_TRY(rounded, round12(make_float(log_likelihood)));
  const double estimate = estimates.back();
  return in_double_range(outputs({{"estimate", make_float(estimate)},
                                  {"variance", std::move(variance)},
                                  {"gain", make_float(gain)},
                                  {"estimates", make_float_list(std::move(estimates))},
                                  {"log_likelihood", std::move(rounded)}}),
                         too_large());
}

}  // namespace

std::expected<Route, PyError> local_level_filter_route(const PyValue& x, const PyValue& q, const PyValue& r,
                                                       const PyValue& m0, const PyValue& p0) {
  NUVO_TRY(outcome, local_level_filter(x, q, r, m0, p0));
  if (!outcome.run) return Route::kWide;
  return outcome.run->carried ? Route::kPair : Route::kPlain;
}

PyResult kalman_filter_local_level(PyValue x, PyValue q, PyValue r, PyValue m0, PyValue p0) {
  NUVO_TRY(outcome, local_level_filter(x, q, r, m0, p0));
  if (!outcome.run) {
    if (log_likelihood_past_range(outcome.inputs)) return refuse(too_large());
    NUVO_TRY(settled, local_level_settled(outcome.inputs, false));
    const std::size_t n = settled.size() - 3;
    return filter_outputs(std::vector<double>(settled.begin(), settled.begin() + n), make_float(settled[n]),
                          settled[n + 1], settled[n + 2]);
  }
  LocalLevelRun& run = *outcome.run;
  return filter_outputs(std::move(run.means), variance_back(make_float(run.variances.back()), run.frame, run.spread),
                        run.gain, run.log_likelihood);
}

}  // namespace time_series
