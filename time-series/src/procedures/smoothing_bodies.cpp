/*
 * Joins the exponential smoothing table and the trend and average table, in that order, into one
 * list built on the first call.
 */
#include <vector>

#include "procedures/families.h"
#include "procedures/smoothing/tables.h"

namespace time_series {

std::span<const BodyEntry> smoothing_bodies() {
  static const std::vector<BodyEntry> table = [] {
    std::vector<BodyEntry> all;
    for (auto part : {exponential_smoothing_table(), trend_and_average_table()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return table;
}

}  // namespace time_series
