#pragma once
// Portmanteau tests of the first h sample autocorrelations: Box-Pierce and
// Ljung-Box, one body told apart by a flag.
#include "py/value.h"

namespace time_series {

// What its sentences call h.
inline constexpr char kPortmanteauLags[] = "the number of lags h";

// {q, p_value, df}: Ljung-Box when `ljung` is truthy, else Box-Pierce, with
// df = h - model_df degrees of freedom for the chi-square tail (12
// significant digits).
nuvo::PyResult portmanteau_test(nuvo::PyValue x, nuvo::PyValue h, nuvo::PyValue model_df,
                                nuvo::PyValue ljung);

}  // namespace time_series
