// A statistic that does not change when the series is rescaled or shifted
// keeps its digits when the series is written in another unit or stands on
// a large level; one that moves with the unit or level moves exactly so.
// Real GDP (203 quarterly values) is written in units 1e-6 .. 1e12 and at
// the far ends 1e-300 and 1e300; the digits of pi stand on levels 1e6, 1e12
// and 2^52, and with the first an outlier on levels 1e6 .. 1e12. Each output
// is compared with the plain run's (unit 1, level 0)
// to 1e-9 of the output's magnitude, after its power of the unit or the
// level (tools/units_and_levels.py measures all procedures the same way).
// At ordinary units and levels the answer is never a refusal; at the far
// ends it may be, in a sentence that does not blame the series for being
// constant, collinear or exact.
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/series_frame.h"
#include "unit_and_level_series.h"

namespace time_series {
namespace {

using namespace testing;

// An output the unit moves otherwise than by a power (a log-likelihood).
constexpr int kNotScaled = -2;
// An output a shift of the series moves otherwise (logs, ratios to the level).
constexpr bool kNotByLevel = false;

struct Output {
  const char* name;
  int move;  // kOnLevel (procedures/series_frame.h), a power of the unit, or kNotScaled
  bool by_level = true;
};

// Where the series goes among the inputs.
enum class Layout {
  Series,           // x
  Pair,             // x the series but its last value, y the series from the second
  NaiveForecast,    // y the series from the second value, f each value's predecessor
  TrainedForecast,  // y_train its first half, then y and naive forecasts f
  Timed,            // t = 1, 2, ..., y the series
};

// Number inputs that move with the series.
enum class Role { Level, Unit, Unit2 };

struct Procedure {
  const char* key;
  Layout layout;
  const char* fixed;  // the other inputs, as a JSON object of texts
  std::vector<std::pair<const char*, Role>> moving;
  std::vector<Output> outputs;
};


// The table: adjust it here. Outputs missing from it are not compared.
const std::vector<Procedure>& procedures() {
  static const std::vector<Procedure> table = {
      // AR estimation and unit-root tests
      {"ar_least_squares", Layout::Series, R"({"p": "2"})", {},
       {{"phi", 0}, {"phi1", 0}, {"sigma2", 2}, {"const", 1, kNotByLevel}}},
      {"ar_yule_walker", Layout::Series, R"({"p": "2"})", {}, {{"phi", 0}, {"phi1", 0}, {"sigma2", 2}}},
      {"dickey_fuller_test", Layout::Series, R"({"regression": "c"})", {},
       {{"tau", 0}, {"gamma", 0}, {"se", 0}, {"nobs", 0}}},
      {"augmented_dickey_fuller_test", Layout::Series, R"({"p": "2", "regression": "c"})", {},
       {{"tau", 0}, {"gamma", 0}, {"se", 0}, {"nobs", 0}}},
      {"kpss_test", Layout::Series, R"({"nlags": "2", "regression": "c"})", {},
       {{"kpss", 0}, {"long_run_variance", 2}}},
      // correlation
      {"sample_autocorrelation", Layout::Series, R"({"k": "1"})", {}, {{"acf", 0}, {"acf_list", 0}}},
      {"sample_autocovariance", Layout::Series, R"({"k": "2"})", {}, {{"acov", 2}, {"gamma0", 2}}},
      {"sample_partial_autocorrelation", Layout::Series, R"({"k": "2"})", {}, {{"pacf", 0}, {"pacf_list", 0}}},
      {"bartlett_standard_error", Layout::Series, R"({"k": "3"})", {},
       {{"se", 0}, {"half_width_95", 0}, {"acf", 0}}},
      {"ljung_box_test", Layout::Series, R"({"h": "3"})", {}, {{"q", 0}, {"p_value", 0}, {"df", 0}}},
      {"box_pierce_test", Layout::Series, R"({"h": "3"})", {}, {{"q", 0}, {"p_value", 0}, {"df", 0}}},
      {"cross_correlation_at_lag", Layout::Pair, R"({"k": "1"})", {}, {{"ccf", 0}}},
      {"cross_correlation_best_lag", Layout::Pair, R"({"K": "3"})", {}, {{"lag", 0}, {"ccf", 0}}},
      {"mann_kendall_test", Layout::Series, "{}", {}, {{"s", 0}, {"var_s", 0}, {"z", 0}, {"p_value", 0}}},
      // change points and CUSUM
      {"change_point_mean_shift", Layout::Series, "{}", {},
       {{"change_index", 0}, {"mean_before", kOnLevel}, {"mean_after", kOnLevel}, {"cost", 2}, {"reduction", 2}}},
      {"two_change_points", Layout::Series, "{}", {},
       {{"change_1", 0}, {"change_2", 0}, {"means", kOnLevel}, {"cost", 2}}},
      {"penalised_change_points", Layout::Series, R"({"penalty": "10"})", {{"penalty", Role::Unit2}},
       {{"n_changes", 0}, {"change_indices", 0}, {"cost", 2}}},
      {"cusum_change_point", Layout::Series, "{}", {},
       {{"change_index", 0}, {"max_cusum", 1}, {"mean_before", kOnLevel}, {"mean_after", kOnLevel}}},
      {"tabular_cusum", Layout::Series, R"({"mu0": "10", "k": "0.5", "h": "4"})",
       {{"mu0", Role::Level}, {"k", Role::Unit}, {"h", Role::Unit}},
       {{"c_plus", 1}, {"c_minus", 1}, {"alarm_index", 0}, {"side", 0}}},
      // smoothing
      {"ses_best_alpha", Layout::Series, R"({"alphas": "[0.1, 0.3, 0.5]"})", {},
       {{"alpha", 0}, {"sse", 2}, {"forecast", kOnLevel}}},
      {"simple_exponential_smoothing", Layout::Series, R"({"alpha": "0.3"})", {}, {{"forecast", kOnLevel}, {"sse", 2}}},
      {"holt_linear_trend", Layout::Series, R"({"alpha": "0.5", "beta": "0.3"})", {},
       {{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}}},
      {"holt_damped_trend", Layout::Series, R"({"alpha": "0.4", "beta": "0.2", "phi": "0.85", "h": "5"})", {},
       {{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}}},
      {"holt_winters_additive", Layout::Series, R"({"m": "4", "alpha": "0.5", "beta": "0.3", "gamma": "0.2"})", {},
       {{"forecast", kOnLevel}, {"level", kOnLevel}, {"trend", 1}, {"sse", 2}}},
      {"holt_winters_multiplicative", Layout::Series, R"({"m": "4", "alpha": "0.5", "beta": "0.3", "gamma": "0.2"})",
       {},
       {{"forecast", 1, kNotByLevel}, {"level", 1, kNotByLevel}, {"trend", 1, kNotByLevel}, {"sse", 2, kNotByLevel}}},
      {"simple_moving_average", Layout::Series, R"({"k": "3"})", {},
       {{"sma", kOnLevel}, {"last", kOnLevel}, {"count", 0}}},
      {"centred_moving_average", Layout::Series, R"({"k": "4"})", {},
       {{"cma", kOnLevel}, {"first_index", 0}, {"first", kOnLevel}}},
      {"linearly_weighted_moving_average", Layout::Series, R"({"k": "3"})", {},
       {{"lwma", kOnLevel}, {"last", kOnLevel}}},
      {"exponential_moving_average", Layout::Series, R"({"k": "3"})", {},
       {{"ema", kOnLevel}, {"last", kOnLevel}, {"alpha", 0}}},
      {"kalman_filter_local_level", Layout::Series, R"({"q": "0.5", "r": "2", "m0": "10", "p0": "5"})",
       {{"q", Role::Unit2}, {"r", Role::Unit2}, {"m0", Role::Level}, {"p0", Role::Unit2}},
       {{"estimate", kOnLevel},
        {"variance", 2},
        {"gain", 0},
        {"estimates", kOnLevel},
        {"log_likelihood", kNotScaled}}},
      {"rts_smoother_local_level", Layout::Series, R"({"q": "0.5", "r": "2", "m0": "10", "p0": "5"})",
       {{"q", Role::Unit2}, {"r", Role::Unit2}, {"m0", Role::Level}, {"p0", Role::Unit2}},
       {{"smoothed", kOnLevel}, {"first", kOnLevel}, {"first_variance", 2}}},
      {"kalman_filter_constant_velocity", Layout::Series,
       R"({"dt": "1", "q": "0.1", "r": "1", "p0": "0", "v0": "1", "var0": "10"})",
       {{"q", Role::Unit2}, {"r", Role::Unit2}, {"p0", Role::Level}, {"v0", Role::Unit}, {"var0", Role::Unit2}},
       {{"position", kOnLevel}, {"velocity", 1}, {"p11", 2}, {"p12", 2}, {"p22", 2}}},
      // seasons, trends and growth
      {"seasonal_indices_additive", Layout::Series, R"({"m": "4"})", {}, {{"indices", 1}, {"first", 1}}},
      {"seasonal_indices_multiplicative", Layout::Series, R"({"m": "4"})", {},
       {{"indices", 0, kNotByLevel}, {"first", 0, kNotByLevel}}},
      {"seasonally_adjusted_additive", Layout::Series, R"({"m": "4"})", {},
       {{"adjusted", kOnLevel}, {"last", kOnLevel}}},
      {"seasonally_adjusted_multiplicative", Layout::Series, R"({"m": "4"})", {},
       {{"adjusted", 1, kNotByLevel}, {"last", 1, kNotByLevel}}},
      {"linear_trend_forecast", Layout::Series, R"({"h": "2"})", {},
       {{"slope", 1}, {"intercept", kOnLevel}, {"forecast", kOnLevel}, {"r_squared", 0}}},
      {"quadratic_trend_forecast", Layout::Series, "{}", {},
       {{"b0", kOnLevel}, {"b1", 1}, {"b2", 1}, {"forecast", kOnLevel}}},
      {"trend_seasonal_regression", Layout::Series, R"({"m": "4"})", {},
       {{"forecast", kOnLevel}, {"intercept", kOnLevel}, {"slope", 1}, {"season_effects", 1}}},
      {"sens_slope", Layout::Series, "{}", {}, {{"slope", 1}, {"intercept", kOnLevel}}},
      {"drift_forecast", Layout::Series, R"({"h": "3"})", {}, {{"drift", 1}, {"forecast", kOnLevel}}},
      {"differencing", Layout::Series, R"({"d": "2"})", {}, {{"differenced", 1}, {"last", 1}, {"length", 0}}},
      {"exponential_trend_forecast", Layout::Series, "{}", {},
       {{"a", 1, kNotByLevel}, {"b", 0, kNotByLevel}, {"growth_rate", 0, kNotByLevel}, {"forecast", 1, kNotByLevel}}},
      {"compound_average_growth_rate", Layout::Series, "{}", {},
       {{"rate", 0, kNotByLevel}, {"rate_percent", 0, kNotByLevel}, {"total_growth", 0, kNotByLevel}, {"periods", 0}}},
      {"linear_interpolation", Layout::Timed, R"({"t0": "2.5"})", {}, {{"value", kOnLevel}}},
      {"exponential_interpolation", Layout::Timed, R"({"t0": "2.5"})", {}, {{"value", 1, kNotByLevel}}},
      {"arima_p10_forecast", Layout::Series, R"({"phi": "[0.4]", "h": "3"})", {},
       {{"forecasts", kOnLevel}, {"forecast", kOnLevel}}},
      // accuracy
      {"mean_forecast_error", Layout::NaiveForecast, "{}", {}, {{"mean_error", 1}, {"n", 0}}},
      {"mean_absolute_error", Layout::NaiveForecast, "{}", {}, {{"mae", 1}, {"n", 0}}},
      {"mean_squared_error", Layout::NaiveForecast, "{}", {}, {{"mse", 2}, {"n", 0}}},
      {"root_mean_squared_error", Layout::NaiveForecast, "{}", {}, {{"rmse", 1}, {"n", 0}}},
      {"mean_absolute_percentage_error", Layout::NaiveForecast, "{}", {}, {{"mape", 0, kNotByLevel}, {"n", 0}}},
      {"symmetric_mape", Layout::NaiveForecast, "{}", {}, {{"smape", 0, kNotByLevel}, {"n", 0}}},
      {"mean_absolute_scaled_error", Layout::TrainedForecast, "{}", {},
       {{"mase", 0}, {"mae", 1}, {"scale", 1}}},
  };
  return table;
}

// ---- the series and the requests ----

std::string number_text(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string list_text(std::span<const double> values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + number_text(values[i]);
  return text + "]";
}

// One way of writing the series: each value v as v * unit + level.
struct Case {
  std::string name;
  const std::vector<double>* series;
  double unit = 1.0;
  double level = 0.0;
  bool ordinary = true;  // never refused; otherwise a refusal may be right
};

// The request of a case, or none when a moving number input leaves the
// double range in the case's unit.
std::optional<Json> request(const Procedure& p, const Case& c) {
  std::vector<double> s;
  for (double v : *c.series) s.push_back(v * c.unit + c.level);
  const std::span<const double> all(s);
  Json inputs = Json::object();
  const auto put = [&inputs](const char* symbol, std::span<const double> values) {
    inputs.add(symbol, Json::string(list_text(values)));
  };
  switch (p.layout) {
    case Layout::Series: put("x", all); break;
    case Layout::Pair:
      put("x", all.first(s.size() - 1));
      put("y", all.subspan(1));
      break;
    case Layout::NaiveForecast:
      put("y", all.subspan(1));
      put("f", all.first(s.size() - 1));
      break;
    case Layout::TrainedForecast: {
      const std::size_t half = s.size() / 2;
      put("y_train", all.first(half));
      put("y", all.subspan(half + 1));
      put("f", all.subspan(half, s.size() - half - 1));
      break;
    }
    case Layout::Timed: {
      std::vector<double> t;
      for (std::size_t i = 1; i <= s.size(); ++i) t.push_back(static_cast<double>(i));
      put("t", t);
      put("y", all);
      break;
    }
  }
  const auto fixed = parse_json(p.fixed);
  if (!fixed) {
    ADD_FAILURE() << p.key << ": bad inputs " << p.fixed;
    return std::nullopt;
  }
  for (const auto& [symbol, value] : fixed->members()) {
    const auto role = std::ranges::find(p.moving, symbol, [](const auto& m) { return std::string(m.first); });
    if (role == p.moving.end()) {
      inputs.add(symbol, value);
      continue;
    }
    double v = 0.0;
    const std::string& text = value.as_string();
    std::from_chars(text.data(), text.data() + text.size(), v);
    const double scaled = role->second == Role::Unit2 ? v * c.unit * c.unit : v * c.unit;
    if (v != 0.0 && !std::isnormal(scaled)) return std::nullopt;
    v = role->second == Role::Level ? scaled + c.level : scaled;
    inputs.add(symbol, Json::string(number_text(v)));
  }
  return inputs;
}

// ---- comparing ----

const Json* output(const SolveResult& answer, const char* name) {
  const auto row = std::ranges::find(answer.values, std::string(name), &ValueRow::name);
  return row == answer.values.end() ? nullptr : &row->value;
}

std::vector<const Json*> items(const Json& value) {
  std::vector<const Json*> out;
  if (value.is_array())
    for (const Json& item : value.items()) out.push_back(&item);
  else
    out.push_back(&value);
  return out;
}

// What is wrong with one output of a case against the plain run's; empty
// when nothing is. An expected value past the double range is not checked.
std::string output_problem(const Output& o, const Json& plain, const Json& got, const Case& c) {
  const std::vector<const Json*> xs = items(plain), ys = items(got);
  if (xs.size() != ys.size()) return std::string(o.name) + ": " + json_text(got) + " for " + json_text(plain);
  double scale = 0.0;
  for (const Json* x : xs)
    if (x->is_number()) scale = std::max(scale, std::abs(*x->number_as_double()));
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (!xs[k]->is_number() || !ys[k]->is_number()) {
      if (json_text(*xs[k]) != json_text(*ys[k]))
        return std::string(o.name) + ": " + json_text(got) + " for " + json_text(plain);
      continue;
    }
    const double x = *xs[k]->number_as_double();
    const double y = *ys[k]->number_as_double();
    // log2 of the expected magnitude, to skip what no double holds
    const int unit_power = o.move == kOnLevel ? 1 : o.move;
    const double size = std::log2(std::abs(x)) + unit_power * std::log2(c.unit);
    if (x != 0.0 && (size < -1022.0 || size >= 1024.0)) continue;
    double off = 0.0;
    if (c.level != 0.0 && o.move == kOnLevel) {
      // less the level (exact: y lies within a factor 2 of it) and the
      // rounding of y at the level's last place
      const double ulp = std::nextafter(std::abs(y), kInf) - std::abs(y);
      off = std::max(0.0, std::abs((y - c.level) - x) - ulp);
    } else {
      double back = y;
      for (int power = 0; power < unit_power; ++power) back /= c.unit;
      off = std::abs(back - x);
    }
    if (!(off <= 1e-9 * scale)) {
      return std::string(o.name) + (xs.size() > 1 ? "[" + std::to_string(k) + "]" : "") + " is " + number_text(y) +
             " for the plain run's " + number_text(x) + " (off by " + number_text(off / scale) + " of its size)";
    }
  }
  return "";
}

std::string case_problem(const Procedure& p, const SolveResult& plain, const SolveResult& got, const Case& c) {
  if (got.outcome == kInternalError) return "internal error: " + got.message;
  if (got.outcome != kSolved) {
    if (c.ordinary) return "refused: " + got.message;
    // The sentence after the procedure's name (which may say "constant").
    const std::string sentence = got.message.substr(got.message.find(": ") + 1);
    for (const char* word : {"constant", "collinear", "exact"})
      if (sentence.find(word) != std::string::npos) return "refused as " + std::string(word) + ": " + got.message;
    return "";
  }
  std::string problems;
  for (const Output& o : p.outputs) {
    if (c.level != 0.0 ? !o.by_level : o.move == kNotScaled) continue;
    const Json* x = output(plain, o.name);
    const Json* y = output(got, o.name);
    if (x == nullptr || y == nullptr) {
      problems += std::string(problems.empty() ? "" : "; ") + "no output " + o.name;
      continue;
    }
    const std::string problem = output_problem(o, *x, *y, c);
    if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
  }
  return problems;
}

std::vector<Case> cases() {
  const auto unit = [](std::string name, double u, bool ordinary) {
    return Case{std::move(name), &real_gdp(), u, 0.0, ordinary};
  };
  const auto level = [](std::string name, double l, bool ordinary) {
    return Case{std::move(name), &small_integers(), 1.0, l, ordinary};
  };
  const auto outlier = [](std::string name, double l) { return Case{std::move(name), &outlier_integers(), 1.0, l}; };
  return {unit("unit 1e-6", 1e-6, true),          unit("unit 1e9", 1e9, true),
          unit("unit 1e12", 1e12, true),          unit("unit 1e-300", 1e-300, false),
          unit("unit 1e300", 1e300, false),       level("level 1e6", 1e6, true),
          level("level 1e12", 1e12, true),        level("level 2^52", 0x1p52, false),
          outlier("outlier on level 1e6", 1e6),   outlier("outlier on level 1e9", 1e9),
          outlier("outlier on level 1e12", 1e12), outlier("outlier on level 3.038e11", 3.038e11)};
}

// None when an input of the procedure leaves the double range in the case.
std::optional<SolveResult> solved(const Procedure& p, const Case& c) {
  const std::optional<Json> inputs = request(p, c);
  if (!inputs) return std::nullopt;
  return answer_of(p.key, *inputs);
}

// How gtest names a procedure in its messages.
void PrintTo(const Procedure& p, std::ostream* out) { *out << p.key; }

class UnitsAndLevels : public ::testing::TestWithParam<Procedure> {};

TEST_P(UnitsAndLevels, SameDigitsInEveryUnitAndOnEveryLevel) {
  const Procedure& p = GetParam();
  for (const Case& c : cases()) {
    const std::optional<SolveResult> plain = solved(p, Case{"unit 1, level 0", c.series});
    ASSERT_TRUE(plain) << p.key;
    ASSERT_EQ(plain->outcome, kSolved) << p.key << " on the series of " << c.name << ": " << plain->message;
    const std::optional<SolveResult> got = solved(p, c);
    if (!got) continue;
    const std::string problem = case_problem(p, *plain, *got, c);
    EXPECT_TRUE(problem.empty()) << p.key << " at " << c.name << ": " << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Procedures, UnitsAndLevels, ::testing::ValuesIn(procedures()),
                         [](const ::testing::TestParamInfo<Procedure>& row) { return std::string(row.param.key); });

// A recursion's state at a scale of its own: a start far from a
// level-dominated series (which a state rounded at its own last place would
// lose), a far guess under a gain near 1, variances at the ends of the
// float range. Each output lies within the row's units in the last place of
// its largest exact magnitude (tools/golden_far_states.py, rational
// arithmetic on the given doubles).
TEST(FarStates, EachStateKeepsItsDigitsWhereItLives) {
  const std::vector<Json> rows = golden_rows("units_and_levels/far_states.jsonl");
  ASSERT_FALSE(rows.empty()) << "missing golden file";
  for (const Json& row : rows) expect_within_ulps_of_exact(row);
}

}  // namespace
}  // namespace time_series
