#include "procedures/exponential_smoothing/holt_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "num/exact_sum.h"
#include "procedures/body_support.h"
#include "procedures/carried_state.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/series_frame.h"
#include "procedures/wide_real.h"
#include "procedures/exponential_smoothing/carried_holt_bound.h"
#include "procedures/exponential_smoothing/decided_run.h"
#include "procedures/exponential_smoothing/exact_run.h"
#include "procedures/exponential_smoothing/holt_step.h"
#include "procedures/exponential_smoothing/residual_squares.h"
#include "procedures/exponential_smoothing/rounding_bound.h"
#include "procedures/exponential_smoothing/run_values.h"
#include "procedures/exponential_smoothing/recursion_steps.h"
#include "procedures/exponential_smoothing/simple.h"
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
    NUVO_TRY(rise, py_sub(second, first));
    trend = std::move(rise);
  } else {
    NUVO_TRY(given, check_finite(b0, make_str("the initial trend")));
    trend = std::move(given);
  }
  NUVO_TRY(horizon, check_whole(h, make_str("the horizon h"), make_int(1), make_int(1000)));
  return HoltInputs{std::move(series), std::move(a), std::move(b), std::move(level), std::move(trend),
                    std::move(horizon)};
}

SeriesFrame trend_frame(const FrameCarriers& carriers, double trend) {
  const std::array<Companion, 1> start_trend{{{trend, 1}}};
  return frame_taking_in_range(carriers, start_trend);
}

namespace {

// The four outputs of one run in the series' own unit, with their bounds:
// forecast, level, trend, sse.
struct HoltRun {
  std::array<BoundedOutput, 4> outputs;
  Route route = Route::kPlain;
};

// Outputs computed in `frame` with their bounds there, each beside itself
// taken back.
HoltRun holt_run_back(double forecast_back, const InFrame& forecast, double level_back, const InFrame& level,
                      double trend_back, const InFrame& trend, BoundedOutput sse, SeriesFrame frame, Route route) {
  return {{on_level_output(forecast_back, forecast, frame), on_level_output(level_back, level, frame),
           unit_output(trend_back, trend, frame, 1), sse},
          route};
}

// The series, its start and the parameters as the recursion runs them.
struct HoltRecursion {
  SeriesInFrame values;  // in the frame
  double start_level, start_trend;  // in the frame
  double alpha, beta, phi;
  double damping_sum;  // phi + ... + phi^h, each power rounded, summed exactly
  std::int64_t horizon;
  SeriesFrame frame;
  int squares_exponent;  // the unit the residuals are squared in (ResidualSquares)
  double scale;  // the series' largest magnitude, in its own unit
};

// A plain state is checked every kCheckpoint values, and given up where its
// bound lies kGivenUpBits past trusting it: where it would have recovered by
// the end, the carried run's answer is only closer. One trusted with
// kSpareBits to spare, checked more often, goes on alone: the carried run
// beside it would most likely go unused, and is run afresh where it is
// needed after all.
constexpr std::size_t kCheckpoint = 1024;
constexpr double kGivenUpBits = 3.0;
constexpr std::size_t kSpareCheckpoint = 256;
constexpr double kSpareBits = 10.0;

// A plain run's residuals are kept this long; one that goes on alone past
// them has its squares summed as it goes, where they are most likely needed,
// and one given up before has none summed.
constexpr std::size_t kKeptResiduals = 4 * kCheckpoint;

// Past this residual, in the unit it is squared in, its square may overflow.
constexpr double kSquareMayOverflow = 0x1p511;

// The refusal of a residual's square that overflowed, after the counted
// steps before it.
std::unexpected<PyError> square_overflowed(const ResidualSquares& squares) {
  return fail_after(14 * squares.count() + 3, overflow_error());
}

// The squared errors of the plain recursion, added in order.
std::expected<ResidualSquares, PyError> plain_holt_squares(const HoltRecursion& in) {
  const HoltFactors factors(in.alpha, in.beta, in.phi);
  double level = in.start_level;
  double trend = in.start_trend;
  ResidualSquares squares(in.squares_exponent);
  const bool finite = squares.run(in.values, [&](double y) {
    const PlainHoltStep s = plain_holt_step(factors, level, trend, y);
    level = s.L;
    trend = s.trend;
    return s.e;
  });
  if (!finite) return square_overflowed(squares);
  return squares;
}

// The plain recursion, in doubles, beside its error bound, a value at
// a time.
class PlainHoltRun {
 public:
  explicit PlainHoltRun(const HoltRecursion& in)
      : in_(in),
        factors_(in.alpha, in.beta, in.phi),
        square_may_overflow_(std::ldexp(kSquareMayOverflow, in.squares_exponent)),
        now_{in.start_level, in.start_trend, 0.0, {}, HoltBound(in.alpha, in.beta, in.phi)} {}

  // Takes a value and gives its residual.
  double step(double y) { return advance(now_, y); }

  // The run alone over the values after `kept`, the residuals of those
  // before, each squared and summed in order as it goes; `plain_on` turns
  // false where a checkpoint gives the state up, and the squares of what
  // follows are of nothing. Out of line: it runs no carried state, and its
  // loop keeps its own registers.
  [[gnu::noinline]] std::expected<ResidualSquares, PyError> run_squared(std::span<const double> kept, bool& plain_on);

  // How many bits the state's bound lies past trusting it so far; nothing
  // where a residual's square may overflow, so that the run goes on to the
  // refusal the recursion meets.
  std::optional<double> state_missing_bits() const {
    if (now_.largest_error >= square_may_overflow_) return std::nullopt;
    const double level_back = on_level_back(now_.level, in_.frame);
    const double trend_back = unit_back(now_.trend, in_.frame);
    const std::array<BoundedOutput, 2> state{
        {{level_back, unit_back(now_.bound.level_error(), in_.frame), 1, kTrustedError,
          on_spacing(level_back, {now_.level, now_.bound.level_error()}, in_.frame, kOnLevel)},
         unit_output(trend_back, {now_.trend, now_.bound.trend_error()}, in_.frame, 1)}};
    return missing_bits(state, in_.scale);
  }

  // The run's outputs; nothing where its state is not trusted. Its
  // residuals' `squares`, where they were summed as it went; else they are
  // summed in a second run once the state is trusted, or at once where a
  // residual's square could overflow, so that the refusal stays the one the
  // recursion meets.
  std::expected<std::optional<HoltRun>, PyError> finish(std::optional<ResidualSquares> squares) const {
    const double D = in_.damping_sum;
    const double ahead = D * now_.trend;
    const double forecast = now_.level + ahead;
    // D's powers round, each within 0.54 of a unit in the last place.
    const double forecast_error = now_.bound.level_error() + D * now_.bound.trend_error() +
                                  kDoubleRounding * (3.0 * std::fabs(ahead) + std::fabs(forecast)) + kSubnormalSpacing;
    HoltRun run = holt_run_back(on_level_back(forecast, in_.frame), {forecast, forecast_error},
                                on_level_back(now_.level, in_.frame), {now_.level, now_.bound.level_error()},
                                unit_back(now_.trend, in_.frame), {now_.trend, now_.bound.trend_error()}, BoundedOutput{},
                                in_.frame, Route::kPlain);
    const bool state_trusted = missing_bits(std::span(run.outputs).first(3), in_.scale) <= 0.0;
    if (!state_trusted && now_.largest_error < square_may_overflow_) return std::nullopt;
    if (!squares) {
      NUVO_TRY(again, plain_holt_squares(in_));
      squares = again;
    }
    const double sse = squares->sum();
    const double sse_error = now_.squares_bound.error(sse, in_.values.size()) +
                             sequential_sum_error(sse, in_.values.size()) + squares->unit_rounding();
    run.outputs[3] = unit_output(unit_back(sse, in_.frame, 2), {sse, sse_error}, in_.frame, 2, kTrustedSumError);
    if (!state_trusted) return std::nullopt;
    return run;
  }

 private:
  const HoltRecursion& in_;
  HoltFactors factors_;
  double square_may_overflow_;  // kSquareMayOverflow in the series' unit

  // What a step changes.
  struct Progress {
    double level, trend;
    double largest_error;  // of a residual
    SquaresBound squares_bound;
    HoltBound bound;
  };
  Progress now_;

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
    const double level_local = f_rounding + kDoubleRounding * (std::fabs(s.new_part) + 2.0 * std::fabs(s.old_part) +
                                                               std::fabs(s.L)) + 2.0 * kSubnormalSpacing;
    const double trend_local = in_.beta * level_local +
                               kDoubleRounding * (in_.beta * std::fabs(s.rise) + std::fabs(s.trend_part) +
                                                  3.0 * std::fabs(s.kept_trend) + std::fabs(s.trend)) +
                               2.0 * kSubnormalSpacing;
    now.bound.step(level_local, trend_local);
    return s.e;
  }
};

// Which of the first runs go on.
struct RunsOn {
  bool plain, carried;
};

// The plain state checked before value t, a multiple of kSpareCheckpoint.
void check_plain(const PlainHoltRun& plain, std::size_t t, RunsOn& on) {
  const bool checkpoint = t % kCheckpoint == 0;
  if (t == 0 || !on.plain || !(checkpoint || on.carried)) return;
  if (const std::optional<double> missing = plain.state_missing_bits()) {
    if (checkpoint && *missing > kGivenUpBits) on.plain = false;
    if (*missing < -kSpareBits) on.carried = false;
  }
}

std::expected<ResidualSquares, PyError> PlainHoltRun::run_squared(std::span<const double> kept, bool& plain_on) {
  RunsOn on{plain_on, false};
  ResidualSquares squares(in_.squares_exponent);
  // The state held apart while the run goes, where the compiler keeps it in
  // registers; back in place for each check.
  Progress now = now_;
  std::size_t t = 0;
  const bool finite = squares.run(in_.values, [&](double y) {
    const std::size_t at = t++;
    if (at < kept.size()) return kept[at];
    if (at > kept.size() && at % kSpareCheckpoint == 0) {
      now_ = now;
      check_plain(*this, at, on);
    }
    return on.plain ? advance(now, y) : 0.0;
  });
  now_ = now;
  plain_on = on.plain;
  if (!finite) return square_overflowed(squares);
  return squares;
}

// The same recursion on a wider State (holt_step.h). `exact` makes a State of
// a double; `Bound` (carried_holt_bound.h) takes each step's magnitudes.
template <class State, class Exact, class Bound>
class ExactHoltRun {
 public:
  // The bound's terms times 2^bound_exponent are its errors.
  ExactHoltRun(const HoltRecursion& in, State level, State trend, Bound bound, int bound_exponent, Exact exact)
      : in_(in),
        factors_(in.alpha, in.beta, in.phi),
        bound_exponent_(bound_exponent),
        exact_(exact),
        now_{std::move(level), std::move(trend), bound, no_squares(exact)} {}

  void step(double y) { advance(now_, y); }

  // Every value of `values` in turn. The run's state is held apart from the
  // run while it goes, where the compiler keeps it in registers.
  void run(const SeriesInFrame& values) {
    Progress now = std::move(now_);
    for (const double y : values) advance(now, y);
    now_ = std::move(now);
  }

  // `damping` is the damping sum as the State multiplies it, within
  // `damping_error` of the exact one.
  template <class Damping>
  HoltRun finish(const Damping& damping, double damping_error) const {
    const CarriedHoltRounding& rounding = now_.bound.rounding();
    const State ahead = now_.trend.times(damping);
    const State forecast = now_.level.plus(ahead);
    const double level_error = now_.bound.level_error();
    const double trend_error = now_.bound.trend_error();
    const double forecast_error = level_error + in_.damping_sum * trend_error +
                                  std::fabs(now_.trend.value()) * damping_error +
                                  2.0 * rounding.relative * (std::fabs(ahead.value()) + std::fabs(now_.level.value())) +
                                  rounding.underflow;
    return holt_run_back(on_level_back(forecast, in_.frame), frame_output(forecast, forecast_error, bound_exponent_),
                         on_level_back(now_.level, in_.frame), frame_output(now_.level, level_error, bound_exponent_),
                         unit_back(now_.trend, in_.frame), frame_output(now_.trend, trend_error, bound_exponent_),
                         sum_of_squares(), in_.frame, kWideSquares ? Route::kWide : Route::kCarried);
  }

 private:
  // The multiprecision run squares the residuals in its own precision: below
  // the doubles' range a double square keeps nothing of them, and a sum of
  // squares of data near the floor of the range would not be trusted.
  static constexpr bool kWideSquares = std::is_same_v<State, WideReal>;
  using Squares = std::conditional_t<kWideSquares, WideReal, nuvo::CompensatedSum>;

  // What a step changes.
  struct Progress {
    State level, trend;
    Bound bound;
    Squares squares;
  };

  void advance(Progress& now, double y) const {
    ExactHoltStep<State> s = exact_holt_step(factors_, now.level, now.trend, y, exact_);
    const double e_value = s.e.value();
    if constexpr (kWideSquares) {
      now.squares = now.squares.plus(s.e.times(s.e));
    } else {
      // A plain product: the bound takes its rounding, and no bits are kept
      // here. A square past the float range leaves the sum infinite: refused
      // as too large.
      const double e2 = e_value * e_value;
      now.squares.add(e2);
    }
    const double size =
        std::fabs(now.level.value()) + std::fabs(s.damped.value()) + std::fabs(s.f.value()) + std::fabs(y);
    now.level = std::move(s.level);
    now.trend = std::move(s.trend);
    now.bound.step({e_value, size, s.increment.value(), now.level.value(), s.damped.value(),
                    s.trend_increment.value(), now.trend.value()});
  }

  const HoltRecursion& in_;
  HoltFactors factors_;
  int bound_exponent_;
  Exact exact_;
  Progress now_;

  static Squares no_squares(const Exact& exact) {
    if constexpr (kWideSquares) {
      return exact(0.0);
    } else {
      return {};
    }
  }

  // The sum of squares taken back, with its bound.
  BoundedOutput sum_of_squares() const {
    if constexpr (kWideSquares) {
      // The exact squares' sum lies within the residuals' part of the bound
      // (its own roundings are far below the doubles); where no midpoint
      // lies that close, its nearest double is the exact recursion's.
      const double sse = now_.squares.value();
      const double scaled_residuals = now_.bound.squares_residuals_error();
      const double residuals = std::ldexp(scaled_residuals, bound_exponent_);
      BoundedOutput out = unit_output(unit_back(now_.squares, in_.frame, 2),
                                      frame_output(now_.squares, scaled_residuals, bound_exponent_), in_.frame, 2);
      out.error = rounds_alike_within(now_.squares, sse, residuals)
                      ? 0.0
                      : unit_back(residuals + kDoubleRounding * std::fabs(sse) + kSubnormalSpacing, in_.frame, 2);
      return out;
    } else {
      const double sse = now_.squares.sum + now_.squares.error;
      const double sse_error =
          now_.bound.squares_error(sse, in_.values.size()) +
          kDoubleRounding * (std::fabs(sse) + static_cast<double>(in_.values.size()) * now_.squares.error_size);
      return unit_output(unit_back(sse, in_.frame, 2), {sse, sse_error}, in_.frame, 2);
    }
  }
};

// The exact recursion, decided (decided_run.h): the plain recursion in the
// increment form the wider step takes (holt_step.h), e = y - f, L = f +
// alpha e and trend = phi trend + beta alpha e, each operation's exact error
// beside it, and the exact level and trend less the doubles carried by the
// error's own map (HoltBound) off the doubles' chain of roundings. Its
// outputs are their exact values' nearest doubles where each is decided;
// none where one is not, or where values pass the range in which products
// keep their errors: the compensated run answers there.
template <class Product>
class DecidedHoltRun {
 public:
  explicit DecidedHoltRun(const HoltRecursion& in)
      : in_(in),
        bound_(in.alpha, in.beta, in.phi),
        level_(in.start_level),
        trend_(in.start_trend),
        largest_(std::max(std::fabs(in.start_level), std::fabs(in.start_trend))) {}

  [[gnu::always_inline]] void step(double y) {
    const double phi = in_.phi;
    const double alpha = in_.alpha;
    const double beta = in_.beta;
    const nuvo::Rounded damped = Product::of_within_split(phi, trend_);
    const nuvo::Rounded f = nuvo::two_sum(level_, damped.value);
    const nuvo::Rounded e = nuvo::two_sum(y, -f.value);
    const nuvo::Rounded increment = Product::of_within_split(alpha, e.value);
    const nuvo::Rounded level = nuvo::two_sum(f.value, increment.value);
    const nuvo::Rounded trend_increment = Product::of_within_split(beta, increment.value);
    const nuvo::Rounded trend = nuvo::two_sum(damped.value, trend_increment.value);
    largest_ = std::max(largest_, std::max(std::max(std::fabs(y), std::fabs(f.value)), std::fabs(trend.value)));
    // The exact values less the doubles.
    const double damped_rest = damped.error + phi * trend_rest_;
    const double f_rest = f.error + (level_rest_ + damped_rest);
    const double e_rest = e.error - f_rest;
    const double increment_rest = increment.error + alpha * e_rest;
    const double level_rest = level.error + (f_rest + increment_rest);
    const double trend_increment_rest = trend_increment.error + beta * increment_rest;
    const double trend_rest = trend.error + (damped_rest + trend_increment_rest);
    // The rests' thirteen roundings, each within 2^-53 of its result, and
    // each result within the rests kept (twice) and 2^-53 of the doubles'
    // sizes (increments within the residual's): with room for the bound's
    // own roundings. Each enters the new level and trend at most once (its
    // factors are alpha, beta and their products), and a product's error
    // below the normal range may be inexact.
    const double local =
        0x1p-101 * (std::fabs(level.value) + std::fabs(trend.value) + 3.0 * std::fabs(e.value) +
                    2.0 * (std::fabs(f.value) + std::fabs(damped.value))) +
        0x1p-47 * rests_size_ + 8.0 * kCarriedUnderflow;
    squares_.add(e.value, e_rest, bound_.level_error() + phi * bound_.trend_error() + local);
    bound_.step(local, local);
    level_ = level.value;
    trend_ = trend.value;
    level_rest_ = level_rest;
    trend_rest_ = trend_rest;
    rests_size_ = std::fabs(level_rest) + std::fabs(trend_rest);
  }

  void run(const SeriesInFrame& values) {
    for (const double y : values) step(y);
  }

  std::optional<HoltRun> finish() const {
    if (!(largest_ < kProductsKeepErrorsBelow)) return std::nullopt;
    NearestDecisions decisions;
    const double level_error = bound_.level_error();
    const double trend_error = bound_.trend_error();
    // The forecast level + D trend, with D the damping sum carried as a pair.
    const DampingSum D = damping_sum();
    const nuvo::Rounded ahead = Product::of_within_split(D.value, trend_);
    const nuvo::Rounded forecast = nuvo::two_sum(level_, ahead.value);
    const double rest_ahead = D.value * trend_rest_;
    const double D_rest_ahead = D.rest * trend_;
    const double forecast_rest = forecast.error + (ahead.error + (level_rest_ + (rest_ahead + D_rest_ahead)));
    // The bounds carried through (D's rest's share of the trend's within
    // 2^-53 of D's), the exact D's distance from the pair, and the rest's
    // five roundings with room, which hold D's rest times the trend's rest.
    const double forecast_error =
        level_error + std::fabs(D.value) * trend_error * (1.0 + 0x1p-50) +
        D.error * (std::fabs(trend_) + std::fabs(trend_rest_) + trend_error) +
        0x1p-50 * (std::fabs(forecast.error) + std::fabs(ahead.error) + std::fabs(level_rest_) +
                   std::fabs(rest_ahead) + std::fabs(D_rest_ahead)) +
        4.0 * kCarriedUnderflow;
    const double forecast_back = decided_on_level(forecast.value, forecast_rest, forecast_error, in_.frame, decisions);
    const double level_back = decided_on_level(level_, level_rest_, level_error, in_.frame, decisions);
    const double trend_back = decided_in_unit(trend_, trend_rest_, trend_error, in_.frame, decisions);
    const double sse = squares_.decided(in_.values.size(), in_.frame, decisions);
    if (!decisions.all_made() || !std::isfinite(forecast_back) || !std::isfinite(level_back) ||
        !std::isfinite(trend_back) || !std::isfinite(sse))
      return std::nullopt;
    return HoltRun{{decided_output(forecast_back, 1), decided_output(level_back, 1), decided_output(trend_back, 1),
                    decided_output(sse, 2)},
                   Route::kCarried};
  }

 private:
  // phi + ... + phi^h as a compensated pair, within `error` of the exact
  // sum: each of its 2h operations within 2^-100 of the sum's terms.
  struct DampingSum {
    double value, rest, error;
  };
  DampingSum damping_sum() const {
    using Pair = CompensatedPair<Product>;
    Pair power(in_.phi);
    Pair sum(in_.phi);
    for (std::int64_t i = 2; i <= in_.horizon; ++i) {
      power = power.times(in_.phi);
      sum = sum.plus(power);
    }
    const double h = static_cast<double>(in_.horizon);
    return {sum.value(), sum.error(),
            2.0 * h * (kCarriedRounding * std::fabs(sum.value()) + kCarriedUnderflow)};
  }

  const HoltRecursion& in_;
  HoltBound bound_;  // on the rests' distance from the exact level's and trend's
  DecidedSquares<Product> squares_;
  double level_, trend_;  // the plain recursion's
  double level_rest_ = 0.0;
  double trend_rest_ = 0.0;
  double rests_size_ = 0.0;
  double largest_;
};

// The first runs of a request: the plain one (unless `with_plain` is false)
// and the decided one, side by side in one pass over the series, so that
// their independent chains of operations overlap. Each keeps its operations
// in its own order, so its doubles are those it would give alone.
struct FirstRuns {
  // The plain run's outputs where it ran to the end with its state trusted.
  std::optional<HoltRun> plain;
  // The decided run's, where it ran to the end with every output decided:
  // not where the plain run went on alone.
  std::optional<HoltRun> decided;
  // Whether it ran to the end: then a run again would decide nothing more.
  bool decided_ran = false;
};

// The plain run beside the decided one until the plain state is trusted
// with kSpareBits to spare, or given up; its first kKeptResiduals residuals
// kept. A square that overflows in the pass that sums them ends it with the
// refusal the recursion meets: the residual's size keeps the state from
// being checked after it, so the plain run would have gone on to it.
template <class Product>
std::expected<FirstRuns, PyError> first_runs(const HoltRecursion& in, bool with_plain) {
  DecidedHoltRun<Product> decided(in);
  const std::size_t n = in.values.size();
  PlainHoltRun plain(in);
  RunsOn on{with_plain, true};
  std::array<double, kKeptResiduals> kept_residuals;
  std::optional<ResidualSquares> squares;
  std::size_t t = 0;
  for (; t < n; t += kSpareCheckpoint) {
    check_plain(plain, t, on);
    if (!on.plain) break;
    if (!on.carried && t == kKeptResiduals) {
      NUVO_TRY(summed, plain.run_squared(kept_residuals, on.plain));
      squares = summed;
      t = n;
      break;
    }
    const SeriesInFrame block = in.values.subspan(t, std::min(kSpareCheckpoint, n - t));
    double* kept = t < kKeptResiduals ? kept_residuals.data() + t : nullptr;
    if (on.carried && kept) {
      for (const double y : block) {
        *kept++ = plain.step(y);
        decided.step(y);
      }
    } else if (on.carried) {
      for (const double y : block) {
        plain.step(y);
        decided.step(y);
      }
    } else if (kept) {
      for (const double y : block) *kept++ = plain.step(y);
    } else {
      for (const double y : block) plain.step(y);
    }
  }
  t = std::min(t, n);
  FirstRuns runs;
  if (on.plain) {
    NUVO_TRY(plain_run, plain.finish(std::move(squares)));
    runs.plain = plain_run;
  }
  if (on.carried) {
    decided.run(in.values.subspan(t, n - t));
    runs.decided = decided.finish();
    runs.decided_ran = true;
  }
  return runs;
}

std::expected<FirstRuns, PyError> holt_first_runs(const HoltRecursion& in, bool with_plain) {
  return with_fastest_products([&]<class Product>() { return first_runs<Product>(in, with_plain); });
}

// The carried run alone where the first runs gave none: the decided run,
// unless it ran to the end there, and else the compensated one.
HoltRun carried_holt_run(const HoltRecursion& in, bool decided_ran) {
  return with_fastest_products([&]<class Product>() {
    if (!decided_ran) {
      DecidedHoltRun<Product> decided(in);
      decided.run(in.values);
      if (std::optional<HoltRun> run = decided.finish()) return *run;
    }
    using State = CompensatedPair<Product>;
    ExactHoltRun run(in, State(in.start_level), State(in.start_trend),
                     StepwiseHoltBound({in.alpha, in.beta, in.phi, kCarriedRounding, kCarriedUnderflow}), 0,
                     [](double v) { return State(v); });
    run.run(in.values);
    return run.finish(in.damping_sum, kDoubleRounding * in.damping_sum);
  });
}

// The recursion in the multiprecision float at `bits`.
HoltRun wide_holt_run(const HoltRecursion& in, long bits) {
  ExactHoltRun run(in, WideReal(in.start_level, bits), WideReal(in.start_trend, bits),
                   StepwiseHoltBound({in.alpha, in.beta, in.phi, wide_rounding(kBoundBits), 0.0}), bound_exponent(bits),
                   [bits](double v) { return WideReal(v, bits); });
  run.run(in.values);
  return run.finish(power_sum(in.phi, in.horizon, bits),
                    wide_rounding(kBoundBits) * static_cast<double>(2 * in.horizon) * in.damping_sum);
}

}  // namespace

std::expected<HoltAnswer, PyError> holt_answer(const HoltInputs& in, const PyValue& phi) {
  // The recursion runs in the frame of the series and its start level.
  const RunValues run_in = run_values(in.x, in.l0.as_float(), [&](const FrameCarriers& carriers) {
    return trend_frame(carriers, in.b0.as_float());
  });
  const SeriesInFrame& values = run_in.values;
  const SeriesFrame frame = run_in.frame;
  const double scale = run_in.scale();
  // D = phi + phi**2 + ... + phi**h, each power on its own, summed exactly.
  std::vector<PyValue> powers;
  for (std::int64_t i = 1; i <= in.h.as_int(); ++i) {
    NUVO_TRY(p, py_pow(phi, make_int(i)));
    powers.push_back(std::move(p));
  }
  NUVO_TRY(D, py_fsum(make_list(std::move(powers))));
  const HoltRecursion recursion{values,
                                run_in.start,
                                unit_into(in.b0.as_float(), frame),
                                in.alpha.as_float(),
                                in.beta.as_float(),
                                phi.as_float(),
                                D.as_float(),
                                in.h.as_int(),
                                frame,
                                run_in.squares_exponent,
                                scale};
  // Per value 14 counted steps; the forecast two more. A start far off the
  // series is bound to leave the plain state untrusted (its last place passes
  // the updates): only the carried run goes.
  NUVO_TRY(first, holt_first_runs(recursion, !run_in.starts_off()));
  HoltRun run = first.plain.value_or(HoltRun{});
  // The bits of the run that answers, for one run more (with_own_digits).
  long bits = kPlainBits;
  const auto carried = [&] {
    bits = kCarriedBits;
    return first.decided ? *first.decided : carried_holt_run(recursion, first.decided_ran);
  };
  const auto wide = [&](long wide_bits) {
    bits = wide_bits;
    return wide_holt_run(recursion, wide_bits);
  };
  if (!first.plain || missing_bits(run.outputs, scale) > 0.0) {
    NUVO_TRY(exact, exact_run(scale,
                              {static_cast<std::int64_t>(values.size()), "the series",
                               too_large_to_compute("the series and the initial values")},
                              carried, wide));
    run = exact;
  }
  // With alpha 1 each level is the value itself: the last one is the
  // level, exactly, whatever a run's bound on it.
  if (recursion.alpha == 1.0) run.outputs[1] = decided_output(run_in.series.back(), 1);
  run = with_own_digits(run, bits, values.size(), scale, carried, wide);
  NUVO_CHECK(charge_steps(14 * values.size() + 2));
  return HoltAnswer{run.outputs[0].value, run.outputs[1].value, run.outputs[2].value, run.outputs[3].value,
                    run.route};
}

PyResult holt_core(const HoltInputs& in, const PyValue& phi) {
  NUVO_TRY(answer, holt_answer(in, phi));
  return outputs({{"forecast", make_float(answer.forecast)},
                  {"level", make_float(answer.level)},
                  {"trend", make_float(answer.trend)},
                  {"sse", make_float(answer.sse)}});
}

}  // namespace time_series
