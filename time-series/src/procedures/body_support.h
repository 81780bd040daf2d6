#pragma once
// Small pieces the procedure bodies share: the result dict, the body's own
// refusal and a slice whose bounds are runtime ints.
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/value.h"

namespace time_series {

// The result of a body: a dict of the output symbols in the order given.
nuvo::PyValue outputs(std::initializer_list<std::pair<std::string_view, nuvo::PyValue>> entries);

// The items of a list of floats (as check_finite_list returns it) as doubles,
// for loops that run on plain arrays.
std::vector<double> float_items(const nuvo::PyValue& floats);

// The doubles a packed list of floats (as check_finite_list returns it)
// stores, read in place while the list lives unchanged.
std::span<const double> float_view(const nuvo::PyValue& floats);

// A new list of the values as floats.
nuvo::PyValue float_list(std::span<const double> values);

// A refusal in the body's own words (kind Value).
std::unexpected<nuvo::PyError> refuse(std::string sentence);

// Adds `sentence` (none where empty) to the assumptions of the answer the
// body is computing, where one is heard (HeardAssumptions): the run that
// answers is, its self-check's run is not.
void state_assumption(std::string sentence);

// Hears what the body states on this thread while it lives.
class HeardAssumptions {
 public:
  explicit HeardAssumptions(std::vector<std::string>& heard);
  ~HeardAssumptions();

 private:
  std::vector<std::string>* before_;
};

// x[start:stop]; the bounds are ints as the runtime computed them.
nuvo::PyResult slice(const nuvo::PyValue& x, const nuvo::PyValue& start, const nuvo::PyValue& stop);

}  // namespace time_series
