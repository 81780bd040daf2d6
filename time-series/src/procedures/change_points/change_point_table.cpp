#include "procedures/change_points/cusum.h"
#include "procedures/change_points/penalised.h"
#include "procedures/change_points/split_search.h"
#include "procedures/families.h"

namespace time_series {

std::span<const BodyEntry> change_point_table() {
  static constexpr BodyEntry table[] = {
      body<change_point_mean_shift>("change_point_mean_shift"),
      body<two_change_points>("two_change_points"),
      body<penalised_change_points>("penalised_change_points"),
      body<tabular_cusum>("tabular_cusum"),
      body<cusum_change_point>("cusum_change_point"),
  };
  return table;
}

}  // namespace time_series
