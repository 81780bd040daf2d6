#include "procedures/change_points/cusum.h"
#include "procedures/change_points/penalised.h"
#include "procedures/change_points/split_search.h"
#include "procedures/families.h"

namespace time_series {

std::span<const NativeProcedure> change_point_table() {
  static constexpr NativeProcedure table[] = {
      body<change_point_mean_shift>("change_point_mean_shift", {req("x"), opt_int("min_size", 2)})
          .holding_per_list_value(136),
      // The search grows with n^2; a constant series, its worst case, takes
      // some 32 s of CPU at 50,000 values: this length stays within about 25 s.
      body<two_change_points>("two_change_points", {req("x"), opt_int("min_size", 2)})
          .at_most_list_values_in_time(44'000),
      // The partitioning grows with n^2: about 9 s at this length on a busy
      // machine, the answer and its self-check together.
      body<penalised_change_points>("penalised_change_points", {req("x"), req("penalty")})
          .at_most_list_values_in_time(50'000),
      body<tabular_cusum>("tabular_cusum", {req("x"), req("mu0"), req("k"), req("h")}),
      body<cusum_change_point>("cusum_change_point", {req("x")}),
  };
  return table;
}

}  // namespace time_series
