/*
 * Holds the procedure keys with the inputs each one takes, and turns a row's stored defaults into
 * runtime values. The rows are compile-time constants, so a row with more than eight inputs stops
 * the build at the panic in KeyRow's constructor. The order of inputs in a row is the order of the
 * body's arguments, so swapping two of them hands the body its values crossed. Four pairs of keys
 * have the same inputs and differ in their flag alone, which counts as one more argument:
 * `ljung_box_test` has three inputs and an arity of 4.
 */
#include "procedures/key_table.h"

#include <string>

namespace time_series {

namespace {

// Grouped by procedure family; within a group in key order.
constexpr KeyRow kRows[] = {
    // Smoothing, trend, moving averages, transformations and growth.
    {"centred_moving_average", {req("x"), req("k")}},
    {"compound_average_growth_rate", {req("x")}},
    {"differencing", {req("x"), opt_int("d", 1), opt_int("D", 0), opt_none("s")}},
    {"drift_forecast", {req("x"), opt_int("h", 1)}},
    {"exponential_moving_average", {req("x"), req("k")}},
    {"exponential_smoothing_update", {req("F"), req("A"), req("alpha")}},
    {"exponential_trend_forecast", {req("x"), opt_int("h", 1)}},
    {"holt_damped_trend", {req("x"), req("alpha"), req("beta"), req("phi"), opt_none("l0"), opt_none("b0"), opt_int("h", 1)}},
    {"holt_linear_trend", {req("x"), req("alpha"), req("beta"), opt_none("l0"), opt_none("b0"), opt_int("h", 1)}},
    {"holt_update", {req("l"), req("b"), req("y"), req("alpha"), req("beta"), opt_int("h", 1)}},
    {"holt_winters_additive", {req("x"), req("m"), req("alpha"), req("beta"), req("gamma"), opt_int("h", 1)}, Flag{"_m", false}},
    {"holt_winters_multiplicative", {req("x"), req("m"), req("alpha"), req("beta"), req("gamma"), opt_int("h", 1)}, Flag{"_m", true}},
    {"linear_trend_forecast", {req("x"), opt_int("h", 1)}},
    {"linearly_weighted_moving_average", {req("x"), req("k")}},
    {"mann_kendall_test", {req("x")}},
    {"quadratic_trend_forecast", {req("x"), opt_int("h", 1)}},
    {"sens_slope", {req("x")}},
    {"ses_best_alpha", {req("x"), req("alphas")}},
    {"simple_exponential_smoothing", {req("x"), req("alpha"), opt_none("l0")}},
    {"simple_moving_average", {req("x"), req("k")}},
    {"trend_seasonal_regression", {req("x"), req("m"), opt_int("h", 1)}},
    // ARIMA and ARMA.
    {"ar1_forecast", {req("x"), req("phi"), req("mu"), opt_int("h", 1), opt_none("sigma2")}},
    {"ar1_properties", {req("phi"), req("sigma2"), opt_int("k", 1), opt_float("c", 0.0)}},
    {"ar2_stationarity", {req("phi1"), req("phi2")}},
    {"ar2_theoretical_acf", {req("phi1"), req("phi2"), opt_int("K", 5)}},
    {"ar_forecast", {req("x"), req("phi"), opt_float("c", 0.0), opt_int("h", 1)}},
    {"ar_least_squares", {req("x"), req("p")}},
    {"ar_yule_walker", {req("x"), req("p")}},
    {"arima_p10_forecast", {req("x"), req("phi"), opt_int("h", 1)}},
    {"arma11_theoretical_acf", {req("phi"), req("theta"), opt_int("K", 5)}},
    {"arma_theoretical_acf", {req("phi"), req("theta"), opt_int("K", 5)}},
    {"arma_theoretical_pacf", {req("phi"), req("theta"), opt_int("K", 5)}},
    {"arma_variance", {req("phi"), req("theta"), req("sigma2")}},
    {"forecast_error_variance", {req("phi"), req("theta"), req("sigma2"), req("h")}},
    {"ma1_theoretical_pacf", {req("theta"), opt_int("K", 5)}},
    {"ma2_invertibility", {req("theta1"), req("theta2")}},
    {"ma_theoretical_acf", {req("theta"), opt_none("K")}},
    {"partial_autocorrelations_from_autocorrelations", {req("rho")}},
    {"pi_weights", {req("phi"), req("theta"), opt_int("K", 10)}},
    {"psi_weights", {req("phi"), req("theta"), opt_int("K", 10)}},
    {"yule_walker_from_autocorrelations", {req("rho")}},
    // State space, autocorrelation and tests.
    {"augmented_dickey_fuller_test", {req("x"), req("p"), opt_str("regression", "c")}},
    {"bartlett_standard_error", {req("x"), req("k")}},
    {"box_pierce_test", {req("x"), req("h"), opt_int("model_df", 0)}, Flag{"_l", false}},
    {"cross_correlation_at_lag", {req("x"), req("y"), req("k")}},
    {"cross_correlation_best_lag", {req("x"), req("y"), req("K")}},
    {"dickey_fuller_test", {req("x"), opt_str("regression", "c")}},
    {"kalman_filter_constant_velocity", {req("x"), req("dt"), req("q"), req("r"), req("p0"), req("v0"), req("var0")}},
    {"kalman_filter_local_level", {req("x"), req("q"), req("r"), req("m0"), req("p0")}},
    {"kalman_steady_state_constant_velocity", {req("dt"), req("q"), req("r")}},
    {"kalman_steady_state_gain", {req("q"), req("r")}},
    {"kalman_step", {req("m"), req("p"), req("z"), req("q"), req("r")}},
    {"kalman_update", {req("m"), req("p"), req("z"), req("r")}},
    {"kpss_test", {req("x"), req("nlags"), opt_str("regression", "c")}},
    {"ljung_box_test", {req("x"), req("h"), opt_int("model_df", 0)}, Flag{"_l", true}},
    {"rts_smoother_local_level", {req("x"), req("q"), req("r"), req("m0"), req("p0")}},
    {"sample_autocorrelation", {req("x"), req("k")}},
    {"sample_autocovariance", {req("x"), req("k")}},
    {"sample_partial_autocorrelation", {req("x"), req("k")}},
    // Change points, decomposition, accuracy and interpolation.
    {"change_point_mean_shift", {req("x"), opt_int("min_size", 2)}},
    {"cusum_change_point", {req("x")}},
    {"exponential_interpolation", {req("t"), req("y"), req("t0")}},
    {"linear_interpolation", {req("t"), req("y"), req("t0")}},
    {"mean_absolute_error", {req("y"), req("f")}},
    {"mean_absolute_percentage_error", {req("y"), req("f")}},
    {"mean_absolute_scaled_error", {req("y_train"), req("y"), req("f"), opt_int("sp", 1)}},
    {"mean_forecast_error", {req("y"), req("f")}},
    {"mean_squared_error", {req("y"), req("f")}},
    {"penalised_change_points", {req("x"), req("penalty")}},
    {"root_mean_squared_error", {req("y"), req("f")}},
    {"seasonal_indices_additive", {req("x"), req("m")}, Flag{"_m", false}},
    {"seasonal_indices_multiplicative", {req("x"), req("m")}, Flag{"_m", true}},
    {"seasonally_adjusted_additive", {req("x"), req("m")}, Flag{"_m", false}},
    {"seasonally_adjusted_multiplicative", {req("x"), req("m")}, Flag{"_m", true}},
    {"symmetric_mape", {req("y"), req("f")}},
    {"tabular_cusum", {req("x"), req("mu0"), req("k"), req("h")}},
    {"two_change_points", {req("x"), opt_int("min_size", 2)}},
};

}  // namespace

// Reads the one field that `kind` names and ignores the others, which hold zeros or an empty text.
// So `opt_int("h", 1)` gives the int 1, `opt_float("c", 0.0)` the float 0.0 and `opt_none("s")`
// none. A required input also carries a fallback of kind None, which would come out here as an
// ordinary none: `required` has to be checked before the call, since a Default can't tell the two
// cases apart.
nuvo::PyValue default_value(const Default& fallback) {
  switch (fallback.kind) {
    case Default::Kind::None: return nuvo::make_none();
    // Int and Float stay separate cases so that a whole-number default keeps its type: a lag count
    // of 1 must not reach a body as 1.0, nor the constant 0.0 as an int.
    case Default::Kind::Int: return nuvo::make_int(fallback.integer);
    case Default::Kind::Float: return nuvo::make_float(fallback.real);
    // The text is a view of the characters in the row, so it is copied into a string of its own
    // for the runtime value.
    case Default::Kind::Str: return nuvo::make_str(std::string(fallback.text));
  }
  // Reached only by a `kind` outside the four enumerators, as each case above returns. With no
  // default label in the switch, a compiler that checks enum switches can point out a kind added
  // without a case.
  nuvo::panic("unknown default kind");
}

// The array has static storage, so the span and the rows it shows stay valid for the whole run and
// nothing is copied. Its length comes from the array itself: a new row needs no count changed.
// Rows are grouped by family, not sorted by key across the whole table, so a binary search over
// the span would miss keys.
std::span<const KeyRow> key_rows() { return kRows; }

}  // namespace time_series
