#include "procedures/trends_and_averages/seasonal_regression.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "procedures/checks.h"
#include "procedures/frame_outputs.h"
#include "procedures/least_squares.h"
#include "procedures/memory_bound.h"
#include "procedures/body_support.h"
#include "procedures/series_frame.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"

namespace time_series {

using namespace nuvo;

namespace {

// The row function of season length m: period t gives [1.0, float(t), D_2,
// ..., D_m], D_j being 1.0 when t lies in season j.
PyValue season_dummy_row(PyValue m) {
  return make_function([m = std::move(m)](std::span<const PyValue> args) -> PyResult {
    if (args.size() != 1) return std::unexpected(type_error("season_dummy_row() takes one argument"));
    const PyValue& t = args[0];
    NUVO_TRY(before, py_sub(t, make_int(1)));
    NUVO_TRY(season, py_mod(before, m));
    NUVO_TRY(time, py_float(t));
    NUVO_TRY(seasons, to_index(m));
    std::vector<PyValue> row = {make_float(1.0), time};
    for (std::int64_t j = 1; j < seasons; ++j)
      row.push_back(make_float(values_equal(season, make_int(j)) ? 1.0 : 0.0));
    return make_list(std::move(row));
  });
}

// The conditioning of the design [1, t, D_2, ..., D_m] for t = 1..n, from
// its Gram matrix.
double seasonal_conditioning(std::int64_t n, std::int64_t m) {
  const auto p = static_cast<std::size_t>(m + 1);
  Design gram(p, p);
  for (std::int64_t t = 1; t <= n; ++t) {
    const auto time = static_cast<double>(t);
    const auto season = static_cast<std::size_t>((t - 1) % m);
    gram.at(0, 0) += 1.0;
    gram.at(0, 1) += time;
    gram.at(1, 1) += time * time;
    if (season == 0) continue;
    const std::size_t dummy = season + 1;
    gram.at(0, dummy) += 1.0;
    gram.at(1, dummy) += time;
    gram.at(dummy, dummy) += 1.0;
  }
  for (std::size_t j = 0; j < p; ++j)
    for (std::size_t k = 0; k < j; ++k) gram.at(j, k) = gram.at(k, j);
  return gram_conditioning(gram);
}

// The fit and forecast of a checked series of n values.
PyResult seasonal_trend_of(const PyValue& x, const PyValue& n, const PyValue& m, const PyValue& h) {
  const PyValue row_of = season_dummy_row(m);
  NUVO_TRY(stop, py_add(n, make_int(1)));
  NUVO_TRY(last_period, to_index(stop));
  PyValue rows = make_list({});
  for (std::int64_t period = 1; period < last_period; ++period) {
    const PyValue t = make_int(period);
    NUVO_TRY(row, call_value(row_of, {&t, 1}));
    NUVO_CHECK(call_method(rows, "append", {&row, 1}));
  }
  const std::string too_large = too_large_to_compute("the series");
  NUVO_TRY(result, refuse_overflow(least_squares(rows, x), too_large));
  NUVO_TRY(beta, py_getitem(result, make_int(0)));
  NUVO_TRY(seasonal, py_slice(beta, 2, std::nullopt));
  NUVO_TRY(effects, py_add(make_list({make_float(0.0)}), seasonal));

  NUVO_TRY(b0, py_getitem(beta, make_int(0)));
  NUVO_TRY(b1, py_getitem(beta, make_int(1)));
  NUVO_TRY(T, py_add(n, h));
  NUVO_TRY(rise, py_mul(b1, T));
  NUVO_TRY(trend, py_add(b0, rise));
  NUVO_TRY(before, py_sub(T, make_int(1)));
  NUVO_TRY(season, py_mod(before, m));
  NUVO_TRY(effect, py_getitem(effects, season));
  NUVO_TRY(forecast, py_add(trend, effect));
  return in_double_range(
      outputs({{"forecast", forecast}, {"intercept", b0}, {"slope", b1}, {"season_effects", effects}}), too_large);
}

}  // namespace

PyResult trend_seasonal_regression(PyValue x, PyValue m, PyValue h) {
  NUVO_ASSIGN(x, check_finite_list(x, make_str("the series")));
  NUVO_ASSIGN(m, check_whole(m, make_str("the season length m"), make_int(2), make_int(52)));
  NUVO_ASSIGN(h, check_whole(h, make_str("the horizon h"), make_int(1), make_int(10000)));
  NUVO_TRY(n, py_len(x));
  NUVO_TRY(needed, py_add(m, make_int(3)));
  NUVO_TRY(too_short, py_lt(n, needed));
  if (too_short) return refuse("the series needs at least m + 3 values");
  // Fitted on the series less its level and in its unit where the plain
  // arithmetic would lose the slope's digits.
  return fitted_in_frame(
      x, [&](const PyValue& framed) { return seasonal_trend_of(framed, n, m, h); },
      {{"forecast", kOnLevel}, {"intercept", kOnLevel}, {"slope", 1}, {"season_effects", 1}},
      seasonal_conditioning(n.as_int(), m.as_int()));
}

ListCharges trend_seasonal_charges(const KeyRow& row, const nuvo::NativeInputs& inputs) {
  // Each season past the example's four is a regressor more in each row of
  // the design: some 24 bytes a value (measured from m = 2 to 52), with room
  // for list texts of up to 26 characters a value (at 26 bytes, 639,893
  // values of 10 characters at m = 52 peaked at 954 MiB resident).
  constexpr std::uint64_t kBytesPerSeason = 28;
  const std::int64_t m = whole_setting(inputs, "m", 4, 4, 52);
  return {row.list_value_bytes + kBytesPerSeason * static_cast<std::uint64_t>(m - 4), row.max_list_values};
}

}  // namespace time_series
