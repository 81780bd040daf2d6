#pragma once
// The first candidate of least cost, as a scan in candidate order keeps it
// (replacing the best only on a strictly lower cost), found from cost ranges
// with the exact cost computed only where a range reaches the least upper end.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "procedures/change_points/cost_bounds.h"

namespace time_series {

class FirstLeastSearch {
 public:
  // Candidates come in increasing order, each with a range holding its cost.
  void offer(std::int64_t candidate, CostRange cost) {
    if (cost.low > least_high_) return;
    keep(candidate, cost);
  }

  // Lowers the ceiling to the upper end of the range of a candidate offered
  // before or after: a range starting above it is never the least.
  void lower_ceiling(double high) { least_high_ = std::min(least_high_, high); }

  // The first candidate whose exact cost is least, and that cost. A candidate
  // whose range starts above some candidate's upper end costs more than the
  // least, so it is never the answer and is not computed; a range of one
  // double is the cost itself. At least one candidate was offered.
  template <class ExactCost>
  std::pair<std::int64_t, double> resolve(ExactCost&& exact_cost) const {
    std::int64_t best = -1;
    double best_cost = 0.0;
    for (const Offer& offer : offers_) {
      if (offer.cost.low > least_high_) continue;
      const double c = offer.cost.low == offer.cost.high ? offer.cost.low : exact_cost(offer.candidate);
      if (best < 0 || c < best_cost) {
        best = offer.candidate;
        best_cost = c;
      }
    }
    return {best, best_cost};
  }

 private:
  void keep(std::int64_t candidate, CostRange cost);

  struct Offer {
    std::int64_t candidate;
    CostRange cost;
  };
  std::vector<Offer> offers_;
  std::size_t kept_after_pruning_ = 0;
  double least_high_ = std::numeric_limits<double>::infinity();
  double least_known_ = std::numeric_limits<double>::infinity();
};

}  // namespace time_series
