/*
 * Builds a range's runtime ints by repeated addition, testing the stop before each append.
 */
#include "procedures/range_list.h"

namespace time_series {

using namespace nuvo;

std::vector<PyValue> range_list(std::int64_t step, std::int64_t start, std::int64_t stop) {
  std::vector<PyValue> values;
  if (step == 0) return values;
  for (std::int64_t v = start; step > 0 ? v < stop : v > stop;) {
    values.push_back(make_int(v));
    // A sum past 64 bits is past every stop; its wrapped value could keep the loop running.
    if (__builtin_add_overflow(v, step, &v)) break;
  }
  return values;
}

}  // namespace time_series
