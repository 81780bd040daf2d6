/*
 * Turns runtime arguments into checked numbers and float lists, or into a value error that opens
 * with the argument's name. The number checks pass through is_finite_number before they convert;
 * the series checks start from check_finite_list and add length, then constancy or sign, so a
 * later test can rely on the earlier ones. Results are tested on the way out for doubles that left
 * the finite range, and the last helpers deal with rounding to 12 significant digits.
 */
#include "procedures/checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <emmintrin.h>

#include "procedures/float_arith.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/iter.h"
#include "pyfmt.h"
#include "pymath.h"

namespace time_series {

using namespace nuvo;

namespace {

// str(v) as format(v, "") gives it: the text of a name or a bound.
std::expected<std::string, PyError> text_of(const PyValue& v) {
  NUVO_TRY(text, py_format(v, ""));
  return str_text(text);
}

// The refusal name + rule + tail, tail being the text of `bound` when given.
PyResult refuse(const PyValue& name, std::string_view rule, const PyValue* bound = nullptr,
                std::string_view tail = {}) {
  // The texts are made only once a refusal is certain; if formatting the name or the bound fails,
  // that error is returned in place of the refusal.
  NUVO_TRY(message, text_of(name));
  message += rule;
  if (bound != nullptr) {
    NUVO_TRY(bound_text, text_of(*bound));
    message += bound_text;
  }
  message += tail;
  return std::unexpected(value_error(std::move(message)));
}

// The three tests of a finite number: not a bool, an int or a float, and
// finite. Errors of the finiteness test itself (an int too large for a double)
// pass through.
std::expected<bool, PyError> is_finite_number(const PyValue& v) {
  if (v.is(Kind::Float)) return std::isfinite(v.as_float());  // what math.isfinite gives
  // Other kinds give false rather than an error, which leaves the wording of the refusal to the
  // caller.
  if (!v.is(Kind::Int) && !v.is(Kind::BigInt)) return false;
  NUVO_TRY(finite, math_call("isfinite", v));
  return truthy(finite);
}

// Whether every double is finite, in one pass without early exit.
bool all_finite(std::span<const double> values) {
  // v * 0 is a zero for a finite v and NaN for the rest: sums of them in
  // eight running lanes, held in four vector registers (as an array the
  // compiler stored them back every value), are all zeros only where every
  // value is finite.
  constexpr std::size_t kLanes = 8;
  const __m128d zero = _mm_setzero_pd();
  __m128d a = zero, b = zero, c = zero, d = zero;
  // The length rounded down to a multiple of eight: of 19 values, 16 go through the registers and
  // the last three through the scalar loop.
  const std::size_t whole = values.size() - values.size() % kLanes;
  for (std::size_t i = 0; i < whole; i += kLanes) {
    a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(&values[i]), zero));
    b = _mm_add_pd(b, _mm_mul_pd(_mm_loadu_pd(&values[i + 2]), zero));
    c = _mm_add_pd(c, _mm_mul_pd(_mm_loadu_pd(&values[i + 4]), zero));
    d = _mm_add_pd(d, _mm_mul_pd(_mm_loadu_pd(&values[i + 6]), zero));
  }
  std::array<double, kLanes> lanes;
  _mm_storeu_pd(&lanes[0], a);
  _mm_storeu_pd(&lanes[2], b);
  _mm_storeu_pd(&lanes[4], c);
  _mm_storeu_pd(&lanes[6], d);
  for (std::size_t i = whole; i < values.size(); ++i) lanes[0] += values[i] * 0.0;
  // A NaN stays in its lane through all later additions and equals nothing, so one bad value
  // anywhere fails the test. This needs strict floating-point rules: a build that assumes there
  // are no NaNs would break it. An empty span leaves the lanes at zero and passes.
  return std::ranges::all_of(lanes, [](double lane) { return lane == 0.0; });
}

// Walks a nested result: lists, tuples and the values of a dict recurse, while dict keys are not
// looked at and other kinds, such as ints, count as finite.
bool all_finite(const PyValue& v) {
  if (v.is(Kind::Float)) return std::isfinite(v.as_float());
  if (v.is(Kind::Complex)) {
    const PyValue::ComplexParts z = v.as_complex();
    return std::isfinite(z.re) && std::isfinite(z.im);
  }
  if (v.is(Kind::List) || v.is(Kind::Tuple)) {
    const SeqView items = seq_view(v);
    if (const auto floats = items.floats()) return all_finite(*floats);
    for (const PyValue item : items)
      if (!all_finite(item)) return false;
    return true;
  }
  if (v.is(Kind::Dict)) {
    for (const auto& [key, value] : dict_pairs(v))
      if (!all_finite(value)) return false;
  }
  return true;
}

// The 12 significant digits of a double, as round12 writes them.
std::array<char, 32> twelve_digits(double value) {
  // The array starts zeroed so that equal texts also have equal bytes after them, which lets
  // round12_decided compare whole arrays. The longest texts, such as -1.23456789012e-308 with 19
  // characters, fit.
  std::array<char, 32> digits{};
  std::snprintf(digits.data(), digits.size(), "%.11e", value);
  return digits;
}

}  // namespace

// The result is a float even for an int argument, so callers may read it with as_float.
PyResult check_finite(const PyValue& v, const PyValue& name) {
  NUVO_TRY(ok, is_finite_number(v));
  if (!ok) return refuse(name, " must be a finite number");
  return py_float(v);
}

PyResult check_whole(const PyValue& v, const PyValue& name, const PyValue& lo, const PyValue& hi) {
  NUVO_TRY(finite, is_finite_number(v));
  if (!finite) return refuse(name, " must be a whole number");
  NUVO_TRY(as_float, py_float(v));
  NUVO_TRY(whole, py_int(v));
  // The int conversion cuts off the fraction, so a fractional value no longer equals its int: 2.5
  // becomes 2 and is refused, while 3.0 becomes 3 and is returned as the int.
  if (!values_equal(as_float, whole)) return refuse(name, " must be a whole number");
  // None leaves a side open. Both bounds are themselves admissible: with lo = 1, the value 1
  // passes and 0 is refused.
  if (!lo.is(Kind::None)) {
    NUVO_TRY(below, py_lt(whole, lo));
    if (below) return refuse(name, " must be at least ", &lo);
  }
  if (!hi.is(Kind::None)) {
    NUVO_TRY(above, py_lt(hi, whole));
    if (above) return refuse(name, " must be at most ", &hi);
  }
  return whole;
}

PyResult check_positive(const PyValue& v, const PyValue& name) {
  NUVO_TRY(f, check_finite(v, name));
  NUVO_TRY(not_positive, py_le(f, make_int(0)));
  // Zero of either sign is refused along with the negatives.
  if (not_positive) return refuse(name, " must be positive");
  return f;
}

PyResult check_unit_interval(const PyValue& v, const PyValue& name) {
  NUVO_TRY(f, check_finite(v, name));
  NUVO_TRY(above_zero, py_lt(make_int(0), f));
  // Works as the chained comparison 0 < f <= 1: the upper test runs only once the lower one has
  // held, and 1 itself passes.
  bool inside = above_zero;
  if (inside) {
    NUVO_TRY(at_most_one, py_le(f, make_int(1)));
    inside = at_most_one;
  }
  if (!inside) return refuse(name, " must lie in (0, 1]");
  return f;
}

PyResult check_finite_list(const PyValue& x, const PyValue& name) {
  if (is_seq(x)) {
    if (const auto floats = seq_view(x).floats()) {
      if (!all_finite(*floats)) return refuse(name, " must contain finite numbers only");
      // The doubles are copied, so the caller gets a new list even when x already holds only
      // floats.
      return make_float_list(std::vector<double>(floats->begin(), floats->end()));
    }
  }
  NUVO_TRY(it, py_iter(x));
  std::vector<double> floats;
  // Items are tested as they are drawn, so an iterator is read no further than its first bad item.
  while (std::optional<PyValue> item = iter_next(it)) {
    NUVO_TRY(ok, is_finite_number(*item));
    if (!ok) return refuse(name, " must contain finite numbers only");
    NUVO_TRY(f, py_float(*item));
    floats.push_back(f.as_float());
  }
  return make_float_list(std::move(floats));
}

// Returns x itself, not a copy, when it is a list of finite doubles, so the result then shares x's
// storage. Anything else is converted, or scanned again and refused, by check_finite_list.
PyResult check_finite_floats(const PyValue& x, const PyValue& name) {
  if (x.is(Kind::List))
    if (const auto floats = seq_view(x).floats(); floats && all_finite(*floats)) return x;
  return check_finite_list(x, name);
}

PyResult check_min_length(const PyValue& x, const PyValue& n, const PyValue& name) {
  NUVO_TRY(length, py_len(x));
  NUVO_TRY(too_short, py_lt(length, n));
  if (too_short) return refuse(name, " needs at least ", &n, " values");
  return make_none();
}

// Contents are checked before length, so a list that is too short and also holds a NaN is refused
// for the NaN.
PyResult check_series(const PyValue& x, std::int64_t min_length) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  NUVO_CHECK(check_min_length(series, make_int(min_length), name));
  return series;
}

PyResult check_varying_series(const PyValue& x, std::int64_t min_length) {
  NUVO_TRY(series, check_series(x, min_length));
  NUVO_CHECK(check_not_constant(series, make_str("the series")));
  return series;
}

PyResult check_positive_series(const PyValue& x, std::int64_t min_length) {
  NUVO_TRY(series, check_series(x, min_length));
  NUVO_CHECK(check_positive_list(series, make_str("the series")));
  return series;
}

PyResult check_not_constant(const PyValue& x, const PyValue& name) {
  if (is_seq(x)) {
    // An empty list, or a sequence that offers no plain doubles, goes on to py_min_max below.
    if (const auto floats = seq_view(x).floats(); floats && !floats->empty()) {
      // The steps of max and min; their results are equal exactly when the
      // first item is a number that every other number equals (max and min
      // pass over a NaN after the first item).
      NUVO_CHECK(charge_steps(2 * (floats->size() - 1)));
      const double first = floats->front();
      bool equal = first == first;
      // A NaN after the first item is passed over: 2, NaN, 2 counts as constant, while NaN, 2, 2
      // does not, because its first item already fails the test above.
      for (const double v : *floats) equal &= (v == first) | (v != v);
      if (equal) return refuse(name, " must not be constant");
      return make_none();
    }
  }
  const PyValue args[] = {x};
  NUVO_TRY(largest, py_min_max(args, true));
  NUVO_TRY(smallest, py_min_max(args, false));
  if (values_equal(largest, smallest)) return refuse(name, " must not be constant");
  return make_none();
}

PyResult check_positive_list(const PyValue& x, const PyValue& name) {
  NUVO_TRY(items, iterate_value(x));
  // All comparisons finish before any is judged, so an error from comparing a later item comes
  // ahead of the refusal for an earlier non-positive one.
  std::vector<bool> not_positive;
  not_positive.reserve(items.size());
  for (const PyValue& item : items) {
    NUVO_TRY(le, py_le(item, make_int(0)));
    not_positive.push_back(le);
  }
  for (bool bad : not_positive)
    if (bad) return refuse(name, " must contain positive values only");
  return make_none();
}

PyResult check_same_length(const PyValue& a, const PyValue& b, const PyValue& name_a,
                           const PyValue& name_b) {
  NUVO_TRY(length_a, py_len(a));
  NUVO_TRY(length_b, py_len(b));
  if (values_equal(length_a, length_b)) return make_none();
  NUVO_TRY(second, text_of(name_b));
  // refuse formats a single name, so the second one is worked into the rule text.
  const std::string tail = " and " + second + " must have the same length";
  return refuse(name_a, tail);
}

PyResult check_series_and_lag(const PyValue& x, const PyValue& k, const PyValue& lo) {
  NUVO_TRY(floats, check_varying_series(x, 3));
  NUVO_TRY(length, py_len(floats));
  // The largest lag is one less than the length: ten values allow lags up to 9. With at least
  // three values required above, this bound is never below 2.
  NUVO_TRY(hi, py_sub(length, make_int(1)));
  NUVO_TRY(lag, check_whole(k, make_str("the lag k"), lo, hi));
  return make_tuple({std::move(floats), std::move(lag)});
}

std::string too_large_to_compute(std::string_view what) {
  return "the values are too large for this computation in double precision: rescale " + std::string(what);
}

std::string too_small_to_compute(std::string_view what) {
  return "the values are too small for this computation in double precision: rescale " + std::string(what);
}

PyResult check_in_double_range(const PyValue& v, std::string_view sentence) {
  if (!all_finite(v)) return std::unexpected(value_error(std::string(sentence)));
  return make_none();
}

PyResult in_double_range(PyResult r, std::string_view sentence) {
  // r is passed on before it is unwrapped, so refuse_overflow sees an error as well as a value;
  // only a result that comes through as a value has its doubles tested next.
  NUVO_TRY(result, refuse_overflow(std::move(r), sentence));
  NUVO_CHECK(check_in_double_range(result, sentence));
  return result;
}

bool is_rounding_noise(std::span<const double> residuals, std::span<const double> x) {
  // Rounding the fit to the series' own level leaves an error of about one
  // unit in its last place, whatever the length; a few units allow for the
  // sums on the way.
  constexpr double kUnits = 4.0;
  const double level = largest_magnitude(x);
  // The gap between level and the next double towards zero. For a level of 1000 it is 2^-43, about
  // 1.1e-13, so residuals up to about 4.5e-13 count as noise. For a level of 0 it is 0, and only
  // residuals that are all zero pass.
  const double unit = level - std::nextafter(level, 0.0);
  return largest_magnitude(residuals) <= kUnits * unit;
}

PyResult round12(const PyValue& v) {
  NUVO_TRY(text, py_format(v, ".12g"));
  NUVO_TRY(f, py_float(text));
  // Adding 0.0 turns a negative zero into a positive one and leaves other values as they are.
  return py_add(f, make_float(0.0));
}

bool round12_decided(double value, double error) {
  // Written as a negated comparison so that a NaN error is turned away too.
  if (!std::isfinite(value) || !(error >= 0.0)) return false;
  // Each end rounded outwards by a spacing: the difference rounded once.
  const double low = std::nextafter(value - error, -std::numeric_limits<double>::infinity());
  const double high = std::nextafter(value + error, std::numeric_limits<double>::infinity());
  // Rounding keeps order, so when both ends write the same digits, everything between them does as
  // well. An interval around zero has ends of opposite sign and is therefore never decided.
  return twelve_digits(low) == twelve_digits(high);
}

// Measures how far value lies from the nearer of the two points half a unit of the twelfth digit
// either side of its rounded form. For 123.0 the exponent is 2, the place is 10^(2 - 11) = 1e-9,
// and the distance is 5e-10. The value must be finite, since the exponent is found by the 'e' in
// its text.
long double round12_boundary_distance(double value) {
  const std::array<char, 32> digits = twelve_digits(value);
  const char* exponent = std::strchr(digits.data(), 'e');
  const long double place = std::pow(10.0L, std::strtol(exponent + 1, nullptr, 10) - 11);
  const long double written = std::strtold(digits.data(), nullptr);
  return std::min(std::fabs(value - (written - place / 2)), std::fabs(value - (written + place / 2)));
}

// Built at a thread's first call and reused by its later ones; each thread has its own.
PyValue Z_975() {
  thread_local const PyValue z = make_float(1.959963984540054);
  return z;
}

// Gives the floats 1.0 to n: 1.0, 2.0, 3.0 for n = 3, and an empty list for n = 0 or less.
PyResult time_index(const PyValue& n) {
  NUVO_TRY(stop, py_add(n, make_int(1)));
  // The kind is tested on n + 1, so the largest 64-bit n is refused as well, and a float n fails
  // as not being an integer.
  if (stop.is(Kind::BigInt)) return std::unexpected(unsupported("an integer beyond 64 bits"));
  if (!stop.is(Kind::Int)) return std::unexpected(type_error("an integer is required"));
  std::vector<PyValue> times;
  for (std::int64_t t = 1; t < stop.as_int(); ++t) times.push_back(make_float(static_cast<double>(t)));
  return make_list(std::move(times));
}

}  // namespace time_series
