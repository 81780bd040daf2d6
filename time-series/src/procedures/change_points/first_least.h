#pragma once
// The first candidate of least cost, as a scan in candidate order keeps it
// (replacing the best only on a strictly lower cost), found from cost ranges
// with exact costs computed only where two or more ranges reach the least
// upper end.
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

  // The first least candidate and its cost. Where one range alone reaches
  // the least upper end, its candidate is the least, every other costing
  // more, and its cost stays that range: exact_cost(the candidate) gives
  // it. Otherwise each candidate whose range reaches it is computed exactly
  // (a range of one double is the cost itself) and the cost is one double.
  // At least one candidate was offered.
  struct Least {
    std::int64_t candidate;
    CostRange cost;
  };
  template <class ExactCost>
  Least resolve(ExactCost&& exact_cost) const {
    if (const Offer* only = only_reaching()) return {only->candidate, only->cost};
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
    return {best, {best_cost, best_cost}};
  }

  // How many candidates resolve would compute exactly.
  std::size_t undecided() const;

 private:
  using Offer = Least;

  void keep(std::int64_t candidate, CostRange cost);
  // The offer whose range alone reaches the least upper end, if one does.
  const Offer* only_reaching() const;

  std::vector<Offer> offers_;
  std::size_t kept_after_pruning_ = 0;
  double least_high_ = std::numeric_limits<double>::infinity();
  double least_known_ = std::numeric_limits<double>::infinity();
};

// The cost of a resolved least candidate as one double.
template <class ExactCost>
double exact_cost_of(const FirstLeastSearch::Least& least, ExactCost&& exact_cost) {
  return least.cost.low == least.cost.high ? least.cost.low : exact_cost(least.candidate);
}

}  // namespace time_series
