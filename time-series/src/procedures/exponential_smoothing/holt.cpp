#include "procedures/exponential_smoothing/holt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/exponential_smoothing/pair_squares.h"
#include "procedures/exponential_smoothing/residual_squares.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/exponential_smoothing/run_values.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/float_arith.h"
#include "procedures/series_frame.h"
#include "procedures/wide_real.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

std::expected<HoltInputs, PyError> holt_inputs(const PyValue& x, const PyValue& alpha, const PyValue& beta,
                                               const PyValue& l0, const PyValue& b0, const PyValue& h) {
  NUVO_TRY(series, check_finite_floats(x, make_str("the series")));
  NUVO_CHECK(check_min_length(series, make_int(2), make_str("the series")));
  NUVO_TRY(a, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(b, check_unit_interval(beta, make_str("beta")));
  // Only None selects a default: an explicit 0 is a start like any other.
  NUVO_TRY(level, initial_level(series, l0));
  PyValue trend;
  if (b0.is(Kind::None)) {
    NUVO_TRY(second, py_getitem(series, make_int(1)));
    NUVO_TRY(first, py_getitem(series, make_int(0)));
    NUVO_ASSIGN(trend, py_sub(second, first));
  } else {
    NUVO_ASSIGN(trend, check_finite(b0, make_str("the initial trend")));
  }
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  return HoltInputs{std::move(series), std::move(a),     std::move(b),
                    std::move(level),  std::move(trend), std::move(horizon)};
}

namespace {

// The frame of the values that carry the level (a series and its start, or
// a level and an observation), where the errors and the trend keep their
// digits whatever the level or the unit. Its unit stays that of the series
// where the trend would not scale into it exactly, or would pass 2^400 there
// (a start trend far beyond the series, whose squared errors could overflow).
// A unit that would lose a value is left out where the frame is used
// (frame_keeping_values).
SeriesFrame trend_frame(const FrameCarriers& carriers, double trend) {
  const std::array<Companion, 1> start_trend{{{trend, 1}}};
  return frame_taking_in_range(carriers, start_trend);
}

// The step's factors, (1 - alpha) and (1 - beta) * phi rounded once each as
// the plain step takes them. For alpha > 1/2, as wherever the wider step
// takes the complement, 1 - alpha is exact.
struct HoltFactors {
  double alpha, beta, phi, keep, trend_keep;

  HoltFactors(double alpha_, double beta_, double phi_)
      : alpha(alpha_), beta(beta_), phi(phi_), keep(1.0 - alpha_), trend_keep((1.0 - beta_) * phi_) {}
};

// The plain step, in doubles: L = alpha * y + (1 - alpha) * f and
// trend = beta * (L - level) + ((1 - beta) * phi) * trend, in the order the
// last bits depend on; each intermediate kept for the bounds.
struct PlainHoltStep {
  double damped, f, e, new_part, old_part, L, rise, trend_part, kept_trend, trend;
};

PlainHoltStep plain_holt_step(const HoltFactors& k, double level, double trend, double y) {
  PlainHoltStep s{};
  s.damped = k.phi * trend;
  s.f = level + s.damped;
  s.e = y - s.f;
  s.new_part = k.alpha * y;
  s.old_part = k.keep * s.f;
  s.L = s.new_part + s.old_part;
  s.rise = s.L - level;
  s.trend_part = k.beta * s.rise;
  s.kept_trend = k.trend_keep * trend;
  s.trend = s.trend_part + s.kept_trend;
  return s;
}

// The step on a number that carries more than a double (a pair run's
// RestPair, the multiprecision float) from the level's increment: with e =
// y - f the exact step gives L = f + alpha e and trend = phi trend + beta
// alpha e, so the trend never takes the difference of two rounded levels.
template <class Number>
struct IncrementStep {
  Number damped, f, e, increment, level, trend_increment, trend;
};

template <class Number>
IncrementStep<Number> increment_step(const HoltFactors& k, const Number& level, const Number& trend,
                                     const Number& observed) {
  // Undamped, the trend is its own damped part: no product to round.
  Number damped = k.phi == 1.0 ? trend : trend.times(k.phi);
  Number f = level.plus(damped);
  Number e = observed.minus(f);
  Number increment = e.times(k.alpha);
  Number new_level = f.plus(increment);
  Number trend_increment = increment.times(k.beta);
  Number new_trend = damped.plus(trend_increment);
  return {std::move(damped),          std::move(f),        std::move(e), std::move(increment), std::move(new_level),
          std::move(trend_increment), std::move(new_trend)};
}

// phi + phi^2 + ... + phi^h in the number type of `phi` (a compensated pair,
// a wide real), holding phi exactly.
template <class Number>
Number damping_powers(const Number& phi, std::int64_t h) {
  Number power = phi;
  Number sum = phi;
  for (std::int64_t i = 2; i <= h; ++i) {
    power = power.times(phi.value());
    sum = sum.plus(power);
  }
  return sum;
}

// The four outputs of one run in the series' own unit, with their bounds:
// forecast, level, trend, sse.
struct HoltRun {
  std::array<BoundedOutput, 4> outputs;
  Route route = Route::kPlain;
  bool sse_past_range = false;  // squares_past_range: no run brings it back
  LadderStop stopped = LadderStop::kPrecision;  // run_ladder's
};

// The sum of squares of a run that has none to give (a single update).
constexpr BoundedOutput kNoSquares{0.0, 0.0, 2};

// The series, its start and the parameters as the recursion runs them.
struct HoltRecursion : HoltFactors {
  SeriesInFrame values;             // in the frame
  double start_level, start_trend;  // in the frame
  double damping_sum;               // phi + ... + phi^h, each power rounded, summed exactly
  std::int64_t horizon;
  SeriesFrame frame;
  int squares_exponent;  // the unit the residuals are squared in (ResidualSquares)
  double scale;          // the series' largest magnitude, in its own unit
};

// A plain state is checked every kCheckpoint values, and given up where its
// bound lies kGivenUpBits past trusting it even on the data's scale: where
// it would have recovered by the end, the pair's answer is only closer.
constexpr std::size_t kCheckpoint = 1024;
constexpr double kGivenUpBits = 3.0;

// Past this residual, in the unit it is squared in, its square may overflow.
constexpr double kSquareMayOverflow = 0x1p511;

// The plain recursion in doubles beside its error bound, a value at a time.
class PlainHoltRun {
 public:
  explicit PlainHoltRun(const HoltRecursion& in) : in_(in), factors_(in) {}

  // The run over the values, each residual squared and summed in order as
  // it goes, and its outputs with their bounds; none where a checkpoint gives
  // the state up. Out of line: its loop keeps its own registers.
  [[gnu::noinline]] std::expected<std::optional<HoltRun>, PyError> run() const;

 private:
  // What a step changes.
  struct Progress {
    double level, trend;
    double largest_error;  // of a residual
    SquaresBound squares_bound;
    HoltBound<> bound;
  };

  HoltRun finish(const Progress& now, const ResidualSquares& squares) const {
    const double D = in_.damping_sum;
    const double ahead = D * now.trend;
    const double forecast = now.level + ahead;
    // D's powers round, each within 0.54 of a unit in the last place.
    const double forecast_error = now.bound.level_error() + D * now.bound.trend_error() +
                                  kDoubleRounding * (3.0 * std::fabs(ahead) + std::fabs(forecast)) + kSubnormalSpacing;
    const double sse = squares.sum();
    const double sse_error = now.squares_bound.error(sse, in_.values.size()) +
                             sequential_sum_error(sse, in_.values.size()) + squares.unit_rounding();
    return {
        {level_output(forecast, forecast_error, in_.frame), level_output(now.level, now.bound.level_error(), in_.frame),
         power_output(now.trend, now.bound.trend_error(), in_.frame, 1),
         power_output(sse, sse_error, in_.frame, 2, 0, kTrustedSumError)},
        Route::kPlain,
        squares_past_range(squares, now.squares_bound, in_.values.size(), in_.frame)};
  }

  const HoltRecursion& in_;
  HoltFactors factors_;  // held apart from the recursion's other values

  // Whether a checkpoint gives the state up: its bound lies kGivenUpBits
  // past trusting it on the data's scale, no residual's square may overflow
  // and none has passed the float range (where one may or has, the run goes
  // on to the refusal the recursion meets). Out of line, so that the run's
  // loop keeps its registers.
  [[gnu::noinline]] bool given_up(const Progress& now) const {
    const std::array<BoundedOutput, 2> state{{level_output(now.level, now.bound.level_error(), in_.frame),
                                              power_output(now.trend, now.bound.trend_error(), in_.frame, 1)}};
    return now.largest_error < std::ldexp(kSquareMayOverflow, in_.squares_exponent) &&
           !largest_square_past_range(now.squares_bound, in_.frame) &&
           data_scale_lacking(state, in_.scale) > kGivenUpBits;
  }

  double advance(Progress& now, double y) const {
    const PlainHoltStep s = plain_holt_step(factors_, now.level, now.trend, y);
    now.largest_error = std::max(now.largest_error, std::fabs(s.e));
    const double f_rounding = kDoubleRounding * (std::fabs(s.damped) + std::fabs(s.f)) + kSubnormalSpacing;
    now.squares_bound.add(s.e, now.bound.level_error() + in_.phi * now.bound.trend_error() + f_rounding);
    now.trend = s.trend;
    now.level = s.L;
    // The level's: f's roughly kept, the two products (1 - alpha's rounding
    // with the second) and the sum. The trend's: beta times the level's,
    // then its own four roundings (two in (1 - beta) phi).
    const double level_local =
        f_rounding + kDoubleRounding * (std::fabs(s.new_part) + 2.0 * std::fabs(s.old_part) + std::fabs(s.L)) +
        2.0 * kSubnormalSpacing;
    const double trend_local = in_.beta * level_local +
                               kDoubleRounding * (in_.beta * std::fabs(s.rise) + std::fabs(s.trend_part) +
                                                  3.0 * std::fabs(s.kept_trend) + std::fabs(s.trend)) +
                               2.0 * kSubnormalSpacing;
    now.bound.step(level_local, trend_local);
    return s.e;
  }
};

std::expected<std::optional<HoltRun>, PyError> PlainHoltRun::run() const {
  bool on = true;
  Progress now{in_.start_level, in_.start_trend, 0.0, {}, HoltBound(in_.alpha, in_.beta, in_.phi)};
  ResidualSquares squares(in_.squares_exponent);
  std::size_t t = 0;
  const bool finite = squares.run(
      in_.values,
      [&](double y) {
        if (on && ++t % kCheckpoint == 0) on = !given_up(now);
        return on ? advance(now, y) : 0.0;
      },
      [&] { return !on; });
  // A residual's square that overflowed is refused after the counted steps
  // before it.
  if (!finite) return fail_after(14 * squares.count() + 3, overflow_error());
  if (!on) return std::nullopt;
  return finish(now, squares);
}

// One plain step from given values (plain_holt_step, phi 1): L = alpha y +
// (1 - alpha) (l + b), T = beta (L - l) + (1 - beta) b, forecast L + h T,
// beside the bounds of their roundings, tighter than a series run's: f's
// rounding reaches the level only through 1 - alpha, and (1 - beta) rounds
// once. Its sum of squares is no output.
HoltRun plain_update(const HoltRecursion& in) {
  const PlainHoltStep s = plain_holt_step(in, in.start_level, in.start_trend, in.values[0]);
  const double L = s.L;
  const double T = s.trend;
  const double ahead = static_cast<double>(in.horizon) * T;
  const double forecast = L + ahead;
  const double level_error = kDoubleRounding * ((1.0 - in.alpha) * std::fabs(s.f) + std::fabs(s.new_part) +
                                                2.0 * std::fabs(s.old_part) + std::fabs(L)) +
                             2.0 * kSubnormalSpacing;
  const double trend_error = in.beta * level_error +
                             kDoubleRounding * (in.beta * std::fabs(s.rise) + std::fabs(s.trend_part) +
                                                2.0 * std::fabs(s.kept_trend) + std::fabs(T)) +
                             2.0 * kSubnormalSpacing;
  const double forecast_error = level_error + static_cast<double>(in.horizon) * trend_error +
                                kDoubleRounding * (std::fabs(ahead) + std::fabs(forecast));
  return {{level_output(forecast, forecast_error, in.frame), level_output(L, level_error, in.frame),
           power_output(T, trend_error, in.frame, 1), kNoSquares},
          Route::kPlain};
}

// A wide run's residuals squared and summed at its own precision (below the
// doubles' range a double square keeps nothing of them), beside the bound
// their own errors bring.
class WideSquares {
 public:
  explicit WideSquares(long bits) : sum_(0.0, bits) {}

  void add(const WideReal& e, long double error) {
    sum_ = sum_.plus(e.times(e));
    bound_.add(e.value(), bound_as_double(error));
  }

  // The exact squares' sum lies within the residuals' part of the bound (its
  // own roundings are far below the doubles), and its double within one
  // rounding more.
  BoundedOutput output(SeriesFrame frame, int exponent) const {
    BoundedOutput sse = power_output(sum_, bound_.residuals_error(), frame, 2, exponent);
    sse.error += kDoubleRounding * std::fabs(sse.value);
    return sse;
  }

 private:
  WideReal sum_;
  SquaresBound bound_;
};

// Holt's recursion from the level's increment (increment_step) beside the
// bound of its error (HoltBound), on a number that carries more than a
// double: the pair (RestPair, as fast as the plain run; its squares
// PairSquares) or the multiprecision float at `bits` (WideReal, its squares
// WideSquares), whose bound is formed at kBoundBits and scaled by
// 2^bound_exponent (rounding_bound.h), in long double: its magnitudes (l + b,
// or alpha (y - f), of values near 2^1024) may pass the doubles' range where
// the outputs do not, and one below it keeps its digits.
template <class Number, class Squares>
class IncrementHoltRun {
  static constexpr bool kWide = std::is_same_v<Number, WideReal>;
  using Bound = std::conditional_t<kWide, long double, double>;

 public:
  IncrementHoltRun(const HoltRecursion& in, long bits, Squares squares)
      : in_(in),
        factors_(in),
        bits_(bits),
        level_(number(in.start_level)),
        trend_(number(in.start_trend)),
        bound_(in.alpha, in.beta, in.phi),
        squares_(std::move(squares)) {}

  // The run over the values, and its outputs.
  HoltRun run() {
    for (const double y : in_.values) {
      IncrementStep<Number> s = increment_step(factors_, level_, trend_, number(y));
      const LocalErrors local = local_errors(s, y);
      squares_.add(s.e, bound_.level_error() + in_.phi * bound_.trend_error() + local.residual);
      bound_.step(local.level, local.trend);
      level_ = std::move(s.level);
      trend_ = std::move(s.trend);
    }
    return outputs();
  }

 private:
  Number number(double v) const {
    if constexpr (kWide)
      return WideReal(v, bits_);
    else
      return Number{v};
  }

  // A step's local errors in the bounds: the new level's, the new trend's
  // and the residual's, from the state before it.
  struct LocalErrors {
    Bound level, trend, residual;
  };
  [[gnu::always_inline]] LocalErrors local_errors(const IncrementStep<Number>& s, double y) const {
    if constexpr (kWide) {
      const long double rounding = wide_rounding(kBoundBits);
      const auto size_of = [](const WideReal& v) { return std::fabs(as_long_double(v)); };
      // The magnitudes the step rounds at: the old state's with the value,
      // the increments (a product and a sum each) and the new state.
      const long double damped = size_of(s.damped);
      const long double size = size_of(level_) + damped + size_of(s.f) + std::fabs(y);
      const long double level_local = 2.0L * rounding * (size + 2.0L * size_of(s.increment) + size_of(s.level));
      // The trend holds beta times the level's, then its own.
      const long double trend_local =
          in_.beta * level_local + 2.0L * rounding * (damped + 2.0L * size_of(s.trend_increment) + size_of(s.trend));
      return {level_local, trend_local, 2.0L * rounding * size};
    } else {
      // The rests' thirteen roundings, each within 2^-53 of its result, and
      // each result within the rests kept (twice) and 2^-53 of the doubles'
      // sizes (increments within the residual's): with room for the bound's
      // own roundings. Each enters the new level and trend at most once (its
      // factors are alpha, beta and their products), and a product's error
      // below the normal range may be inexact.
      const double local =
          0x1p-101 * (std::fabs(s.level.value) + std::fabs(s.trend.value) + 3.0 * std::fabs(s.e.value) +
                      2.0 * (std::fabs(s.f.value) + std::fabs(s.damped.value))) +
          0x1p-47 * (std::fabs(level_.rest) + std::fabs(trend_.rest)) + 8.0 * kCarriedUnderflow;
      return {local, local, local};
    }
  }

  HoltRun outputs() const {
    const Bound level_error = bound_.level_error();
    const Bound trend_error = bound_.trend_error();
    if constexpr (kWide) {
      const long double rounding = wide_rounding(kBoundBits);
      // The damping sum's 2h operations each round at the run's precision.
      const long double damping_error = rounding * static_cast<double>(2 * in_.horizon) * in_.damping_sum;
      const WideReal ahead = trend_.times(damping_powers(WideReal(in_.phi, bits_), in_.horizon));
      const WideReal forecast = level_.plus(ahead);
      const long double forecast_error =
          level_error + in_.damping_sum * trend_error + std::fabs(as_long_double(trend_)) * damping_error +
          2.0L * rounding * (std::fabs(as_long_double(ahead)) + std::fabs(as_long_double(level_)));
      const int exponent = bound_exponent(bits_);
      return {{level_output(forecast, bound_as_double(forecast_error), in_.frame, exponent),
               level_output(level_, bound_as_double(level_error), in_.frame, exponent),
               power_output(trend_, bound_as_double(trend_error), in_.frame, 1, exponent),
               squares_.output(in_.frame, exponent)},
              Route::kWide};
    } else {
      using Pair = CompensatedPair;
      // The forecast level + D trend, with D = phi + ... + phi^h a
      // compensated pair within D_error of the exact sum: each of its 2h
      // operations within 2^-100 of the sum's terms.
      const Pair D = damping_powers(Pair(in_.phi), in_.horizon);
      const double D_error =
          2.0 * static_cast<double>(in_.horizon) * (kCarriedRounding * std::fabs(D.value()) + kCarriedUnderflow);
      const nuvo::Rounded ahead = fma_two_product(D.value(), trend_.value);
      const nuvo::Rounded forecast = nuvo::two_sum(level_.value, ahead.value);
      const double rest_ahead = D.value() * trend_.rest;
      const double D_rest_ahead = D.error() * trend_.value;
      const double forecast_rest = forecast.error + (ahead.error + (level_.rest + (rest_ahead + D_rest_ahead)));
      // The bounds carried through (D's rest's share of the trend's within
      // 2^-53 of D's), the exact D's distance from the pair, and the rest's
      // five roundings with room, which hold D's rest times the trend's rest.
      const double forecast_error =
          level_error + std::fabs(D.value()) * trend_error * (1.0 + 0x1p-50) +
          D_error * (std::fabs(trend_.value) + std::fabs(trend_.rest) + trend_error) +
          0x1p-50 * (std::fabs(forecast.error) + std::fabs(ahead.error) + std::fabs(level_.rest) +
                     std::fabs(rest_ahead) + std::fabs(D_rest_ahead)) +
          4.0 * kCarriedUnderflow;
      const Pair trend = as_pair(trend_.value, trend_.rest);
      return {{level_output(as_pair(forecast.value, forecast_rest), forecast_error, in_.frame),
               level_output(as_pair(level_.value, level_.rest), level_error, in_.frame),
               power_output(trend, trend_error + kDoubleRounding * std::fabs(trend.value()), in_.frame, 1),
               squares_.output(in_.values.size(), in_.frame)},
              Route::kPair};
    }
  }

  const HoltRecursion& in_;
  HoltFactors factors_;  // held apart from the recursion's other values
  long bits_;
  Number level_, trend_;
  HoltBound<Bound> bound_;
  Squares squares_;
};

// The recursion up the ladder from `plain`, each wider run's outputs put in
// place by `settle` as the plain run's are.
template <class Settle>
std::expected<HoltRun, PyError> holt_ladder(LadderRequest request, const HoltRecursion& recursion,
                                            const std::optional<HoltRun>& plain, Settle settle) {
  request.step = kHoltStep;
  return run_ladder(
      request, plain,
      [&] {
        return settle(with_fastest_products(
            [&] { return IncrementHoltRun<RestPair, PairSquares>(recursion, kPairBits, {}).run(); }));
      },
      [&](long bits) {
        return settle(IncrementHoltRun<WideReal, WideSquares>(recursion, bits, WideSquares(bits)).run());
      });
}

HoltAnswer answer_of(const HoltRun& run) {
  return {run.outputs[0].value, run.outputs[1].value, run.outputs[2].value, run.outputs[3].value, run.route};
}

// The sentence of a run's outputs left loose where its climb stopped, on the
// data's scale `scale`, the largest magnitude of `scale_of`.
void state_loose(const HoltRun& run, double scale, std::string_view scale_of) {
  state_assumption(loose_outputs_sentence(
      loose_outputs(run.outputs, {"the forecast", "the level", "the trend", "the sum of squared one-step errors"}),
      run.stopped, scale, scale_of));
}

// {forecast, level, trend, sse} of the recursion damped by phi.
PyResult holt_outputs(const HoltInputs& in, const PyValue& phi) {
  NUVO_TRY(answer, holt_answer(in, phi));
  return outputs({{"forecast", make_float(answer.forecast)},
                  {"level", make_float(answer.level)},
                  {"trend", make_float(answer.trend)},
                  {"sse", make_float(answer.sse)}});
}

}  // namespace

std::expected<HoltAnswer, PyError> holt_answer(const HoltInputs& in, const PyValue& phi) {
  // The recursion runs in the frame of the series and its start level.
  const RunValues run_in = run_values(
      in.x, in.l0.as_float(), [&](const FrameCarriers& carriers) { return trend_frame(carriers, in.b0.as_float()); });
  // D = phi + phi**2 + ... + phi**h, each power on its own, summed exactly.
  std::vector<PyValue> powers;
  for (std::int64_t i = 1; i <= in.h.as_int(); ++i) {
    NUVO_TRY(p, py_pow(phi, make_int(i)));
    powers.push_back(std::move(p));
  }
  NUVO_TRY(D, py_fsum(make_list(std::move(powers))));
  const HoltRecursion recursion{HoltFactors(in.alpha.as_float(), in.beta.as_float(), phi.as_float()),
                                run_in.values,
                                run_in.start,
                                unit_into(in.b0.as_float(), run_in.frame),
                                D.as_float(),
                                in.h.as_int(),
                                run_in.frame,
                                run_in.squares_exponent,
                                run_in.scale};
  std::optional<HoltRun> plain;
  if (!run_in.starts_off()) {
    NUVO_ASSIGN(plain, PlainHoltRun(recursion).run());
  }
  // With alpha 1 each level is the value itself: the last one is the
  // level, exactly, whatever a run's bound on it.
  const auto last_value_with_alpha_one = [&](HoltRun run) {
    if (recursion.alpha == 1.0) run.outputs[1] = BoundedOutput{run_in.series.back(), 0.0, 1};
    return run;
  };
  if (plain) plain = last_value_with_alpha_one(*plain);
  // A sum of squares past the float range is the answer, infinite, whatever
  // a wider run finds of the other outputs: refused before any climb.
  const auto climbed = [&]() -> std::expected<HoltRun, PyError> {
    if (plain && plain->sse_past_range) return *plain;
    return holt_ladder({static_cast<std::int64_t>(run_in.values.size()), "the series",
                        too_large_to_compute("the series and the initial values"), run_in.scale},
                       recursion, plain, last_value_with_alpha_one);
  };
  NUVO_TRY(run, climbed());
  // Per value 14 counted steps; the forecast two more.
  NUVO_CHECK(charge_steps(14 * run_in.values.size() + 2));
  state_loose(run, run_in.scale, "the series");
  return answer_of(run);
}

std::expected<HoltAnswer, PyError> holt_update_answer(double l, double b, double y, double alpha, double beta,
                                                      std::int64_t h) {
  // The step runs in the frame of the level and the observation, where the
  // new trend keeps its digits whatever their level or unit: the series'
  // recursion over the one observation, undamped.
  const std::array<double, 2> anchors{l, y};
  const SeriesFrame frame = frame_keeping_values(anchors, trend_frame(anchors, b)).frame;
  const std::array<double, 1> observed{y};
  const double scale = std::max(std::fabs(l), std::fabs(y));
  const HoltRecursion step{HoltFactors(alpha, beta, 1.0),
                           SeriesInFrame(observed, frame),
                           series_into(l, frame),
                           unit_into(b, frame),
                           static_cast<double>(h),
                           h,
                           frame,
                           0,
                           scale};
  // Twelve counted steps: the sum, two blends of four, the rise, the product
  // and the forecast.
  NUVO_CHECK(charge_steps(12));
  // An output the plain step takes past the float range (y - l near 2^1024)
  // may yet lie within it: the ladder climbs past it.
  NUVO_TRY(run, holt_ladder(
                    {1, "the new observation", too_large_to_compute("the level, the trend and the observation"), scale},
                    step, plain_update(step), [](HoltRun run) {
                      run.outputs[3] = kNoSquares;
                      return run;
                    }));
  state_loose(run, scale, "the level and the observation");
  return answer_of(run);
}

PyResult holt_linear_trend(PyValue x, PyValue alpha, PyValue beta, PyValue l0, PyValue b0, PyValue h) {
  NUVO_TRY(in, holt_inputs(x, alpha, beta, l0, b0, h));
  return in_double_range(holt_outputs(in, make_float(1.0)), too_large_to_compute("the series and the initial values"));
}

PyResult holt_damped_trend(PyValue x, PyValue alpha, PyValue beta, PyValue phi, PyValue l0, PyValue b0,
                           PyValue h) {
  NUVO_TRY(in, holt_inputs(x, alpha, beta, l0, b0, h));
  NUVO_TRY(damping, check_unit_interval(phi, make_str("the damping parameter phi")));
  return in_double_range(holt_outputs(in, damping), too_large_to_compute("the series and the initial values"));
}

PyResult holt_update(PyValue l, PyValue b, PyValue y, PyValue alpha, PyValue beta, PyValue h) {
  NUVO_TRY(level, check_finite(l, make_str("the previous level")));
  NUVO_TRY(trend, check_finite(b, make_str("the previous trend")));
  NUVO_TRY(obs, check_finite(y, make_str("the new observation")));
  NUVO_TRY(alpha_f, check_unit_interval(alpha, make_str("alpha")));
  NUVO_TRY(beta_f, check_unit_interval(beta, make_str("beta")));
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  NUVO_TRY(answer, holt_update_answer(level.as_float(), trend.as_float(), obs.as_float(), alpha_f.as_float(),
                                      beta_f.as_float(), horizon.as_int()));
  return in_double_range(outputs({{"level", make_float(answer.level)},
                                  {"trend", make_float(answer.trend)},
                                  {"forecast", make_float(answer.forecast)}}),
                         too_large_to_compute("the level, the trend and the observation"));
}

}  // namespace time_series
