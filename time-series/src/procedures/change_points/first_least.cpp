#include "procedures/change_points/first_least.h"

namespace time_series {

void FirstLeastSearch::keep(std::int64_t candidate, CostRange cost) {
  // A cost known exactly that an earlier exactly known cost already reaches
  // can never be the first least: a constant series offers millions of these.
  if (cost.low == cost.high) {
    if (cost.low >= least_known_) return;
    least_known_ = cost.low;
  }
  least_high_ = std::min(least_high_, cost.high);
  offers_.push_back({candidate, cost});
  // Drop the kept offers that a later, lower upper end has ruled out, now and
  // then, so that the list stays short.
  if (offers_.size() > 2 * kept_after_pruning_ + 64) {
    std::erase_if(offers_, [this](const Offer& o) { return o.cost.low > least_high_; });
    kept_after_pruning_ = offers_.size();
  }
}

}  // namespace time_series
