#pragma once
// The argument checks every procedure runs before it computes, and the small
// shared values of the procedures (12-digit rounding, the 97.5 % normal
// quantile, the time index of a series).
//
// A check takes the input's human name ("the series", "the horizon h") as a
// value and refuses with a `Value` error whose message is the name's text
// followed by the rule; the user reads that message word for word. A check
// returns the value in the form the procedure goes on with (a float, an int,
// a new list of floats) and changes nothing the caller holds. Comparisons are
// the runtime's, so each `<` and `<=` counts one work-budget step.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// float(v) of an int or a finite float; a bool, any other kind, NaN or an
// infinity fails with name + " must be a finite number".
PyResult check_finite(const PyValue& v, const PyValue& name);

// int(v) of a finite int or float without a fractional part (else name +
// " must be a whole number"), within the inclusive bounds lo and hi, each an
// int or None (name + " must be at least " + lo, name + " must be at most " + hi).
PyResult check_whole(const PyValue& v, const PyValue& name, const PyValue& lo, const PyValue& hi);

// check_finite, then the float must be above 0 (name + " must be positive").
PyResult check_positive(const PyValue& v, const PyValue& name);

// check_finite, then 0 < float <= 1 (name + " must lie in (0, 1]").
PyResult check_unit_interval(const PyValue& v, const PyValue& name);

// A new list of the items as floats; the first item that check_finite refuses
// fails with name + " must contain finite numbers only".
PyResult check_finite_list(const PyValue& x, const PyValue& name);

// The same check for a body that only reads the list: a list of floats is
// taken as it is, its doubles read in place, not copied; any other is made
// a new one as check_finite_list makes it.
PyResult check_finite_floats(const PyValue& x, const PyValue& name);

// None, or name + " needs at least " + n + " values" when len(x) < n.
PyResult check_min_length(const PyValue& x, const PyValue& n, const PyValue& name);

// check_finite_list and check_min_length of the list x named "the series".
PyResult check_series(const PyValue& x, std::int64_t min_length);
// check_series, then check_not_constant of the series.
PyResult check_varying_series(const PyValue& x, std::int64_t min_length);
// check_series, then check_positive_list of the series.
PyResult check_positive_series(const PyValue& x, std::int64_t min_length);

// None, or name + " must not be constant" when max(x) == min(x).
PyResult check_not_constant(const PyValue& x, const PyValue& name);

// None, or name + " must contain positive values only" when an item is <= 0.
// Every item is compared before the rule is applied.
PyResult check_positive_list(const PyValue& x, const PyValue& name);

// None, or name_a + " and " + name_b + " must have the same length".
PyResult check_same_length(const PyValue& a, const PyValue& b, const PyValue& name_a,
                           const PyValue& name_b);

// The checks of the autocorrelation procedures: "the series" is a list of at
// least 3 finite numbers, not constant, and "the lag k" a whole number from lo
// to len(x) - 1. Gives the tuple (list of floats, int).
PyResult check_series_and_lag(const PyValue& x, const PyValue& k, const PyValue& lo);

// ---- inputs that break double-precision arithmetic ----
// Finite inputs can still carry a computation past the float range (squares
// of 1e200) or down to a zero it divides by (squares of 1e-200). That is a
// property of the input, so the procedure refuses in its own words rather
// than reporting a defect or an unchecked value.

// "the values are too large for this computation in double precision:
// rescale " + what, and the same with "too small".
std::string too_large_to_compute(std::string_view what);
std::string too_small_to_compute(std::string_view what);

// None, or a refusal with `sentence` when a float in v (a number, a list or
// tuple of them, or the values of a result dict, at any depth) is an infinity
// or NaN. Costs no work-budget steps.
PyResult check_in_double_range(const PyValue& v, std::string_view sentence);

// The result r of a body or of a step, refused with `sentence` when it failed
// with Overflow or check_in_double_range refuses it; other errors pass.
PyResult in_double_range(PyResult r, std::string_view sentence);

// r itself, or for an error of `kind` the refusal `sentence`.
template <class T>
std::expected<T, nuvo::PyError> refuse_error(std::expected<T, nuvo::PyError> r, nuvo::ErrorKind kind,
                                             std::string_view sentence) {
  if (!r && r.error().kind == kind) return std::unexpected(nuvo::value_error(std::string(sentence)));
  return r;
}

// r itself, or for an Overflow error the refusal `sentence`: for a step whose
// only way to overflow is an input beyond the range of its squares.
template <class T>
std::expected<T, nuvo::PyError> refuse_overflow(std::expected<T, nuvo::PyError> r, std::string_view sentence) {
  return refuse_error(std::move(r), nuvo::ErrorKind::Overflow, sentence);
}

// r itself, or for a ZeroDivision error the refusal `sentence`: for a step
// whose divisor the checks before it have shown to be nonzero in exact
// arithmetic, so that only underflow can make it zero.
template <class T>
std::expected<T, nuvo::PyError> refuse_underflow(std::expected<T, nuvo::PyError> r, std::string_view sentence) {
  return refuse_error(std::move(r), nuvo::ErrorKind::ZeroDivision, sentence);
}

// True when the residuals of a fit to the values x are zero up to the
// rounding of x's own level: each within a few units in the last place of
// max|x| (all exactly zero when x is all zeros). An exact fit leaves such
// noise rather than clean zeros, and a statistic divided by its variance
// would report the noise as a result; real variation of a few dozen units in
// the last place is data and is tested.
bool is_rounding_noise(std::span<const double> residuals, std::span<const double> x);

// float(format(v, ".12g")) + 0.0: 12 significant digits, negative zero as 0.0.
PyResult round12(const PyValue& v);
// Whether every number within `error` of `value` has the same 12
// significant digits: round12 of any of them is round12 of the exact one.
bool round12_decided(double value, double error);
// How far a finite double lies from the nearest boundary of 12-digit
// rounding, to about 64 bits.
long double round12_boundary_distance(double value);

// The 0.975 quantile of the standard normal distribution, 1.959963984540054.
PyValue Z_975();

// The list [1.0, 2.0, ..., n]; empty when n < 1. n + 1 must be an int.
PyResult time_index(const PyValue& n);

}  // namespace time_series
