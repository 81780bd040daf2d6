#pragma once
// The one ladder a recursion climbs until every output is trusted on its own
// value (procedures/README.md has the map): its doubles, the compensated
// pair, then the multiprecision float at as many more bits as the last run's
// bound lacks, under one work budget with one refusal where a run would pass
// it. Each run gives its outputs with their bounds (`BoundedOutput`), and the
// ladder chooses which run answers by those bounds alone: `run_ladder` for
// smoothing, `climb` for a Kalman run (`WideRun` judges its outputs). Where
// the work or the precision ends first (`LadderStop`), the outputs left
// untrusted on their own value (`LooseOutput`) stand within their bounds, and
// the answer says so, and why (loose_outputs_sentence).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/trust_limits.h"
#include "procedures/wide_real.h"
#include "py/value.h"

namespace time_series {

// Which rung answered.
enum class Route { kPlain, kPair, kWide };

// The bits a compensated pair holds, about: the first rung of the climb in
// the multiprecision float starts past them.
inline constexpr long kPairBits = 104;

// An output in the series' own unit with a bound on its error, its power of
// the unit (1 for a level, a trend or a forecast; 2 for a sum of squares,
// which the data's scale is taken to), and the relative error that trusts
// it.
struct BoundedOutput {
  double value;
  double error;
  int power;
  double trusted = kTrustedError;
};

// How many bits an output's bound lies past `allowed`: at most 0 where it
// is within it; infinitely many where the bound or the value is not finite
// (an operation passed the float range, which no precision brings back).
inline double bits_past(const BoundedOutput& out, double allowed) {
  if (!std::isfinite(out.value) || !std::isfinite(out.error)) return std::numeric_limits<double>::infinity();
  if (out.error <= allowed) return -std::numeric_limits<double>::infinity();
  // A ratio past the doubles is taken as a difference of logarithms.
  const double ratio = out.error / allowed;
  return std::isfinite(ratio) ? std::log2(ratio) : std::log2(out.error) - std::log2(allowed);
}

// The bits the outputs lack against trusting each on its own value
// (trusted_on_own_value): an output below the normal range against half the
// spacing there, which is all a double of it can keep.
inline double own_value_lacking(std::span<const BoundedOutput> outputs) {
  double lacking = -std::numeric_limits<double>::infinity();
  for (const BoundedOutput& out : outputs) {
    if (trusted_on_own_value(out.value, out.error, out.trusted)) continue;
    // Half the spacing is not a double: the bound is taken twice against it.
    const bool below_normal = std::fabs(out.value) < std::numeric_limits<double>::min();
    lacking = std::max(lacking, below_normal ? bits_past({out.value, 2.0 * out.error, out.power}, kSubnormalSpacing)
                                             : bits_past(out, out.trusted * std::fabs(out.value)));
  }
  return lacking;
}

// The same against the data's scale: the output itself, or near zero the
// last place of the series' largest magnitude `scale` (to the output's
// power of the unit). Only where the work budget ends does an output stand
// on it; a search that compares many runs (the best constant) judges its
// candidates on it too.
inline double data_scale_lacking(std::span<const BoundedOutput> outputs, double scale) {
  double lacking = -std::numeric_limits<double>::infinity();
  for (const BoundedOutput& out : outputs)
    lacking = std::max(lacking, bits_past(out, out.trusted * std::max(std::fabs(out.value),
                                                                      std::pow(0x1p-53 * scale, out.power))));
  return lacking;
}

// An output a climb leaves untrusted on its own value: its name as the
// answer card reads it ("the final estimate"), a bound on its distance from
// the exact value (the largest of its values', for a list) and its power of
// the series' unit (0 for a number of no power of it: a gain, a rate, a
// log-likelihood).
struct LooseOutput {
  std::string_view name;
  double bound;
  int power;
};

// Why a climb ended with outputs left loose: the work a request may take
// would pass with a wider run, or the run was at kUnboundedBits.
enum class LadderStop { kWork, kPrecision };

// The outputs a run's bounds leave untrusted on their own value, named in
// their order by `names` (an empty name for one that is no output).
std::vector<LooseOutput> loose_outputs(std::span<const BoundedOutput> outputs,
                                       std::initializer_list<std::string_view> names);

// The sentence an answer adds to its assumptions for its loose outputs
// (none where there are none), with why the climb stopped: those of the
// series' unit whose bounds lie within 1e-12 of `scale`, the largest
// magnitude of `scale_of`, stand to that; any other to its bound, as the
// power of ten above it, or to none known.
std::string loose_outputs_sentence(std::span<const LooseOutput> loose, LadderStop stop, double scale,
                                   std::string_view scale_of);

// The work of a climb's runs together, a value, in steps of a smoothing
// recursion at 0 bits, some 0.6 us each on a loaded machine (0.4 to 0.5
// unloaded). A request runs its climb twice (the answer and its
// self-check), so some 30 s at this much work on a loaded machine, 20 s
// unloaded: narrower runs count as much as the widest, as a climb whose
// bits grow by little runs several of nearly its cost.
inline constexpr double kMostWideWork = 2.45e7;

// A recursion's step at some bits, in smoothing steps at 0 bits: `fixed`
// whatever the bits (its bounds in long double), and `growing` by the bits
// of its numbers' limbs over 2,048, and where it divides or takes
// logarithms (a Kalman gain) once more by them over 1,024.
struct StepCost {
  double fixed;
  double growing;
  bool divides;
};
// Each at least the median of five runs of 0.2 M to 1 M values at 128 to
// 4,096 bits on a loaded machine, and of the runs at the counts refusals
// named (7.5 M filtered values at 128 and 272 bits, 9.85 M Holt values at
// 1,072, 1.5 M smoothed ones at 1,563).
inline constexpr StepCost kSmoothingStep{0.0, 1.0, false};
inline constexpr StepCost kHoltStep{0.5, 1.9, false};
inline constexpr StepCost kLocalLevelFilterStep{0.7, 1.24, true};
inline constexpr StepCost kLocalLevelSmootherStep{0.3, 2.4, true};
inline constexpr StepCost kConstantVelocityStep{0.4, 3.9, true};

// The precision of the one run that a bound that is not finite gets, where
// the climb ends: a Kalman run's doubles answer there, and a smoothing
// bound still not finite is refused (run_ladder).
inline constexpr long kUnboundedBits = 4096;

// The bits a run takes past those the last one lacked: room for a bound
// that shrinks a little slower than the rounding.
inline constexpr long kClimbRoomBits = 16;

// The bits of the run after one at `bits` that lacked `missing` (finite):
// at least 32 more, with kClimbRoomBits to spare.
inline long wider_bits(long bits, double missing) {
  return bits + std::max(32L, static_cast<long>(missing) + kClimbRoomBits);
}

// The least precision whose untrusted doubles may answer where a wider run
// would pass the work: each lies within its bound of the exact value.
inline constexpr long kLeastSettledBits = 256;

// What the climb needs of a request.
struct WideLadder {
  std::int64_t values;      // the series' length: it bounds the time
  StepCost step;            // a step's cost
  std::string_view series;  // the list a refusal names
  // What a run keeps a value, where it keeps its steps (a smoother's pass):
  // so many multiprecision numbers, and the bytes the request holds a value
  // beside them. Where they would pass the memory a request may take, the
  // memory bound refuses (0 numbers: a run keeps no step).
  int kept_numbers = 0;
  double held_bytes = 0.0;
  // The bits that hold an output lost to cancellation (one whose bound
  // reaches its own size, which asks for as many bits again): how deep the
  // measurements may cancel, where the recursion knows it (0: doubling).
  long lost_bits = 0;
};

// A step's work at `bits`; whether a run at `bits` after runs whose steps
// came to `spent` keeps the climb within the budget of work; and the
// refusal of one that would pass it, or the memory where the run keeps its
// steps, naming the most values the check itself accepts.
double step_work(const StepCost& step, long bits);
bool within_work(const WideLadder& ladder, double spent, long bits);
std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, double spent, long bits);

// The values a climb takes from the series' start where even its first run
// over the whole series would pass the work: its runs tell the bits the
// whole series' climb will run at, so that the count the refusal names is
// one the climb keeps within, not one its next run refuses.
inline constexpr std::int64_t kProbedValues = 4096;

// From a run wide(bits, values) over the series' first `values`, runs at as
// many more bits as the last run lacked (wider_bits), until none lacks any;
// the last run answers at kUnboundedBits, or from kLeastSettledBits where a
// wider run would take the climb past the work, which its `stopped` records
// (kPrecision, else), and its `work` the runs' together.
template <class Wide, class Lacks>
auto climb(const WideLadder& ladder, long bits, Wide wide, Lacks lacks)
    -> std::expected<decltype(wide(bits, std::size_t{0})), nuvo::PyError> {
  if (!within_work(ladder, 0.0, bits) && ladder.values > kProbedValues) {
    WideLadder start = ladder;
    start.values = kProbedValues;
    NUVO_TRY(probe, climb(start, bits, wide, lacks));
    NUVO_CHECK(check_wide_work(ladder, probe.work - step_work(ladder.step, probe.bits), probe.bits));
  }
  NUVO_CHECK(check_wide_work(ladder, 0.0, bits));
  const auto values = static_cast<std::size_t>(ladder.values);
  // Held so that a run's result need only be moved, not assigned.
  std::optional<decltype(wide(bits, values))> result(wide(bits, values));
  double spent = step_work(ladder.step, bits);
  double missing = lacks(*result);
  while (missing > 0.0 && bits < kUnboundedBits) {
    const bool unbounded = !std::isfinite(missing);
    // A run that asked for as many bits again lost an output to
    // cancellation (wide_output_lacking): the ladder's lost_bits, if more and
    // within the work (else the climb doubles, and may settle).
    const bool lost_output = missing >= static_cast<double>(bits);
    const long lost = lost_output && within_work(ladder, spent, ladder.lost_bits) ? ladder.lost_bits : 0L;
    const long wider = unbounded ? kUnboundedBits : std::max(wider_bits(bits, missing), lost);
    const long next = std::min(wider, kUnboundedBits);
    if (!unbounded && bits >= kLeastSettledBits && !within_work(ladder, spent, next)) {
      result->stopped = LadderStop::kWork;
      break;
    }
    bits = next;
    NUVO_CHECK(check_wide_work(ladder, spent, bits));
    result.emplace(wide(bits, values));
    spent += step_work(ladder.step, bits);
    missing = lacks(*result);
  }
  result->work = spent;
  return std::move(*result);
}

// A value of a run to 53 bits at any exponent, for its bound (infinite or 0
// past the long double's range).
inline long double as_long_double(const WideReal& v) {
  if (v.is_zero()) return 0.0L;
  // Where v's 53 bits are a normal double (2^-1022 <= |v| < 2^1023: no
  // rounding carries past the largest), its nearest double is the same
  // number, with no scaling to take: the bounds take some ten values a step.
  const int e = v.binary_exponent();
  if (e >= -1021 && e <= 1023) return v.nearest_double();
  long exponent = 0;
  const double fraction = v.nearest_fraction(&exponent);
  return std::ldexp(static_cast<long double>(fraction), static_cast<int>(exponent));
}

// A bound held in long double as the least double no smaller.
inline double bound_as_double(long double error) {
  double bound = static_cast<double>(error);
  if (static_cast<long double>(bound) < error) bound = std::nextafter(bound, kInfinity);
  return bound;
}

// The bits a run at `bits` lacks to trust `out`, the double of its value
// `v` (or one beside it) whose bound is `error`, on its own value
// (own_value_lacking). Below the normal range, where no double holds 1e-12
// of a value, the output stands where it is the exact value's nearest
// double: its distance from `v` and the bound within half the spacing
// there. An output whose bound reaches its own size is noise the run's
// terms cancelled to: its value tells nothing of the bits it lacks, and it
// asks for as many again.
inline double wide_output_lacking(const BoundedOutput& out, const WideReal& v, long double error, long bits) {
  if (std::isfinite(error) && std::fabs(out.value) < std::numeric_limits<double>::min()) {
    // The room half the spacing leaves beside the double's distance from
    // v, both exact at v's bits (v lies within half a spacing of the
    // double, and the spacing's half is a power of two above v's last
    // bit): to 53 bits the distance may round onto the half, leaving no
    // room where there is some. None where v lies on a midpoint, which only
    // more bits tell from it.
    const WideReal distance = v.minus(WideReal(out.value, std::numeric_limits<double>::digits));
    WideReal room = WideReal(kSubnormalSpacing, bits).scaled(-1);
    if (distance.at_most(0.0)) {
      room += distance;
    } else {
      room -= distance;
    }
    if (room.at_most(0.0)) return static_cast<double>(bits);
    // The room to 53 bits, rounded down by a unit of them.
    const long double least_room = as_long_double(room) * (1.0L - 0x1p-52L);
    if (error <= least_room) return -kInfinity;
    return static_cast<double>(std::log2(error / least_room)) + 1.0;
  }
  const double lacking = own_value_lacking(std::span(&out, 1));
  const bool noise = lacking > 0.0 && out.error >= std::fabs(out.value);
  return noise ? std::max(lacking, static_cast<double>(bits)) : lacking;
}

// A run's outputs, each its value rounded once to a double (or a double
// beside it), the bits its bounds lack to trust them all
// (wide_output_lacking): at most 0 where every output is trusted; infinite
// where a bound is not finite; and those they leave loose.
struct WideRun {
  std::vector<double> values;
  double lacking = -std::numeric_limits<double>::infinity();
  long bits = 0;  // the run's precision
  std::vector<LooseOutput> loose = {};
  LadderStop stopped = LadderStop::kPrecision;  // why a climb left it loose (climb)
  double work = 0.0;                            // the work a value of the climb's runs together (climb)
  // Appends the output `name` of the unit's `power`, whose distance from
  // the exact recursion's is bounded by `error`, to be trusted within
  // `trusted` of its own value.
  void add(std::string_view name, int power, const WideReal& v, long double error, double trusted = kTrustedError) {
    const BoundedOutput out{v.nearest_double(), bound_as_double(error), power, trusted};
    values.push_back(out.value);
    note(name, out, wide_output_lacking(out, v, error, bits));
  }
  // Takes the bits `lacks` an output's double `out` lacks: where it lacks
  // any, it is loose under `name`, within its bound and its rounding.
  void note(std::string_view name, const BoundedOutput& out, double lacks) {
    lacking = std::max(lacking, lacks);
    if (lacks > 0.0) loosen(name, out);
  }
  // Out of line: a run's loop keeps its registers for the outputs that stand.
  [[gnu::noinline]] void loosen(std::string_view name, const BoundedOutput& out) {
    const double bound = out.error + kDoubleRounding * std::fabs(out.value) + kSubnormalSpacing;
    const auto named = std::ranges::find(loose, name, &LooseOutput::name);
    if (named == loose.end()) {
      loose.push_back({name, bound, out.power});
    } else {
      named->bound = std::max(named->bound, bound);
    }
  }
};

// What the ladder needs of a request.
struct LadderRequest {
  std::int64_t values;         // the series' length: it bounds the work
  std::string_view series;     // the list a refusal names
  std::string_view too_large;  // the refusal of a bound past the float range at any precision
  double scale;                // the series' largest magnitude, in its own unit
  bool on_data_scale = false;  // whether the outputs are judged on the data's scale throughout
  StepCost step = kSmoothingStep;  // a wide step's cost
};

// The answer of a recursion: `plain` (its run in doubles, none for a start
// off the series, kOffSeries) where it stands, else
// `pair()`, else `wide(bits)` at as many more bits as the last run lacked
// (wider_bits; at least twice the last wide run's, where its bound asked for
// too few: an output whose exact value is 0 keeps a bound at any
// precision), until every output stands. Each Run has `outputs`
// (BoundedOutput), its `route`, and `stopped`, which a run settled with
// outputs loose has set to why.
template <class Run, class Pair, class Wide>
std::expected<Run, nuvo::PyError> run_ladder(const LadderRequest& request, const std::optional<Run>& plain, Pair pair,
                                            Wide wide) {
  const auto lacking = [&request](const Run& run) {
    return request.on_data_scale ? data_scale_lacking(run.outputs, request.scale) : own_value_lacking(run.outputs);
  };
  if (plain && lacking(*plain) <= 0.0) return *plain;
  const WideLadder ladder{request.values, request.step, request.series};
  Run run = pair();
  long bits = kPairBits;
  double spent = 0.0;  // the wide runs' work a value
  for (double missing = lacking(run); missing > 0.0; missing = lacking(run)) {
    const bool unbounded = !std::isfinite(missing);
    if (unbounded && bits >= kUnboundedBits) return refuse(std::string(request.too_large));
    // On the data's scale the climb ends at kUnboundedBits, where only an
    // output far below the spacing of the doubles could still lack bits.
    const bool on_scale = !unbounded && data_scale_lacking(run.outputs, request.scale) <= 0.0;
    const long wider =
        unbounded ? kUnboundedBits : std::max(wider_bits(bits, missing), run.route == Route::kWide ? 2 * bits : 0L);
    const long next = on_scale ? std::min(wider, kUnboundedBits) : wider;
    if (on_scale && (bits >= kUnboundedBits || !within_work(ladder, spent, next))) {
      // Settled: each output is the plain recursion's where that lies within
      // twice the last run's bound of it (no farther from the exact value
      // than the plain one then), else the last run's (nearer than it); its
      // bound the nearer of the plain one's and the last run's beyond their
      // distance, which the outputs left loose stand within.
      run.stopped = bits >= kUnboundedBits ? LadderStop::kPrecision : LadderStop::kWork;
      for (std::size_t i = 0; plain && i < run.outputs.size(); ++i) {
        const BoundedOutput& kept = plain->outputs[i];
        const double distance = std::fabs(kept.value - run.outputs[i].value);
        if (!(distance <= 2.0 * run.outputs[i].error)) continue;
        const double error = std::min(kept.error, (distance + run.outputs[i].error) * kBoundRoom + kSubnormalSpacing);
        run.outputs[i] = {kept.value, error, kept.power, kept.trusted};
      }
      return run;
    }
    NUVO_CHECK(check_wide_work(ladder, spent, next));
    bits = next;
    run = wide(bits);
    spent += step_work(ladder.step, bits);
  }
  return run;
}

}  // namespace time_series
