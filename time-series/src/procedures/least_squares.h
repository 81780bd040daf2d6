#pragma once
// Ordinary least squares by Householder QR, the one regression core of the
// trend fits, autoregressive estimates and unit-root statistics. Every step is
// a runtime operation in a fixed order, so the digits of the results (and the
// work-budget steps) follow from that order.
#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// Fits y ~ X beta for a list X of n rows of p numbers (p from the first row)
// and a list y of n numbers. Gives the tuple (beta, resid, d): the p
// coefficients in column order, the n residuals y[i] - sum_j X[i][j] beta[j]
// taken from the caller's own values, and the diagonal of inv(X^T X).
// Fails with "too few observations for the regression" when n <= p and with
// "the regressors are collinear" when a column's remaining norm is zero or a
// diagonal entry of R is at most 1e-11 times the largest one. X and y are only
// read. A constant term is a column of ones the caller supplies.
PyResult least_squares(const PyValue& X, const PyValue& y);

}  // namespace time_series
