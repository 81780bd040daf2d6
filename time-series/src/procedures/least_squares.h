#pragma once
// Ordinary least squares by Householder QR, the one regression core of the
// trend fits, autoregressive estimates and unit-root statistics. It runs on
// plain doubles with every IEEE operation in a fixed order and the work-budget
// steps of that order, so the digits of the results (and the steps) follow
// from the order written in least_squares.cpp.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "py/value.h"

namespace time_series {

using nuvo::PyResult;
using nuvo::PyValue;

// n rows of p regressors, stored column by column.
struct Design {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<double> entries;  // entries[j * rows + i] is row i, column j

  Design(std::size_t n, std::size_t p) : rows(n), columns(p), entries(n * p) {}
  double& at(std::size_t i, std::size_t j) { return entries[j * rows + i]; }
  double at(std::size_t i, std::size_t j) const { return entries[j * rows + i]; }
};

struct LeastSquaresFit {
  std::vector<double> beta;       // the p coefficients in column order
  std::vector<double> residuals;  // y[i] - sum_j X[i][j] beta[j]
  std::vector<double> diagonal;   // the diagonal of inv(X^T X)
};

// Fits y ~ X beta for the n values y. Fails with "too few observations for
// the regression" when n <= p and with "the regressors are collinear" when a
// column's remaining norm is zero or, with every column of X scaled to unit
// norm, a diagonal entry of R is at most 1e-11 times the largest one (so the
// units of the columns do not matter). A constant term is a column of ones the caller
// supplies.
std::expected<LeastSquaresFit, nuvo::PyError> least_squares_fit(const Design& X, std::span<const double> y);

// How much a fit magnifies an error common to every y (the rounding of a
// level): 1 over the least sine between a column of the design and the span
// of the columns before it, at least 1; infinite for collinear columns. From
// the design's Gram matrix X^T X; it counts no step.
double gram_conditioning(const Design& gram);

// The same for trend_design(n, with_square), from its Gram matrix in closed
// form.
double trend_conditioning(std::int64_t n, bool with_square);

// The rows [1.0, t] (or [1.0, t, t * t] with the square) for t = 1..n, with
// the steps of the time index 1.0 .. n (from the runtime's int n) and of the
// squares.
std::expected<Design, nuvo::PyError> trend_design(const PyValue& n, bool with_square);

// The same for a list X of n rows of p numbers (p from the first row) and a
// list y of n numbers, each read as float(); gives the tuple (beta, resid, d)
// of float lists. A row shorter than the first, or a y shorter than X, is
// the IndexError of its first missing entry. X and y are only read.
PyResult least_squares(const PyValue& X, const PyValue& y);

}  // namespace time_series
