#include "procedures/change_points/cusum.h"
#include "procedures/change_points/penalised.h"
#include "procedures/change_points/split_search.h"
#include "procedures/families.h"

namespace time_series {

std::span<const NativeProcedure> change_point_table() {
  static constexpr NativeProcedure table[] = {
      body<change_point_mean_shift>("change_point_mean_shift", {req("x"), opt_int("min_size", 2)})
          .holding_per_list_value(136),
      body<two_change_points>("two_change_points", {req("x"), opt_int("min_size", 2)}),
      body<penalised_change_points>("penalised_change_points", {req("x"), req("penalty")}),
      body<tabular_cusum>("tabular_cusum", {req("x"), req("mu0"), req("k"), req("h")}),
      body<cusum_change_point>("cusum_change_point", {req("x")}),
  };
  return table;
}

}  // namespace time_series
