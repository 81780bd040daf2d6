#pragma once
// The exactly rounded sum of every window of consecutive items, each the same
// double as exact_sum of that window, at a cost that does not grow with the
// window's width.
#include <cstddef>
#include <span>
#include <vector>

namespace nuvo {

// exact_sum of each run of `width` consecutive items, in order; nothing when
// width is 0 or more than the items. Where every item is an integer multiple
// of one power of two and every window's sum of those integers fits in 128
// bits (far from the overflow threshold), one integer window slides along the
// items, taking in the item that enters and out the one that leaves: it holds
// each window's sum exactly, and rounding it once gives the correctly rounded
// sum. An exact zero (whose sign the window's own items decide), and items
// that do not fit or are not finite, take exact_sum of the window itself.
std::vector<double> window_sums(std::span<const double> items, std::size_t width);

}  // namespace nuvo
