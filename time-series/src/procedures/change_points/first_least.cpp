#include "procedures/change_points/first_least.h"

#include <algorithm>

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

const FirstLeastSearch::Offer* FirstLeastSearch::only_reaching() const {
  const Offer* only = nullptr;
  for (const Offer& offer : offers_) {
    if (offer.cost.low > least_high_) continue;
    if (only) return nullptr;
    only = &offer;
  }
  return only;
}

std::size_t FirstLeastSearch::undecided() const {
  if (only_reaching()) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(
      offers_, [this](const Offer& o) { return o.cost.low <= least_high_ && o.cost.low != o.cost.high; }));
}

}  // namespace time_series
