/*
 * Lists the input values a figure solves. sweep_samples takes the range from sweep_range and lets
 * one helper place the positions: from the plan's explicit list, by step, by integer or log
 * spacing, or else evenly. It then drops non-finite values and adds the user's value if none is
 * close enough.
 */
#include "figures/sweep_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "figures/sweep_ranges.h"

namespace nuvo {
namespace {

constexpr std::size_t kMaxExplicitSamples = 64;
constexpr std::size_t kMaxStepsAside = 8;

std::vector<double> explicit_values(const std::vector<double>& samples) {
  std::vector<double> values;
  for (const double x : samples) {
    if (values.size() == kMaxExplicitSamples) break;
    if (std::isfinite(x)) values.push_back(x);
  }
  return values;
}

std::vector<double> step_values(double value, double step, std::size_t count, double lo, double hi) {
  const auto aside = static_cast<long>(std::clamp<std::size_t>(count / 2, 1, kMaxStepsAside));
  std::vector<double> values;
  for (long k = -aside; k <= aside; ++k) {
    const double v = value + static_cast<double>(k) * step;
    if (lo <= v && v <= hi) values.push_back(v);
  }
  return values;
}

std::vector<double> integer_values(std::size_t count, double lo, double hi) {
  const double span = hi - lo;
  std::uint64_t n = 0;
  // Casting a double of 2^64 or more to uint64 is undefined, hence the cap. The increment below
  // skips the capped count, which would wrap to 0.
  if (span >= 18446744073709551615.0) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else if (span > 0) {
    n = static_cast<std::uint64_t>(span);
  }
  if (n < std::numeric_limits<std::uint64_t>::max()) ++n;
  const std::uint64_t wanted = std::max<std::size_t>(count, 1);
  // The stride is rounded up so that at most the wanted count comes out: 0 to 20 with count 8 has
  // n = 21, stride 3 and the seven values 0, 3, up to 18.
  const std::uint64_t per = std::max<std::uint64_t>(n / wanted + (n % wanted != 0 ? 1 : 0), 1);
  std::vector<double> values;
  for (std::uint64_t i = 0; i * per < n; ++i) values.push_back(lo + static_cast<double>(i * per));
  return values;
}

// Neighbours differ by an equal ratio: 5 to 500 with count 3 gives 5, 50, 500. lo must be
// positive, so a log plan whose range reaches zero or below goes to linear_values.
std::vector<double> log_values(std::size_t count, double lo, double hi) {
  const double d = count > 1 ? static_cast<double>(count - 1) : 1.0;
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / d));
  return values;
}

std::vector<double> linear_values(std::size_t count, double lo, double hi) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(std::max<std::size_t>(count - 1, 1)));
  return values;
}

}  // namespace

std::vector<double> sweep_samples(const SweepPlan& plan, std::size_t count) {
  const auto [lo, hi] = sweep_range(plan);
  std::vector<double> values;
  if (plan.explicit_samples) {
    values = explicit_values(*plan.explicit_samples);
  } else if (plan.step) {
    values = step_values(plan.value, *plan.step, count, lo, hi);
  } else if (plan.integer) {
    values = integer_values(count, lo, hi);
  } else if (plan.log && lo > 0) {
    values = log_values(count, lo, hi);
  } else {
    values = linear_values(count, lo, hi);
  }
  // Near the largest doubles a spread can run past them; such a position is
  // no sample, and NaN would break the sort below.
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  const double x0 = plan.value;
  // The 1e-300 floor leaves a nonzero tolerance when the user's value is 0.
  const double tolerance = std::max(std::fabs(x0), 1e-300) * 1e-12;
  // Returning here keeps an explicit list in its given order; the sort runs only when the value
  // had to be added.
  if (std::ranges::any_of(values, [&](double v) { return std::fabs(v - x0) <= tolerance; })) return values;
  values.push_back(x0);
  std::ranges::sort(values);
  return values;
}

}  // namespace nuvo
