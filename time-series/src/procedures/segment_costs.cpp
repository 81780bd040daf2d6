#include "procedures/segment_costs.h"

#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "procedures/autocorrelation.h"
#include "procedures/float_arith.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"
#include "py/iter.h"
#include "py/power.h"

namespace time_series {

using namespace nuvo;

namespace {

// The sum for a list of doubles and their float mean: a subtraction counted
// per item up to the first square that overflows.
PyResult float_sse(std::span<const double> x, double mean) {
  std::vector<double> deviations(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) deviations[i] = x[i] - mean;
  std::vector<double> squares(x.size());
  const std::size_t made = float_squares(deviations, squares);
  if (made < x.size()) {
    NUVO_CHECK(charge_steps(made + 1));
    return std::unexpected(overflow_error());
  }
  NUVO_CHECK(charge_steps(x.size()));
  NUVO_TRY(total, float_fsum(squares));
  return make_float(total);
}

}  // namespace

PyResult segment_sse(const PyValue& x) {
  NUVO_TRY(m, series_mean(x));
  // Finite values whose sum passed the float range: the exact sum overflows
  // here, as fsum's does, rather than giving deviations and squares of inf.
  if (m.is(Kind::Float) && !std::isfinite(m.as_float())) return std::unexpected(overflow_error());
  if (is_seq(x) && m.is(Kind::Float))
    if (const auto floats = seq_view(x).floats()) return float_sse(*floats, m.as_float());
  NUVO_TRY(it, py_iter(x));
  std::vector<PyValue> squares;
  const PyValue two = make_int(2);
  while (std::optional<PyValue> v = iter_next(it)) {
    NUVO_TRY(d, py_sub(*v, m));
    NUVO_TRY(square, py_pow(d, two));
    squares.push_back(std::move(square));
  }
  return py_fsum(make_list(std::move(squares)));
}

PyResult segment_cost(const PyValue& x) {
  if (!truthy(x)) return make_float(0.0);
  return segment_sse(x);
}

}  // namespace time_series
