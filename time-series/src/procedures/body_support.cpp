/*
 * Supplies the conversions and error helpers that procedure bodies share, plus a channel for
 * stated assumptions. That channel is a thread-local pointer: a HeardAssumptions object aims it at
 * a caller's vector, and state_assumption appends there or drops the sentence when nobody listens.
 */
#include "procedures/body_support.h"

#include <vector>

#include "panic.h"
#include "py/builtins.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

PyValue outputs(std::initializer_list<std::pair<std::string_view, PyValue>> entries) {
  std::vector<std::pair<PyValue, PyValue>> pairs;
  pairs.reserve(entries.size());
  for (const auto& [symbol, value] : entries) pairs.emplace_back(make_str(std::string(symbol)), value);
  return make_dict(std::move(pairs));
}

std::vector<double> float_items(const PyValue& floats) {
  const SeqView items = seq_view(floats);
  if (const auto packed = items.floats()) return std::vector<double>(packed->begin(), packed->end());
  std::vector<double> values;
  values.reserve(items.size());
  for (const PyValue item : items) {
    // An int item is not converted but panics, so callers must pass checked floats.
    if (!item.is(Kind::Float)) panic("float_items: an item is not a float");
    values.push_back(item.as_float());
  }
  return values;
}

std::span<const double> float_view(const PyValue& floats) {
  const SeqView items = seq_view(floats);
  if (const auto packed = items.floats()) return *packed;
  // An empty list need not be packed, so it gives an empty span instead of a panic.
  if (items.size() != 0) panic("float_view: the list is not packed floats");
  return {};
}

PyValue float_list(std::span<const double> values) {
  return make_float_list(std::vector<double>(values.begin(), values.end()));
}

std::unexpected<PyError> refuse(std::string sentence) {
  return std::unexpected(value_error(std::move(sentence)));
}

namespace {

// Null means no listener on this thread; the vector belongs to whoever made the listener.
thread_local std::vector<std::string>* heard_assumptions = nullptr;

}  // namespace

void state_assumption(std::string sentence) {
  if (heard_assumptions != nullptr && !sentence.empty()) heard_assumptions->push_back(std::move(sentence));
}

// The previous target is saved first, so listeners can nest: the innermost hears, and its
// destructor hands back to the outer one. They must end in reverse order, and `heard` must outlive
// the object.
HeardAssumptions::HeardAssumptions(std::vector<std::string>& heard) : before_(heard_assumptions) {
  heard_assumptions = &heard;
}

HeardAssumptions::~HeardAssumptions() { heard_assumptions = before_; }

PyResult slice(const PyValue& x, const PyValue& start, const PyValue& stop) {
  NUVO_TRY(from, to_index(start));
  NUVO_TRY(to, to_index(stop));
  return py_slice(x, from, to);
}

}  // namespace time_series
