#include "num/shown_numbers.h"

#include <algorithm>
#include <cmath>

#include "num/float_text.h"

namespace nuvo {
namespace {

// 10^kCardDigits and 10^kMostShownDigits: below the first a value is
// written without exponent; below the second a whole number is whole.
constexpr double kCardMagnitude = 1e6;
constexpr double kWholeMagnitude = 1e12;

int shown_count(int digits) { return std::clamp(digits, 1, kMostShownDigits); }

// Whether a and b read the same at `digits` significant digits.
bool agree_at(double a, double b, int digits) { return format_significant(a, digits) == format_significant(b, digits); }

// The finite values, increasing, one of each run that agrees at `most` digits.
std::vector<double> distinct_values(std::span<const double> values, int most) {
  std::vector<double> increasing;
  for (const double v : values)
    if (std::isfinite(v)) increasing.push_back(v);
  std::ranges::sort(increasing);
  // Values that agree at 12 digits or more lie within 1e-11 of their size; only
  // such neighbours are written to be compared.
  const auto repeats = std::ranges::unique(increasing, [&](double a, double b) {
    return a == b || (b - a <= 1e-11 * std::max(std::fabs(a), std::fabs(b)) && agree_at(a, b, most));
  });
  increasing.erase(repeats.begin(), repeats.end());
  return increasing;
}

// The fewest digits in fewest..most at which the texts of each neighbouring
// pair differ; most when none does. All pairs are checked at one count: a
// pair that differs at one count may read the same at the next (1.46 and
// 1.54 read 1 and 2 but 1.5 and 1.5).
template <typename TextAt>
int fewest_telling(const std::vector<double>& increasing, int fewest, int most, TextAt text_at) {
  for (int digits = fewest; digits < most; ++digits) {
    bool all_differ = true;
    std::string before = increasing.empty() ? std::string() : text_at(increasing[0], digits);
    for (std::size_t i = 1; i < increasing.size() && all_differ; ++i) {
      std::string text = text_at(increasing[i], digits);
      all_differ = text != before;
      before = std::move(text);
    }
    if (all_differ) return digits;
  }
  return most;
}

double largest_magnitude(std::span<const double> values) {
  double largest = 0;
  for (const double v : values)
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  return largest;
}

}  // namespace

int leading_power(double x) {
  if (x == 0) return 0;
  const auto power_of_ten = [](int power) { return std::pow(10.0, static_cast<double>(power)); };
  int power = static_cast<int>(std::floor(std::log10(x)));
  if (power_of_ten(power + 1) <= x) ++power;
  if (power_of_ten(power) > x) --power;
  return power;
}

std::string number_text(double v, int digits) {
  digits = shown_count(digits);
  if (!std::isfinite(v)) return format_significant(v, digits);
  // Only values from 1 to 10^6 written with fewer than the card's digits,
  // and whole numbers, need their leading power: a card of millions of
  // values writes each in one step.
  const double magnitude = std::fabs(v);
  const bool units_whole = digits < kCardDigits && 1 <= magnitude && magnitude < kCardMagnitude;
  const std::string text =
      format_significant(v, units_whole ? std::max(digits, leading_power(magnitude) + 1) : digits);
  const bool whole = v == std::trunc(v) && magnitude < kWholeMagnitude;
  return whole && parse_float_text(text) != v ? format_significant(v, leading_power(magnitude) + 1) : text;
}

int readable_digits(int lead, int digits, int fewest) {
  if (digits <= fewest) return fewest;
  const bool whole = 0 <= lead && lead < kMostShownDigits;
  return std::max(digits, whole ? lead + 1 : 0);
}

int telling_digits(std::span<const double> values, int fewest, int most) {
  return fewest_telling(distinct_values(values, most), fewest, most, format_significant);
}

int listed_digits(std::span<const double> values, int fewest) {
  fewest = shown_count(fewest);
  const std::vector<double> increasing = distinct_values(values, kMostShownDigits);
  const int lead = leading_power(largest_magnitude(increasing));
  // Digits added for the units may bring two texts together again: each
  // count is tried as it is made readable. The texts are compared in one
  // form, in which neighbours that differ tell every pair apart.
  const int told = fewest_telling(increasing, fewest, kMostShownDigits, [&](double v, int digits) {
    return format_significant(v, readable_digits(lead, digits, fewest));
  });
  return readable_digits(lead, told, fewest);
}

std::vector<std::string> listed_texts(std::span<const double> values, int fewest) {
  const int digits = listed_digits(values, fewest);
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double v : values) texts.push_back(number_text(v, digits));
  return texts;
}

std::pair<std::optional<double>, std::optional<double>> nearest_apart(double v, std::span<const double> list) {
  std::optional<double> below;
  std::optional<double> above;
  for (const double other : list) {
    if (!std::isfinite(other)) continue;
    const bool nearer_below = other < v && (!below || other > *below);
    const bool nearer_above = other > v && (!above || other < *above);
    if ((nearer_below || nearer_above) && agree_at(other, v, kMostShownDigits)) continue;
    if (nearer_below) below = other;
    if (nearer_above) above = other;
  }
  return {below, above};
}

int digits_beside(double v, std::span<const double> list, int fewest) {
  fewest = shown_count(fewest);
  if (!std::isfinite(v)) return fewest;
  const auto [below, above] = nearest_apart(v, list);
  for (int digits = fewest; digits < kMostShownDigits; ++digits) {
    const std::optional<double> read = parse_float_text(number_text(v, digits));
    if (read && (!below || *read > *below) && (!above || *read < *above)) return digits;
  }
  return kMostShownDigits;
}

int digits_apart(double v, std::span<const double> list, int fewest) {
  const auto [below, above] = nearest_apart(v, list);
  std::vector<double> neighbourhood;
  if (below) neighbourhood.push_back(*below);
  neighbourhood.push_back(v);
  if (above) neighbourhood.push_back(*above);
  return listed_digits(neighbourhood, fewest);
}

}  // namespace nuvo
