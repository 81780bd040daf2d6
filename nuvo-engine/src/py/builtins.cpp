/*
 * Implements the Python built-ins and the subscript, slice and call operations on PyValue, each
 * returning a result or a PyError that stops the work at the first failure. Functions that call
 * back into a function value, for mapping or sort keys, first collect the items in a vector of
 * their own, because the call could change the source. The other loops over an iterable read
 * through an ItemRun, which must stay alive as long as the view taken from it. Sorting works on
 * positions: all keys are computed first, then ordered, and only then are the items moved. Sums
 * and min/max also spend steps of the per-thread work budget.
 */
#include "py/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "num/exact_sum.h"
#include "num/float_text.h"
#include "py/arith.h"
#include "py/bigint.h"
#include "py/budget.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/extension.h"
#include "py/iter.h"
#include "py/repr.h"
#include "text.h"

namespace nuvo {

namespace {

// The items of an iterable for a loop that calls no function value: a list,
// tuple or set is read in place, any other iterable is taken apart once.
class ItemRun {
 public:
  static std::expected<ItemRun, PyError> of(const PyValue& v) {
    ItemRun run;
    if (is_seq(v)) {
      // Keeping the value itself, not just a view, holds the sequence for as long as the run
      // exists.
      run.live_ = v;
      return run;
    }
    auto items = iterate_value(v);
    if (!items) return std::unexpected(std::move(items).error());
    run.owned_ = std::move(*items);
    return run;
  }
  // The view is built on each call from whichever member is in use, so moving the run beforehand
  // is harmless. A view taken earlier from a temporary run would dangle.
  SeqView items() const { return is_seq(live_) ? seq_view(live_) : SeqView(owned_); }

 private:
  PyValue live_;  // None unless the iterable is a list, tuple or set
  std::vector<PyValue> owned_;
};

std::string decimal(std::size_t n) {
  // A 64-bit count has at most 20 digits, so 24 bytes suffice and the conversion cannot fail.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, end);
}

PyValue one_char_str(char32_t c) {
  std::string text;
  append_utf8(text, c);
  return make_str(std::move(text));
}

// A slice bound: absent gives `absent`, a negative one counts from the end
// once, and the result is kept within 0 .. length.
std::size_t slice_bound(std::optional<std::int64_t> bound, std::size_t length, std::size_t absent) {
  if (!bound) return absent;
  const auto n = static_cast<std::int64_t>(length);
  std::int64_t b = *bound;
  // With length 5, a bound of -2 becomes 3, while -9 becomes -4 and is then clamped to 0. A bound
  // of 9 is clamped to 5, so a slice never fails for being out of range.
  if (b < 0) b += n;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(b, 0, n));
}

constexpr std::size_t kMaxIntDigits = 4300;

// Reads an optional sign and decimal digits, with single underscores allowed between digits: "
// -1_000 " gives -1000, while "_1", "1_" and "1__0" are refused. Error texts quote the untrimmed
// input.
PyResult int_from_text(std::string_view original) {
  auto refuse = [&] {
    return std::unexpected(
        value_error("invalid literal for int() with base 10: " + repr_str(original)));
  };
  const std::string_view text = trim_white_space(original);
  std::string_view body = text;
  const bool negative = !body.empty() && body.front() == '-';
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  if (body.empty() || body.front() == '_' || body.back() == '_' ||
      body.find("__") != std::string_view::npos)
    return refuse();
  // Only a minus is carried over, since neither std::from_chars nor mpz_set_str accepts a leading
  // plus.
  std::string digits = negative ? "-" : "";
  for (char c : body) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return refuse();
    digits += c;
  }
  // The limit applies to digits alone, leading zeros included; the sign and the underscores do not
  // count.
  const std::size_t count = digits.size() - (negative ? 1 : 0);
  if (count > kMaxIntDigits)
    return std::unexpected(value_error("Exceeds the limit (" + decimal(kMaxIntDigits) +
                                       " digits) for integer string conversion: value has " +
                                       decimal(count) +
                                       " digits; use sys.set_int_max_str_digits() to increase "
                                       "the limit"));
  // Eighteen digits reach at most 10^18 - 1, below 2^63, so this conversion cannot overflow.
  // Longer text goes through a big integer and still comes back as an inline int when it fits.
  if (count <= 18) {
    std::int64_t small = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), small);
    return make_int(small);
  }
  BigInteger b;
  mpz_set_str(b.get_mpz_t(), digits.c_str(), 10);  // the digits were checked above
  return check_int_size(std::move(b));
}

// Truncates toward zero, so -2.7 gives -2. NaN and the infinities must be turned away first
// because float_to_int requires a finite, integral double.
PyResult int_from_double(double x) {
  if (std::isnan(x)) return std::unexpected(value_error("cannot convert float NaN to integer"));
  if (std::isinf(x)) return std::unexpected(overflow_error());
  return float_to_int(std::trunc(x));
}

// Truncated division rounds toward zero like the float case: -7/2 gives -3, not the floor -4.
PyResult int_from_fraction(const Rational& q) {
  BigInteger quotient;
  mpz_tdiv_q(quotient.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return normalize_int(std::move(quotient));
}

// The keys' order for the sort: whether the pair at `a` goes strictly before
// the pair at `b`. A failing comparison answers "no" and is kept.
class KeyOrder {
 public:
  // A reversed sort looks for Greater instead of flipping the finished order, so equal keys keep
  // their original sequence in both directions.
  KeyOrder(std::span<const PyValue> keys, bool reverse)
      : keys_(keys), wanted_(reverse ? Ordering::Greater : Ordering::Less) {}

  bool operator()(std::size_t a, std::size_t b) {
    auto order = compare_values(keys_[a], keys_[b]);
    if (!order) {
      // A later failure overwrites an earlier one. The sort runs on to its end and the caller
      // checks for a failure afterwards.
      failure_ = std::move(order).error();
      return false;
    }
    return *order == wanted_;
  }

  std::optional<PyError> take_failure() { return std::move(failure_); }

 private:
  std::span<const PyValue> keys_;
  Ordering wanted_;
  std::optional<PyError> failure_;
};

// A stable merge sort: insertion-sorted runs, then merges. Written here
// rather than taken from <algorithm> because the order may be inconsistent
// when comparisons fail, which the standard sorts do not allow.
template <class T, class Before>
void stable_merge_sort(std::vector<T>& v, Before&& before) {
  // Every loop is bounded by indices, never by the comparison's answer, so an inconsistent order
  // can give a poor arrangement but cannot run out of range or lose an element.
  constexpr std::size_t kRun = 16;
  const std::size_t n = v.size();
  for (std::size_t lo = 0; lo < n; lo += kRun) {
    const std::size_t hi = std::min(lo + kRun, n);
    for (std::size_t i = lo + 1; i < hi; ++i) {
      T moving = v[i];
      std::size_t j = i;
      // The test is strict, so an element stops behind an equal one; this keeps the runs stable.
      for (; j > lo && before(moving, v[j - 1]); --j) v[j] = v[j - 1];
      v[j] = moving;
    }
  }
  if (n <= kRun) return;
  std::vector<T> merged(n);
  // For 40 elements the runs are 0-16, 16-32 and 32-40. Width 16 merges the first two and copies
  // the third, width 32 merges the rest, and width 64 ends the loop.
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      // Clamping both ends to n leaves the right run short or empty at the tail; an empty one
      // means the left run is simply copied.
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t i = lo;
      std::size_t j = mid;
      std::size_t k = lo;
      // Runs already in order (the right run's first does not go before the
      // left run's last) are copied as they are.
      if (mid < hi && before(v[mid], v[mid - 1])) {
        while (i < mid && j < hi) merged[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
      }
      while (i < mid) merged[k++] = v[i++];
      while (j < hi) merged[k++] = v[j++];
    }
    // Each pass has filled all n slots of the buffer, so the swap makes it the new input and the
    // old input becomes scratch space.
    v.swap(merged);
  }
}

// The positions of the keys in sorted order when every key is read by
// `plain` as a number of type T whose < is exactly compare_values' order
// (ordered floats, or ints); nothing otherwise.
template <class T, class Plain>
std::optional<std::vector<std::size_t>> sort_plain_keys(std::span<const PyValue> keys, bool reverse,
                                                        Plain plain) {
  // Each key travels with its original position, which becomes the result once the pairs are in
  // order. Only the key is compared, so ties stay in input order.
  std::vector<std::pair<T, std::size_t>> entries;
  entries.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::optional<T> x = plain(keys[i]);
    // One unsuitable key abandons the attempt before anything is sorted, and the caller tries the
    // next method.
    if (!x) return std::nullopt;
    entries.emplace_back(*x, i);
  }
  // Swapping the operands, rather than negating the test, keeps the comparison strict and equal
  // keys stable.
  if (reverse)
    stable_merge_sort(entries, [](const auto& a, const auto& b) { return b.first < a.first; });
  else
    stable_merge_sort(entries, [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> order;
  order.reserve(entries.size());
  for (const auto& entry : entries) order.push_back(entry.second);
  return order;
}

// The positions of the keys in sorted order, or the latest failed comparison.
std::expected<std::vector<std::size_t>, PyError> sort_keys(std::span<const PyValue> keys,
                                                           bool reverse) {
  // NaN is left to the general comparison, because < is false both ways against it and would not
  // give a consistent order here.
  auto ordered_float = [](const PyValue& k) -> std::optional<double> {
    if (k.is(Kind::Float) && !std::isnan(k.as_float())) return k.as_float();
    return std::nullopt;
  };
  auto small_int = [](const PyValue& k) -> std::optional<std::int64_t> {
    if (k.is(Kind::Int)) return k.as_int();
    return std::nullopt;
  };
  // Floats and ints are tried separately: a mixed list falls through to KeyOrder, and large ints
  // are never rounded to doubles. An empty list succeeds here with an empty order.
  if (auto order = sort_plain_keys<double>(keys, reverse, ordered_float)) return std::move(*order);
  if (auto order = sort_plain_keys<std::int64_t>(keys, reverse, small_int)) return std::move(*order);
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  KeyOrder key_order(keys, reverse);
  // The named object is bound by reference, so a failure recorded during the sort can still be
  // read from it on the next line.
  stable_merge_sort(order, key_order);
  if (auto failure = key_order.take_failure()) return std::unexpected(std::move(*failure));
  return order;
}

// Fractions and expressions are left out, so a sum containing one goes through py_add instead of
// being forced into doubles.
bool is_real_number(const PyValue& v) {
  switch (v.kind()) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Float:
    case Kind::Mpf: return true;
    default: return false;
  }
}

// Bool is not included; py_sum accepts bool items by a separate test.
bool is_integer(const PyValue& v) { return v.is(Kind::Int) || v.is(Kind::BigInt); }

// The rest of a sum in doubles with a running compensation (Neumaier's).
PyResult compensated_sum(const PyValue& start, SeqView items) {
  NUVO_TRY(f, to_float(start));
  double c = 0.0;
  for (const PyValue& item : items) {
    NUVO_TRY(h, to_float(item));
    const double t = f + h;
    // The lost part can be recovered exactly only by subtracting from the operand of larger
    // magnitude, hence the two branches.
    if (std::fabs(h) <= std::fabs(f))
      c += (f - t) + h;
    else
      c += (h - t) + f;
    f = t;
  }
  // Once f is infinite, c can be NaN and must not spoil the result. Skipping a zero c also
  // preserves a sum of -0.0, which adding 0.0 would turn positive.
  return make_float(c != 0.0 && std::isfinite(c) ? f + c : f);
}

}  // namespace

std::expected<std::size_t, PyError> index_position(const PyValue& index, std::size_t length) {
  NUVO_TRY(i, to_index(index));
  const auto n = static_cast<std::int64_t>(length);
  // With length 3, -1 becomes 2, while -4 becomes -1 and is rejected. Unlike a slice bound, an
  // index is never clamped.
  if (i < 0) i += n;
  if (i < 0 || i >= n) return std::unexpected(index_error());
  return static_cast<std::size_t>(i);
}

PyResult getitem_rows(const PyValue& x, const PyValue& key) {
  switch (x.kind()) {
    case Kind::Str: {
      // Strings are indexed by character, not by byte, so the whole text is decoded for each
      // access.
      const std::vector<char32_t> chars = collect_chars(str_text(x));
      NUVO_TRY(at, index_position(key, chars.size()));
      return one_char_str(chars[at]);
    }
    case Kind::List:
    case Kind::Tuple: {
      NUVO_TRY(at, index_position(key, seq_size(x)));
      return seq_view(x)[at];
    }
    case Kind::Dict:
      // A dict is a vector of pairs in insertion order, so a lookup is a linear scan using
      // values_equal.
      for (const auto& [k, v] : dict_pairs(x))
        if (values_equal(k, key)) return v;
      return std::unexpected(key_error(py_repr(key)));
    default:
      if (is_extension(x)) return extension_of(x).getitem(x, key);
      return std::unexpected(type_error("object is not subscriptable"));
  }
}

std::expected<void, PyError> py_setitem(const PyValue& x, const PyValue& key, PyValue value) {
  // The replaced item leaves the container first and is released on return.
  if (x.is(Kind::List)) {
    if (value.is(Kind::Float)) {
      // A list held as packed doubles takes a float directly in that storage. Any other value, or
      // any other list, goes through the general items below.
      if (std::vector<double>* floats = packed_floats(x)) {
        NUVO_TRY(at, index_position(key, floats->size()));
        (*floats)[at] = value.as_float();
        return {};
      }
    }
    std::vector<PyValue>& items = seq_items(x);
    NUVO_TRY(at, index_position(key, items.size()));
    value.swap(items[at]);
    return {};
  }
  if (x.is(Kind::Dict)) {
    auto& pairs = dict_pairs(x);
    for (auto& [k, v] : pairs) {
      if (values_equal(k, key)) {
        // Only the value is exchanged: the stored key and its place in the order stay as they
        // were.
        value.swap(v);
        return {};
      }
    }
    PyValue stored_key = key;  // `key` may live in this dict: copy it before the pairs grow
    pairs.emplace_back(std::move(stored_key), std::move(value));
    return {};
  }
  return std::unexpected(type_error("object does not support item assignment"));
}

PyResult py_slice(const PyValue& x, std::optional<std::int64_t> start,
                  std::optional<std::int64_t> stop) {
  if (x.is(Kind::Str)) {
    const std::vector<char32_t> chars = collect_chars(str_text(x));
    const std::size_t lo = slice_bound(start, chars.size(), 0);
    const std::size_t hi = slice_bound(stop, chars.size(), chars.size());
    if (lo >= hi) return make_str("");
    return make_str(chars_to_string(std::span(chars).subspan(lo, hi - lo)));
  }
  NUVO_TRY(run, ItemRun::of(x));
  const SeqView items = run.items();
  const std::size_t lo = slice_bound(start, items.size(), 0);
  const std::size_t hi = slice_bound(stop, items.size(), items.size());
  // Crossed bounds give a count of zero, and lo never exceeds the size, so the subspan below stays
  // valid. For five items, a start of -2 and no stop give lo 3, hi 5 and count 2.
  const std::size_t count = lo < hi ? hi - lo : 0;
  if (const auto floats = items.floats()) {
    const std::span<const double> part = floats->subspan(lo, count);
    return make_float_list(std::vector<double>(part.begin(), part.end()));
  }
  std::vector<PyValue> part;
  part.reserve(count);
  for (std::size_t i = lo; i < lo + count; ++i) part.push_back(items[i]);
  return x.is(Kind::Tuple) ? make_tuple(std::move(part)) : make_list(std::move(part));
}

PyResult py_len(const PyValue& x) {
  switch (x.kind()) {
    case Kind::Str: return make_int(static_cast<std::int64_t>(count_chars(str_text(x))));
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set: return make_int(static_cast<std::int64_t>(seq_size(x)));
    case Kind::Dict: return make_int(static_cast<std::int64_t>(dict_pairs(x).size()));
    default: return std::unexpected(type_error("object has no len()"));
  }
}

PyResult call_value(const PyValue& f, std::span<const PyValue> args) {
  if (!f.is(Kind::Function)) return std::unexpected(type_error("object is not callable"));
  // Hold the function: its call may release the container that holds `f`.
  const PyValue held = f;
  return held.payload<FunctionBox>().call(args);
}

PyResult py_sorted(const PyValue& it, const PyValue& key, bool reverse) {
  // The key function runs once per item, before any comparison, and a failing call ends the sort
  // with nothing reordered.
  NUVO_TRY(items, iterate_value(it));
  std::vector<PyValue> keys;
  keys.reserve(items.size());
  for (const PyValue& item : items) {
    NUVO_TRY(k, call_value(key, std::span(&item, 1)));
    keys.push_back(std::move(k));
  }
  NUVO_TRY(order, sort_keys(keys, reverse));
  std::vector<PyValue> sorted;
  sorted.reserve(items.size());
  // The order holds each position exactly once, so no item is read after being moved from.
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  return make_list(std::move(sorted));
}

PyResult py_float(const PyValue& x) {
  if (x.is(Kind::Str)) {
    if (auto parsed = parse_float_text(str_text(x))) return make_float(*parsed);
    return std::unexpected(value_error("could not convert string to float: " + py_repr(x)));
  }
  NUVO_TRY(d, to_float(x));
  return make_float(d);
}

PyResult py_int(const PyValue& x) {
  switch (x.kind()) {
    case Kind::Bool: return make_int(x.as_bool() ? 1 : 0);
    case Kind::Int:
    case Kind::BigInt: return x;
    case Kind::Float: return int_from_double(x.as_float());
    case Kind::Mpf: return int_from_double(*to_float(x));
    case Kind::Fraction: return int_from_fraction(fraction_value(x));
    case Kind::Str: return int_from_text(str_text(x));
    case Kind::Expr: {
      // An exact rational is truncated without passing through a double, which could round it
      // across an integer.
      if (std::optional<Rational> exact = extension_of(x).exact_value()) return int_from_fraction(*exact);
      NUVO_TRY(d, to_float(x));
      return int_from_double(d);
    }
    default: return std::unexpected(unsupported_operand("int"));
  }
}

PyResult py_map(const PyValue& f, const PyValue& it) {
  NUVO_TRY(items, iterate_value(it));
  std::vector<PyValue> results;
  results.reserve(items.size());
  for (const PyValue& item : items) {
    NUVO_TRY(r, call_value(f, std::span(&item, 1)));
    results.push_back(std::move(r));
  }
  return make_list(std::move(results));
}

PyResult py_zip(const PyValue& a, const PyValue& b) {
  NUVO_TRY(run_a, ItemRun::of(a));
  NUVO_TRY(run_b, ItemRun::of(b));
  const SeqView xs = run_a.items();
  const SeqView ys = run_b.items();
  // The longer input's extra items are ignored.
  const std::size_t n = std::min(xs.size(), ys.size());
  std::vector<PyValue> pairs;
  pairs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) pairs.push_back(make_tuple({xs[i], ys[i]}));
  return make_list(std::move(pairs));
}

PyResult py_enumerate(const PyValue& it, std::int64_t start) {
  NUVO_TRY(run, ItemRun::of(it));
  const SeqView items = run.items();
  std::vector<PyValue> pairs;
  pairs.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    pairs.push_back(make_tuple({make_int(start + static_cast<std::int64_t>(i)), items[i]}));
  return make_list(std::move(pairs));
}

// Adds integers exactly for as long as possible, then picks a method for what remains. For [1, 2,
// 0.5] the first loop stops with acc 3 and k 2, and compensated_sum turns that into 3.5. A null
// start means 0.
PyResult py_sum(const PyValue& it, const PyValue* start) {
  NUVO_TRY(run, ItemRun::of(it));
  const SeqView items = run.items();
  PyValue acc = start ? *start : make_int(0);
  std::size_t k = 0;
  for (; k < items.size() && is_integer(acc) && (is_integer(items[k]) || items[k].is(Kind::Bool)); ++k) {
    NUVO_TRY(next, py_add(acc, items[k]));
    acc = std::move(next);
  }
  if (k == items.size()) return acc;
  const SeqView rest = items.subspan(k);
  // The compensated path is taken only if every remaining item is a real number; otherwise the
  // rest is added left to right with py_add, one budget step per item.
  if (is_real_number(acc) && std::ranges::all_of(rest, is_real_number))
    return compensated_sum(acc, rest);
  for (const PyValue& item : rest) {
    NUVO_TRY(next, py_add(acc, item));
    acc = std::move(next);
  }
  return acc;
}

PyResult py_fsum(const PyValue& it) {
  NUVO_TRY(run, ItemRun::of(it));
  // Packed doubles are summed in place. Other items are all converted first, so one that cannot
  // become a float fails before any summing.
  if (const auto floats = run.items().floats()) return make_float(exact_sum(*floats));
  std::vector<double> values;
  values.reserve(run.items().size());
  for (const PyValue& item : run.items()) {
    NUVO_TRY(x, to_float(item));
    values.push_back(x);
  }
  return make_float(exact_sum(values));
}

namespace {

// The first largest (smallest) of doubles as the loop below finds it with
// float `<`, its steps counted in bulk.
std::expected<double, PyError> float_min_max(std::span<const double> x, bool is_max) {
  // The span must not be empty: the first element is read here, and the step count below would
  // wrap around. The strict tests keep the first of equal values, and a NaN stays only when it
  // comes first: [nan, 1] gives nan, [1, nan] gives 1.
  double best = x[0];
  if (is_max) {
    for (const double v : x.subspan(1)) best = best < v ? v : best;
  } else {
    for (const double v : x.subspan(1)) best = v < best ? v : best;
  }
  // One step per comparison, as in the py_lt loop. Passing the limit discards the result already
  // found.
  NUVO_CHECK(budget_steps(x.size() - 1));
  return best;
}

}  // namespace

PyResult py_min_max(std::span<const PyValue> args, bool is_max) {
  // Declared outside the branch because candidates may point into it until the function returns.
  std::optional<ItemRun> run;
  SeqView candidates = args;
  // A single argument is taken as the iterable to search; several arguments are themselves the
  // candidates.
  if (args.size() == 1) {
    auto items = ItemRun::of(args[0]);
    if (!items) return std::unexpected(std::move(items).error());
    run.emplace(std::move(*items));
    candidates = run->items();
  }
  if (candidates.empty()) return std::unexpected(value_error("min() arg is an empty sequence"));
  if (const auto floats = candidates.floats()) {
    NUVO_TRY(best, float_min_max(*floats, is_max));
    return make_float(best);
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    // The operands swap sides for max so that the test stays a strict "better than", which leaves
    // the first of equal candidates in place.
    NUVO_TRY(better, is_max ? py_lt(candidates[best], candidates[k])
                            : py_lt(candidates[k], candidates[best]));
    if (better) best = k;
  }
  return candidates[best];
}

std::optional<PyValue> dict_pop_str(std::vector<std::pair<PyValue, PyValue>>& entries,
                                    std::string_view text) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].first.is(Kind::Str) && str_text(entries[k].first) == text) {
      // The pair is moved out before the erase shifts later entries down over its slot; the
      // remaining entries keep their order.
      std::pair<PyValue, PyValue> removed = std::move(entries[k]);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(k));
      return std::move(removed.second);
    }
  }
  return std::nullopt;
}

}  // namespace nuvo
