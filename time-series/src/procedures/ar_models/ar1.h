#pragma once
// The AR(1) process x_t = c + phi x_{t-1} + e_t with known parameters: its
// stationary moments, and its forecast towards the mean in closed form.
#include "py/value.h"

namespace time_series {

// {mean, variance, acf_k, acov_k}: c / (1 - phi), sigma2 / (1 - phi^2), phi^k
// and variance * phi^k; |phi| < 1, sigma2 > 0, k from 0 to 500.
nuvo::PyResult ar1_properties(nuvo::PyValue phi, nuvo::PyValue sigma2, nuvo::PyValue k, nuvo::PyValue c);

// {forecast} = mu + phi^h (x - mu), 12 significant digits; with sigma2 (not
// None) also {variance, lower, upper}: the h-step error variance and the 95 %
// interval around the rounded forecast. |phi| < 1, h from 1 to 100000.
nuvo::PyResult ar1_forecast(nuvo::PyValue x, nuvo::PyValue phi, nuvo::PyValue mu, nuvo::PyValue h,
                            nuvo::PyValue sigma2);

}  // namespace time_series
