/*
 * Mean and square on plain doubles that pass on the runtime's failures.
 */
#include "procedures/float_arith.h"

#include "py/power.h"

namespace time_series {

using namespace nuvo;

std::expected<double, PyError> float_mean(std::span<const double> values) {
  NUVO_TRY(total, float_fsum(values));
  // Charged before the division, so a passed work limit wins over the zero division.
  NUVO_CHECK(charge_steps(1));
  return float_divide(total, static_cast<double>(values.size()));
}

std::expected<double, PyError> float_square(double x) {
  NUVO_TRY(square, float_pow(x, 2.0));
  return square.as_float();
}

}  // namespace time_series
