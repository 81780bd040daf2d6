#pragma once
// Simple exponential smoothing of a whole series with one smoothing constant,
// and the choice of the best constant from a list of candidates.
#include <expected>
#include <vector>

#include "procedures/recursion_ladder.h"
#include "py/value.h"

namespace time_series {

// The level a smoothing starts from: l0 when given (it must be finite), else
// the series' first value.
nuvo::PyResult initial_level(const nuvo::PyValue& series, const nuvo::PyValue& l0);

// {forecast, sse}: the final level (the next period's forecast) and the sum of
// the squared one-step errors, the first observation's included. l0 None
// starts the level at the first observation.
nuvo::PyResult simple_exponential_smoothing(nuvo::PyValue x, nuvo::PyValue alpha, nuvo::PyValue l0);

// The same outputs as doubles, with the run that gave them and those its
// bounds leave untrusted on their own value (recursion_ladder.h): where the
// work ended, or where the outputs were judged on the data's scale.
struct LevelAnswer {
  double forecast, sse;
  Route route;
  std::vector<LooseOutput> loose = {};
  LadderStop stopped = LadderStop::kPrecision;  // why they are loose
};
std::expected<LevelAnswer, nuvo::PyError> simple_smoothing_answer(const nuvo::PyValue& x, const nuvo::PyValue& alpha,
                                                                  const nuvo::PyValue& l0);

// {alpha, sse, forecast} of the candidate with the smallest sse; of equal
// ones the first listed wins. Each candidate smooths from the first observation.
nuvo::PyResult ses_best_alpha(nuvo::PyValue x, nuvo::PyValue alphas);

}  // namespace time_series
