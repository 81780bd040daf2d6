#include "figures/tick_labels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "figures/labels.h"
#include "num/float_text.h"

namespace nuvo {
namespace {

constexpr int kFewestDigits = 4;
// 17 significant digits tell any two doubles apart.
constexpr int kMostDigits = 17;
// Whole numbers below 10^6 are written out (10000, not 1e+04).
constexpr int kWrittenOutDigits = 6;

// A label's decimal digits without leading zeros, the sign, and the power
// of ten of the first digit: -0.0125 is {"125", true, -2}.
struct Decimal {
  std::string digits;
  bool negative = false;
  int exponent = 0;
};

std::optional<Decimal> read_decimal(std::string_view text) {
  Decimal d;
  if (text.starts_with('-')) {
    d.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  const std::string_view mantissa = text.substr(0, e);
  const int written_exponent = e == std::string_view::npos ? 0 : std::atoi(std::string(text.substr(e + 1)).c_str());
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  int first = -1;  // index of the first nonzero digit among all digits
  int index = 0;
  for (const char c : mantissa) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return std::nullopt;
    if (first < 0 && c != '0') first = index;
    if (first >= 0) d.digits.push_back(c);
    ++index;
  }
  if (first < 0) return d;  // zero: no digits
  d.exponent = static_cast<int>(point) - 1 - first + written_exponent;
  return d;
}

// The decimal's value divided by 10^power, in fixed notation without
// trailing zeros.
std::string scaled_text(const Decimal& d, int power) {
  if (d.digits.empty()) return "0";
  const int first = d.exponent - power;  // power of ten of the first digit
  const int count = static_cast<int>(d.digits.size());
  std::string whole;
  std::string fraction;
  for (int i = 0; i < count; ++i) (first - i >= 0 ? whole : fraction).push_back(d.digits[static_cast<std::size_t>(i)]);
  if (first >= count) whole.append(static_cast<std::size_t>(first - count + 1), '0');
  if (first < -1) fraction.insert(0, static_cast<std::size_t>(-1 - first), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole.empty()) whole = "0";
  return (d.negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

bool all_differ(const std::vector<std::string>& texts) {
  return std::ranges::adjacent_find(texts) == texts.end();
}

std::vector<std::string> significant_texts(const std::vector<double>& values, int digits) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double v : values) {
    std::string text = format_significant(v, digits);
    const std::optional<Decimal> d = text.find('e') != std::string::npos ? read_decimal(text) : std::nullopt;
    if (d && d->exponent >= 0 && d->exponent < kWrittenOutDigits) text = format_significant(v, d->exponent + 1);
    texts.push_back(std::move(text));
  }
  return texts;
}

// The texts as multiples of 10^power, when every one reads as a decimal.
std::optional<std::vector<std::string>> scaled_texts(const std::vector<std::string>& texts, int power) {
  std::vector<std::string> scaled;
  for (const std::string& text : texts) {
    const std::optional<Decimal> d = read_decimal(text);
    if (!d) return std::nullopt;
    scaled.push_back(scaled_text(*d, power));
  }
  return scaled;
}

// The power of ten of the largest label's first digit.
int leading_power(const std::vector<std::string>& texts) {
  std::optional<int> power;
  for (const std::string& text : texts) {
    const std::optional<Decimal> d = read_decimal(text);
    if (d && !d->digits.empty()) power = std::max(power.value_or(d->exponent), d->exponent);
  }
  return power.value_or(0);
}

std::string factor_text(int power) {
  const std::string digits = integer_text(std::abs(power));
  return std::string("×1e") + (power < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
}

}  // namespace

TickLabels tick_labels(const std::vector<double>& values, bool log) {
  std::vector<std::string> texts;
  for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
    texts = significant_texts(values, digits);
    if (all_differ(texts)) break;
  }
  const bool exponent_form = std::ranges::any_of(texts, [](const std::string& t) { return t.find('e') != std::string::npos; });
  if (log || !exponent_form) return TickLabels{std::move(texts), {}};
  const int power = leading_power(texts);
  std::optional<std::vector<std::string>> scaled = scaled_texts(texts, power);
  // Infinities and NaN have no decimal form: those labels stay as they are.
  if (!scaled) return TickLabels{std::move(texts), {}};
  return TickLabels{std::move(*scaled), factor_text(power)};
}

std::string title_with_factor(std::string_view title, std::string_view factor) {
  if (factor.empty()) return std::string(title);
  if (title.empty()) return std::string(factor);
  return std::string(title) + " (" + std::string(factor) + ")";
}

}  // namespace nuvo
