#pragma once
// The constant-velocity filter's recursion in the engine's multiprecision
// float, for the rare run whose double answer the rounding of its gains
// leaves untrusted: a far start or an outlier whose corrections dwarf the
// answer, where the gains' last bits decide it.
#include <cstdint>
#include <expected>
#include <span>

namespace time_series {

// The filtered state and covariance (position, velocity, p11, p12, p22).
struct CvOutputs {
  double position, velocity, p11, p12, p22;
};

// The outputs of one run, and whether every output lies clear of the
// midpoints between doubles by more than 2^(64 - bits) of itself, room for
// the run's own error: where one does not (an entry of r / 2 below the
// normal range, for one), only a wider run decides its double.
struct CvWideRun {
  CvOutputs outputs;
  bool decided;
};

// The recursion from the inputs as given (no frame: the multiprecision
// exponent range holds every product), each operation rounded at `bits`
// bits and each output once to a double. The noise terms q dt^4 / 4,
// q dt^3 / 2 and q dt^2 are formed at the same precision.
CvWideRun cv_filter_wide(std::span<const double> x, double dt, double q, double r, double p0, double v0, double var0,
                         long bits);

// Where settling would pass the work a request may take (bits times
// measurements over all runs): the precision of the run that would pass it,
// and the most measurements all the runs up to it could take.
struct WideWorkPassed {
  long bits;
  std::int64_t most_measurements;
};

// The recursion as cv_filter_wide, first at `bits` bits, then at twice as
// many until two runs give the same finite doubles and the wider one decides
// them (or 4,096 bits give the last); no run starts that would pass the work.
std::expected<CvOutputs, WideWorkPassed> cv_filter_settled(std::span<const double> x, double dt, double q, double r,
                                                           double p0, double v0, double var0, long bits);

}  // namespace time_series
