#pragma once
// A recursion in the engine's multiprecision float, settled: run at doubling
// precisions until two runs give the same finite doubles and the wider one
// decides them, within a bound on the work (bits times measurements over all
// runs). For the rare filter run whose double answer the doubles' own
// arithmetic cannot be trusted to give.
#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>
#include <vector>

#include "py/value.h"
#include "pympf.h"

namespace time_series {

// A number of `bits` bits set to `v`, then written in place.
nuvo::Mpf wide_number(long bits, double v);

// One run's outputs, each rounded once to a double, and, where the run is
// to decide them (`decides`), whether every one lies clear of the midpoints
// between doubles by more than 2^(64 + lost - bits) of itself, room for the run's
// own error, or by more than a bound on its error: where one does not (an
// entry below the normal range on the midpoint of two subnormals, for one),
// only a wider run decides its double.
class WideOutputs {
 public:
  // `lost`: the most bits a step of the run lost to cancellation, which
  // widen the margin by as many (its outputs hold that many fewer).
  WideOutputs(long bits, bool decides, long lost = 0)
      : bits_(bits), lost_(lost), decides_(decides), margin_(bits), low_(bits), high_(bits) {}
  void add(mpfr_srcptr v);
  // An output whose distance from the exact recursion's is bounded by
  // `error`: decided where every value within it rounds to the same double.
  void add(mpfr_srcptr v, long double error);
  const std::vector<double>& values() const { return values_; }
  bool decided() const { return decides_ && decided_; }

 private:
  // Whether every value within `margin_` of v rounds to the same double.
  bool rounds_within(mpfr_srcptr v);

  long bits_;
  long lost_;
  bool decides_;
  std::vector<double> values_;
  bool decided_ = true;
  // Scratch of the decisions, an output at a time.
  nuvo::Mpf margin_, low_, high_;
};

// Where settling would pass the work a request may take: the precision of
// the run that would pass it, and the most measurements all the runs up to
// it could take.
struct WideWorkPassed {
  long bits;
  std::int64_t most_measurements;
};

// The outputs of `run` (a run at the bits given, and whether it is to
// decide its outputs: the first is only compared), first at `bits` bits,
// then at twice as many until two runs give the same finite doubles and the
// wider one decides them (or 4,096 bits give the last); no run starts that
// would pass the work, nor a first run whose second would: where two runs
// at 256 bits or more agreed, their doubles are the answer, undecided ones
// lying within the wider run's margin (2^-192 of themselves) or bound of a
// midpoint.
std::expected<std::vector<double>, WideWorkPassed> settle_wide(std::size_t measurements, long bits,
                                                               const std::function<WideOutputs(long, bool)>& run);

// The refusal of a series longer than the runs could take, with the shared
// sentence of the time bound naming the list `name`.
std::expected<void, nuvo::PyError> check_wide_work(std::string_view name, std::size_t measurements,
                                                   const WideWorkPassed& passed);

}  // namespace time_series
