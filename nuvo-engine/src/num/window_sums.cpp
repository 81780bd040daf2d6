#include "num/window_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "num/exact_sum.h"

namespace nuvo {

namespace {

__extension__ using Int128 = __int128;
__extension__ using Uint128 = unsigned __int128;

// A finite nonzero double's magnitude as significand * 2^exponent, the
// significand odd and below 2^53.
struct Binary {
  std::uint64_t significand;
  int exponent;
};

int bit_width_of(std::uint64_t v) { return static_cast<int>(std::bit_width(v)); }

Binary binary_of(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto field = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // a subnormal's
  if (field != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = field - 1075;
  }
  const int zeros = std::countr_zero(significand);
  return {significand >> zeros, exponent + zeros};
}

// Sums of up to this many binary places fit an Int128 with its sign.
constexpr int kWidePlaces = 126;
// And up to this many an int64_t.
constexpr int kNarrowPlaces = 63;
// Sums below 2^kSafeExponent stay far from the overflow threshold.
constexpr int kSafeExponent = 1000;

// The exponent of the unit that makes every item an integer, and the binary
// places below which any sum of `terms` items lies in that unit.
struct Scale {
  int unit;
  int places;
};

// The items' scale when those places are at most kWidePlaces and the sums
// stay below 2^kSafeExponent; nothing for items that are not finite or span
// too many binary places.
std::optional<Scale> common_scale(std::span<const double> items, std::size_t terms) {
  int lowest = std::numeric_limits<int>::max();
  int highest = std::numeric_limits<int>::min();  // 2^highest <= |item| < 2^(highest + 1)
  for (const double x : items) {
    if (!std::isfinite(x)) return std::nullopt;
    if (x == 0.0) continue;
    const Binary b = binary_of(x);
    lowest = std::min(lowest, b.exponent);
    highest = std::max(highest, b.exponent + bit_width_of(b.significand) - 1);
  }
  if (highest < lowest) return Scale{0, 0};  // zeros only
  const int sum_places = highest + 1 + bit_width_of(terms);  // a sum is below 2^sum_places
  if (sum_places - lowest > kWidePlaces || sum_places > kSafeExponent) return std::nullopt;
  return Scale{lowest, sum_places - lowest};
}

Int128 wide_in_units(double x, int unit) {
  if (x == 0.0) return 0;
  const Binary b = binary_of(x);
  const auto magnitude = static_cast<Int128>(static_cast<Uint128>(b.significand) << (b.exponent - unit));
  return std::signbit(x) ? -magnitude : magnitude;
}

// 2^k for k from -1074 (the least subnormal) to 1023.
double power_of_two(int k) {
  if (k >= -1022) return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
  return std::bit_cast<double>(std::uint64_t{1} << (k + 1074));
}

int bit_length(Uint128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 64 + bit_width_of(high);
  return bit_width_of(static_cast<std::uint64_t>(v));
}

// sum * 2^unit rounded to the nearest double, ties to even; sum is nonzero.
// Only a sum of more than 53 bits is rounded, and that one is at least
// 2^(53 - 1074), a normal double: a subnormal result is always exact, and
// scaling a rounded normal one by a power of two is exact too.
double rounded_sum(std::int64_t sum, int unit) {
  // The conversion rounds to nearest, ties to even, as IEEE arithmetic does.
  return static_cast<double>(sum) * power_of_two(unit);
}

double rounded_sum(Int128 sum, int unit) {
  const Uint128 magnitude = sum < 0 ? -static_cast<Uint128>(sum) : static_cast<Uint128>(sum);
  const int dropped = std::max(bit_length(magnitude) - 53, 0);
  auto kept = static_cast<std::uint64_t>(magnitude >> dropped);
  if (dropped > 0) {
    const Uint128 rest = magnitude & ((Uint128{1} << dropped) - 1);
    const Uint128 half = Uint128{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;  // 2^53 at most: still exact
  }
  const double rounded = static_cast<double>(kept) * power_of_two(unit + dropped);
  return sum < 0 ? -rounded : rounded;
}

// The window sums of the items scaled to integers, each window of `width`
// held exactly in an Int.
template <class Int>
void slide(std::span<const double> items, std::size_t width, int unit, const std::vector<Int>& scaled,
           std::vector<double>& sums) {
  Int window = 0;
  for (std::size_t i = 0; i < width; ++i) window += scaled[i];
  const std::size_t count = items.size() - width + 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) window += scaled[i + width - 1] - scaled[i - 1];
    sums.push_back(window != 0 ? rounded_sum(window, unit) : exact_sum(items.subspan(i, width)));
  }
}

}  // namespace

std::vector<double> window_sums(std::span<const double> items, std::size_t width) {
  std::vector<double> sums;
  if (width == 0 || width > items.size()) return sums;
  const std::size_t count = items.size() - width + 1;
  sums.reserve(count);
  // The slide holds at most width + 1 items at a time.
  const std::optional<Scale> scale = common_scale(items, width + 1);
  if (!scale) {
    for (std::size_t i = 0; i < count; ++i) sums.push_back(exact_sum(items.subspan(i, width)));
  } else if (scale->places <= kNarrowPlaces && scale->unit >= -1022) {
    // An item times 2^-unit is an integer below 2^63, so the product is
    // exact, and so is its conversion.
    const double up = power_of_two(-scale->unit);
    std::vector<std::int64_t> scaled;
    scaled.reserve(items.size());
    for (const double x : items) scaled.push_back(static_cast<std::int64_t>(x * up));
    slide(items, width, scale->unit, scaled, sums);
  } else {
    std::vector<Int128> scaled;
    scaled.reserve(items.size());
    for (const double x : items) scaled.push_back(wide_in_units(x, scale->unit));
    slide(items, width, scale->unit, scaled, sums);
  }
  return sums;
}

}  // namespace nuvo
