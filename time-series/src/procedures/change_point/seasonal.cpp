/*
 * Estimates one index per season position and takes those indices out of a series. The core checks
 * the input, removes a centred moving-average trend, averages what remains by season position and
 * rescales those averages by their own mean. Both public procedures run that core, and the
 * adjusting one then applies the indices to the checked series the core hands back. The first step
 * that fails ends the call with its error.
 */
#include "procedures/change_point/seasonal.h"

#include <cstdint>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/smoothing/moving_averages.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// The trend of each position: the centred moving average of one season's
// length (2 x m for an even m) where it exists, None for the first and the
// last m // 2 positions.
PyResult centred_trend(const PyValue& x, const PyValue& m) {
  const auto n = static_cast<std::int64_t>(seq_items(x).size());
  // Both m = 4 and m = 5 give h = 2, so for n = 10 the loop fills t = 2 to 7.
  const std::int64_t h = m.as_int() / 2;
  const PyValue half_span = make_int(h);
  // A default PyValue is None, which marks the positions the loop never reaches.
  std::vector<PyValue> trend(static_cast<std::size_t>(n));
  for (std::int64_t t = h; t < n - h; ++t) {
    // The 2h + 1 points around t number exactly m when m is odd and m + 1 when it is even, hence
    // the flag.
    NUVO_TRY(mean, centred_mean(x, make_int(t), half_span, m, m.as_int() % 2 == 1));
    trend[static_cast<std::size_t>(t)] = std::move(mean);
  }
  return make_list(std::move(trend));
}

// x / s when multiplicative, else x - s.
PyResult take_out(const PyValue& x, const PyValue& s, bool multiplicative) {
  return multiplicative ? py_truediv(x, s) : py_sub(x, s);
}

// The mean of each season's detrended values, positions without a trend left out.
PyResult season_means(const PyValue& detrended, std::int64_t m) {
  const std::vector<PyValue>& values = seq_items(detrended);
  const auto n = static_cast<std::int64_t>(values.size());
  std::vector<PyValue> means;
  for (std::int64_t s = 0; s < m; ++s) {
    std::vector<PyValue> season;
    // With m = 4 and n = 10, s = 1 visits 1, 5 and 9, and only 5 has a trend to contribute.
    for (std::int64_t i = s; i < n; i += m) {
      const PyValue& v = values[static_cast<std::size_t>(i)];
      if (!v.is(Kind::None)) season.push_back(v);
    }
    const PyValue collected = make_list(std::move(season));
    NUVO_TRY(sum, py_fsum(collected));
    NUVO_TRY(count, py_len(collected));
    // The divisor relies on the core's two-season minimum: n - 2h is then at least m, so the
    // consecutive positions with a trend reach every season position.
    NUVO_TRY(mean, py_truediv(sum, count));
    means.push_back(std::move(mean));
  }
  return make_list(std::move(means));
}

}  // namespace

std::expected<SeasonalIndices, PyError> seasonal_indices_core(const PyValue& x, const PyValue& m,
                                                              const PyValue& multiplicative) {
  const PyValue name = make_str("the series");
  NUVO_TRY(series, check_finite_list(x, name));
  NUVO_TRY(season, check_whole(m, make_str("the season length m"), make_int(2), make_int(52)));
  NUVO_TRY(two_seasons, py_mul(make_int(2), season));
  NUVO_CHECK(check_min_length(series, two_seasons, make_str("the series (two full seasons)")));
  const bool ratios = truthy(multiplicative);
  // Only ratios need positive values, because the trend and the overall mean become divisors.
  if (ratios) NUVO_CHECK(check_positive_list(series, name));

  NUVO_TRY(trend, centred_trend(series, season));
  PyValue detrended = make_list({});
  NUVO_TRY(pairs, py_zip(series, trend));
  for (const PyValue& pair : seq_items(pairs)) {
    const std::vector<PyValue>& xt = seq_items(pair);
    // A None is still appended where there is no trend, since season_means reads the season from
    // the position in the list.
    PyValue d = make_none();
    if (!xt[1].is(Kind::None)) {
      NUVO_TRY(removed, take_out(xt[0], xt[1], ratios));
      d = std::move(removed);
    }
    NUVO_CHECK(call_method(detrended, "append", {&d, 1}));
  }
  NUVO_TRY(seasons, to_index(season));
  NUVO_TRY(means, season_means(detrended, seasons));
  NUVO_TRY(means_sum, py_fsum(means));
  // Centres the indices: means 3 and 5 have overall 4, giving -1 and 1 as differences or 0.75 and
  // 1.25 as ratios.
  NUVO_TRY(overall, py_truediv(means_sum, season));
  std::vector<PyValue> indices;
  for (const PyValue& mean : seq_items(means)) {
    NUVO_TRY(index, take_out(mean, overall, ratios));
    indices.push_back(std::move(index));
  }
  return SeasonalIndices{std::move(series), make_list(std::move(indices))};
}

PyResult seasonal_indices(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  NUVO_TRY(first, py_getitem(core.indices, make_int(0)));
  return outputs({{"indices", core.indices}, {"first", first}});
}

PyResult seasonally_adjusted(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  const bool ratios = truthy(multiplicative);
  NUVO_TRY(seasons, py_len(core.indices));
  std::vector<PyValue> adjusted;
  const std::vector<PyValue>& values = seq_items(core.x);
  for (std::size_t t = 0; t < values.size(); ++t) {
    // Index 0 belongs to the first value, matching the numbering in season_means, so with m = 4
    // position 6 takes index 2.
    NUVO_TRY(season, py_mod(make_int(static_cast<std::int64_t>(t)), seasons));
    NUVO_TRY(index, py_getitem(core.indices, season));
    NUVO_TRY(value, take_out(values[t], index, ratios));
    adjusted.push_back(std::move(value));
  }
  const PyValue series = make_list(std::move(adjusted));
  NUVO_TRY(last, py_getitem(series, make_int(-1)));
  return outputs({{"adjusted", series}, {"last", last}});
}

}  // namespace time_series
