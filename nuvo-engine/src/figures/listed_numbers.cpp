/*
 * Finds how many significant digits, from 4 to 17, keep numbers shown together distinguishable,
 * and writes them that way. A list is first reduced to its distinct finite values in increasing
 * order, so that comparing neighbours is enough. The count found there may be raised to spell out
 * a large whole number, and the search then resumes from the raised count. The functions share no
 * state.
 */
#include "figures/listed_numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "num/float_text.h"

namespace nuvo {
namespace {

constexpr int kFewestDigits = 4;
// 17 significant digits tell any two doubles apart.
constexpr int kMostDigits = 17;

// The fewest digits from `fewest` at which the texts of each neighbouring
// pair differ. All pairs are checked at one count: a pair that differs at
// one count may read the same at the next (1.46 and 1.54 read 1 and 2 but
// 1.5 and 1.5).
int digits_telling_pairs(std::span<const double> increasing, int fewest) {
  // An empty list or a single value passes at once with `fewest`. 17 is returned untested, as no
  // two different doubles share a text there.
  for (int digits = fewest; digits < kMostDigits; ++digits) {
    bool all_differ = true;
    std::string before = increasing.empty() ? std::string() : format_significant(increasing[0], digits);
    for (std::size_t i = 1; i < increasing.size() && all_differ; ++i) {
      std::string text = format_significant(increasing[i], digits);
      all_differ = text != before;
      before = std::move(text);
    }
    if (all_differ) return digits;
  }
  return kMostDigits;
}

double largest_magnitude(std::span<const double> values) {
  double largest = 0;
  for (const double v : values)
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  return largest;
}

// The finite values, increasing, each once.
std::vector<double> distinct_values(std::span<const double> values) {
  std::vector<double> increasing;
  for (const double v : values)
    if (std::isfinite(v)) increasing.push_back(v);
  // NaN has to be gone by now, since it would break the order the sort relies on.
  std::ranges::sort(increasing);
  const auto repeats = std::ranges::unique(increasing);
  increasing.erase(repeats.begin(), repeats.end());
  return increasing;
}

}  // namespace

// Values equal to v count on neither side, and a NaN v finds no neighbours.
std::pair<std::optional<double>, std::optional<double>> nearest_around(double v, std::span<const double> list) {
  std::optional<double> below;
  std::optional<double> above;
  for (const double other : list) {
    if (!std::isfinite(other)) continue;
    if (other < v && (!below || other > *below)) below = other;
    if (other > v && (!above || other < *above)) above = other;
  }
  return {below, above};
}

int leading_power(double x) {
  if (x == 0) return 0;
  const auto power_of_ten = [](int power) { return std::pow(10.0, static_cast<double>(power)); };
  // x must be finite and not negative, or the cast has no valid result. The logarithm may round
  // across a power of ten, so the power is checked against x both ways.
  int power = static_cast<int>(std::floor(std::log10(x)));
  if (power_of_ten(power + 1) <= x) ++power;
  if (power_of_ten(power) > x) --power;
  return power;
}

int readable_digits(int lead, int digits) {
  // At 4 digits or fewer a large whole number may keep its exponent form.
  if (digits <= kFewestDigits) return kFewestDigits;
  const bool whole = 0 <= lead && lead < kMostDigits;
  return std::max(digits, whole ? lead + 1 : 0);
}

int telling_digits(std::span<const double> values) {
  return digits_telling_pairs(distinct_values(values), kFewestDigits);
}

int listed_digits(std::span<const double> values) {
  const std::vector<double> increasing = distinct_values(values);
  const int told = digits_telling_pairs(increasing, kFewestDigits);
  // For 1234567 and 1234667, 4 digits give 1.235e+06 twice and 5 tell them apart; the leading
  // power 6 then raises the count to 7.
  const int readable = readable_digits(leading_power(largest_magnitude(increasing)), told);
  // Digits added for the whole numbers may bring two texts together again.
  return readable == told ? told : digits_telling_pairs(increasing, readable);
}

std::vector<std::string> listed_number_texts(std::span<const double> values) {
  const int digits = listed_digits(values);
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double v : values) texts.push_back(value_text(v, digits));
  return texts;
}

std::string value_text(double v, int digits) {
  if (!std::isfinite(v)) return format_significant(v, digits);
  const int lead = leading_power(std::fabs(v));
  const std::string text = format_significant(v, readable_digits(lead, digits));
  // 1234567 at 4 digits reads back as 1235000, so it is rewritten with 7 digits, whatever count
  // the list has.
  if (v != std::trunc(v) || parse_float_text(text) == v) return text;
  return lead < kMostDigits ? format_significant(v, lead + 1) : text;
}

int digits_beside(double v, std::span<const double> list, int fewest) {
  if (!std::isfinite(v)) return fewest;
  const auto [below, above] = nearest_around(v, list);
  for (int digits = fewest; digits < kMostDigits; ++digits) {
    // The number as read is compared, not the text: 2.00004 beside 2 reads as 2 at 4 and 5 digits,
    // so 6 are needed.
    const std::optional<double> read = parse_float_text(value_text(v, digits));
    if (read && (!below || *read > *below) && (!above || *read < *above)) return digits;
  }
  return kMostDigits;
}

int digits_apart(double v, std::span<const double> list) {
  // Rounding keeps order, so values beyond the nearest two need no check.
  const auto [below, above] = nearest_around(v, list);
  std::vector<double> neighbourhood;
  if (below) neighbourhood.push_back(*below);
  neighbourhood.push_back(v);
  if (above) neighbourhood.push_back(*above);
  return listed_digits(neighbourhood);
}

}  // namespace nuvo
