#include "procedures/accuracy_and_decomposition/seasonal.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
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

// The refusal of a multiplicative decomposition whose ratios leave the
// doubles: in the series' frame its largest value lies near 1, so a trend or
// an index that rounds to zero, or a quotient past the range, comes from
// values too far below the others.
constexpr std::string_view kTooWideForRatios =
    "the values of the series span too wide a range for a multiplicative decomposition in double precision: use "
    "the additive one, or a series whose values lie nearer each other";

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
  const std::span<const double> values = float_view(series);
  const SeriesFrame frame = ratios ? ratio_frame(values) : series_frame(values);
  std::vector<double> framed = in_frame(values, frame);
  std::vector<double> detrended = framed;
  NUVO_TRY(trend, centred_means(detrended, m_count));
  NUVO_CHECK(refuse_underflow(
      take_out_each(detrended, h, trend.size(), [&](std::size_t i) { return trend[i]; }, ratios), kTooWideForRatios));
  NUVO_TRY(indices, season_means(detrended, h, m_count));
  NUVO_TRY(means_sum, float_fsum(indices));
  NUVO_CHECK(charge_steps(1));
  const double overall = means_sum / static_cast<double>(m_count);
  NUVO_CHECK(refuse_underflow(
      take_out_each(indices, 0, indices.size(), [&](std::size_t) { return overall; }, ratios), kTooWideForRatios));
  return SeasonalIndices{std::move(framed), std::move(indices), frame};
}

PyResult seasonal_indices(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  // Ratios have no unit; differences have the series' own.
  const int power = truthy(multiplicative) ? 0 : 1;
  for (double& index : core.indices) index = unit_back(index, core.frame, power);
  const PyValue indices = float_list(core.indices);
  NUVO_TRY(first, py_getitem(indices, make_int(0)));
  return in_double_range(outputs({{"indices", indices}, {"first", first}}), too_large_to_compute("the series"));
}

PyResult seasonally_adjusted(PyValue x, PyValue m, PyValue multiplicative) {
  NUVO_TRY(core, seasonal_indices_core(x, m, multiplicative));
  const bool ratios = truthy(multiplicative);
  const std::vector<double>& indices = core.indices;
  std::vector<double> adjusted = std::move(core.x);
  NUVO_CHECK(refuse_underflow(take_out_each(adjusted, 0, adjusted.size(),
                                            [&](std::size_t t) { return indices[t % indices.size()]; }, ratios),
                              kTooWideForRatios));
  NUVO_CHECK(check_in_double_range(float_list(adjusted), kTooWideForRatios));
  for (double& v : adjusted) v = series_back(v, core.frame);
  const PyValue series = float_list(adjusted);
  NUVO_TRY(last, py_getitem(series, make_int(-1)));
  return in_double_range(outputs({{"adjusted", series}, {"last", last}}), too_large_to_compute("the series"));
}

}  // namespace time_series
