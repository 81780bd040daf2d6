#pragma once
// Subscripts, item assignment and slices, and the builtin functions the
// procedures call: len, sorted, float, int, map, zip, enumerate, sum,
// math.fsum, min and max, the call of a function value and the removal of a
// dict entry by a text key.
//
// Every operation that calls a function value first takes the items it works
// on into a vector of its own, so a function that changes the container being
// read (a sort key that appends to the list being sorted) changes nothing
// here. The others read containers in place: nothing they call can change them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "py/value.h"

namespace nuvo {

// The position an index value names in a sequence of `length` items: a bool
// or an int, a negative one counting from the end once. Type "an integer is
// required" for other kinds, Unsupported "an integer beyond 64 bits" for a big
// int, Index when the position is outside the sequence.
std::expected<std::size_t, PyError> index_position(const PyValue& index, std::size_t length);

PyResult getitem_rows(const PyValue& x, const PyValue& key);

// x[key]: a copy of the item of a str, list, tuple or dict, or a re.Match
// group. A missing dict key is Key with the key's repr.
inline PyResult py_getitem(const PyValue& x, const PyValue& key) {
  if (x.is(Kind::List) && key.is(Kind::Int)) [[likely]] {
    const SeqView items = seq_view(x);
    const auto length = static_cast<std::int64_t>(items.size());
    std::int64_t at = key.as_int();
    if (at < 0) at += length;
    if (at >= 0 && at < length) return items[static_cast<std::size_t>(at)];
  }
  return getitem_rows(x, key);
}

// x[key] = value for a list position or a dict key; `value` is taken over.
std::expected<void, PyError> py_setitem(const PyValue& x, const PyValue& key, PyValue value);

// x[start:stop] without a step: a str gives a str, a tuple a tuple, every
// other iterable a list. Bounds are clamped to the items as Python does.
PyResult py_slice(const PyValue& x, std::optional<std::int64_t> start,
                  std::optional<std::int64_t> stop);

// len(x) of a str (code points), list, tuple, dict or set.
PyResult py_len(const PyValue& x);

// sorted(it, key=key, reverse=reverse): a stable sort by the keys' three-way
// ordering. A comparison that fails counts as "not before" and the sort goes
// on; the latest such failure is the result once the sort is done.
PyResult py_sorted(const PyValue& it, const PyValue& key, bool reverse);

// f(*args) of a function value; Type "object is not callable" for any other kind.
PyResult call_value(const PyValue& f, std::span<const PyValue> args);

// float(x): a str is read as a float literal, every other kind converts as a number.
PyResult py_float(const PyValue& x);

// int(x): truncation toward zero for floats and Fractions, base-10 text for a str.
PyResult py_int(const PyValue& x);

// [f(item) for item in it]; the first failure stops the loop.
PyResult py_map(const PyValue& f, const PyValue& it);

// list(zip(a, b)) of exactly two iterables.
PyResult py_zip(const PyValue& a, const PyValue& b);

// list(enumerate(it, start)).
PyResult py_enumerate(const PyValue& it, std::int64_t start);

// sum(it, start): exact for a run of ints, then a compensated float sum when
// every remaining item is a real number, else + item by item. No start is int 0.
PyResult py_sum(const PyValue& it, const PyValue* start = nullptr);

// math.fsum(it): the exactly rounded sum of the items as doubles. Infinities
// and NaN take part in plain IEEE arithmetic (an infinity with any other item
// gives NaN); the callers check their inputs for finiteness first.
PyResult py_fsum(const PyValue& it);

// min(*args) or max(*args): with one argument its items are the candidates.
// The earliest of equal candidates wins; each comparison is a counted `<`.
PyResult py_min_max(std::span<const PyValue> args, bool is_max);

// Removes the first entry whose key is a str equal to `text` byte for byte and
// gives its value; the later entries keep their order. Nothing when no such key.
std::optional<PyValue> dict_pop_str(std::vector<std::pair<PyValue, PyValue>>& entries,
                                    std::string_view text);

}  // namespace nuvo
