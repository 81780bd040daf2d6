#pragma once
// Moving averages of a series: the simple and the linearly weighted average
// of every complete window, and the centred average (a 2 x k average for an
// even k). Each window is summed exactly on its own, so no rounding error
// carries from one window to the next.
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "pack/native_result.h"
#include "procedures/key_row.h"
#include "py/value.h"

namespace time_series {

// {sma, last, count}: the mean of each window of k values, oldest first.
nuvo::PyResult simple_moving_average(nuvo::PyValue x, nuvo::PyValue k);

// {lwma, last}: each window weighted 1..k, the newest value weighing k.
nuvo::PyResult linearly_weighted_moving_average(nuvo::PyValue x, nuvo::PyValue k);

// Its row's charges for the request's window k: the series whose windows
// take about half a minute at most.
ListCharges weighted_average_charges(const KeyRow& row, const nuvo::NativeInputs& inputs);

// {cma, first_index, first}: the averages centred on times k // 2 + 1 onwards.
nuvo::PyResult centred_moving_average(nuvo::PyValue x, nuvo::PyValue k);

// The centred averages of length k around positions h .. n - h - 1 (h = k //
// 2), at least one: the plain mean of the k values for an odd k, the 2 x k
// average for an even k, with the steps of computing them one by one. The
// classical decomposition takes its trend from them too.
std::expected<std::vector<double>, nuvo::PyError> centred_means(std::span<const double> x, std::size_t k);

}  // namespace time_series
