#include "procedures/accuracy_and_decomposition/seasonal.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "procedures/checks.h"
#include "procedures/float_arith.h"
#include "procedures/trends_and_averages/moving_averages.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// x / s when multiplicative, else x - s.
std::expected<double, PyError> take_out(double x, double s, bool multiplicative) {
  if (multiplicative) return float_divide(x, s);
  return x - s;
}

// values[offset + i] = take_out(values[offset + i], by(i)) for i < count, one
// counted step each; a failure ends it after the steps taken so far.
template <class By>
std::expected<void, PyError> take_out_each(std::vector<double>& values, std::size_t offset, std::size_t count,
                                           By by, bool multiplicative) {
  for (std::size_t i = 0; i < count; ++i) {
    auto removed = take_out(values[offset + i], by(i), multiplicative);
    if (!removed) {
      NUVO_CHECK(charge_steps(i + 1));
      return std::unexpected(std::move(removed).error());
    }
    values[offset + i] = *removed;
  }
  return charge_steps(count);
}


// The mean of each season's detrended values, the positions t = h .. n - h - 1
// (those with a trend) taken.
std::expected<std::vector<double>, PyError> season_means(std::span<const double> detrended, std::size_t h,
                                                         std::size_t m) {
  const std::size_t n = detrended.size();
  std::vector<double> means;
  std::vector<double> season;
  for (std::size_t s = 0; s < m; ++s) {
    season.clear();
    for (std::size_t i = s; i < n; i += m)
      if (i >= h && i + h < n) season.push_back(detrended[i]);
    NUVO_TRY(sum, float_fsum(season));
    NUVO_CHECK(charge_steps(1));
    NUVO_TRY(mean, float_divide(sum, static_cast<double>(season.size())));
    means.push_back(mean);
  }
  return means;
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
  if (ratios) NUVO_CHECK(check_positive_list(series, name));

  // The trend: the centred moving average of one season's length (2 x m for
  // an even m) where it exists, none for the first and the last m // 2
  // positions.
  NUVO_TRY(seasons, to_index(season));
  const auto m_count = static_cast<std::size_t>(seasons);
  const std::size_t h = m_count / 2;
  std::vector<double> detrended = float_items(series);
  NUVO_TRY(trend, centred_means(detrended, m_count));
  // A trend of values near the smallest doubles can round to zero, and every
  // ratio divides by it.
  const std::string too_small = too_small_to_compute("the series");
  NUVO_CHECK(refuse_underflow(
      take_out_each(detrended, h, trend.size(), [&](std::size_t i) { return trend[i]; }, ratios), too_small));
  NUVO_TRY(indices, season_means(detrended, h, m_count));
  NUVO_TRY(means_sum, float_fsum(indices));
  NUVO_CHECK(charge_steps(1));
  const double overall = means_sum / static_cast<double>(m_count);
  NUVO_CHECK(refuse_underflow(
      take_out_each(indices, 0, indices.size(), [&](std::size_t) { return overall; }, ratios), too_small));
  return SeasonalIndices{std::move(series), float_list(indices)};
}

PyResult seasonal_indices(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  NUVO_TRY(first, py_getitem(core.indices, make_int(0)));
  return in_double_range(outputs({{"indices", core.indices}, {"first", first}}), too_large_to_compute("the series"));
}

PyResult seasonally_adjusted(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  const bool ratios = truthy(multiplicative);
  const std::vector<double> indices = float_items(core.indices);
  std::vector<double> adjusted = float_items(core.x);
  NUVO_CHECK(take_out_each(adjusted, 0, adjusted.size(), [&](std::size_t t) { return indices[t % indices.size()]; },
                           ratios));
  const PyValue series = float_list(adjusted);
  NUVO_TRY(last, py_getitem(series, make_int(-1)));
  return in_double_range(outputs({{"adjusted", series}, {"last", last}}), too_large_to_compute("the series"));
}

}  // namespace time_series
