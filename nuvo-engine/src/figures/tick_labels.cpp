#include "figures/tick_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "figures/labels.h"
#include "figures/svg.h"
#include "num/float_text.h"
#include "num/shown_numbers.h"

namespace nuvo {
namespace {

// 17 significant digits tell any two doubles apart.
constexpr int kMostDigits = 17;
// Labels needing more significant digits than this are written as
// differences from an offset, and so are labels of five or six digits
// longer than the characters that fit beside the y title.
constexpr int kMostPlainDigits = 6;
constexpr int kMostShortDigits = 4;
constexpr std::size_t kMostPlainCharacters = 7;
// Values from 10^-4 up to below 10^6 are written out (0.0002, 150000);
// beyond, the labels share a power of ten.
constexpr int kLowestWrittenPower = -4;
constexpr int kHighestWrittenPower = 5;
// Differences from an offset whose step lies within 10^-3 .. 10^3 are
// written out (-0.002, 0.000, 0.002); others as multiples of the step's
// power of ten.
constexpr int kLowestWrittenStepPower = -3;
constexpr int kHighestWrittenStepPower = 3;

double power_of_ten(int power) { return std::pow(10.0, static_cast<double>(power)); }

// The power of ten of a ladder step: steps are 1, 2 or 5 times a power of
// ten, so the mean difference of the values, rounded, gives it.
std::optional<int> step_power(const std::vector<double>& values) {
  const double step = (values.back() - values.front()) / static_cast<double>(values.size() - 1);
  if (!(std::isfinite(step) && step > 0)) return std::nullopt;
  int power = leading_power(step);
  // 9.99.. x 10^k is a step of 10^(k+1) with its rounding.
  if (step / power_of_ten(power) > 7.5) ++power;
  return power;
}

// x in fixed notation with this many decimals; a value that rounds to zero
// reads 0 without a sign.
std::string fixed_text(double x, int decimals) {
  std::string text = svg_fixed(x, decimals);
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// The values rounded to multiples of 10^unit_power, written as multiples of
// 10^scale_power.
std::vector<std::string> scaled_texts(const std::vector<double>& values, int unit_power, int scale_power) {
  const int decimals = std::max(0, scale_power - unit_power);
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double v : values)
    texts.push_back(fixed_text(scale_power == 0 ? v : v / power_of_ten(scale_power), decimals));
  return texts;
}

std::string factor_text(int power) {
  const std::string digits = integer_text(std::abs(power));
  return std::string("×1e") + (power < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
}

// Each value with as few significant digits (4 at least) as tell every
// neighbour apart: the labels of a log axis, a lone tick, and ticks too close
// for doubles to step between.
TickLabels significant_labels(const std::vector<double>& values) {
  TickLabels labels;
  labels.digits = telling_digits(values, kFigureDigits, kMostDigits);
  for (const double v : values) labels.texts.push_back(format_significant(v, labels.digits));
  return labels;
}

// Labels that need many digits: the differences from the middle
// tick, stepped like the ticks. Ticks this close share sign and leading
// digits, so each difference is exact.
TickLabels offset_labels(const std::vector<double>& values, int unit_power, int digits) {
  const double offset = values[(values.size() - 1) / 2];
  std::vector<double> differences;
  differences.reserve(values.size());
  for (const double v : values) differences.push_back(v - offset);
  const bool written_out = kLowestWrittenStepPower <= unit_power && unit_power <= kHighestWrittenStepPower;
  const int scale_power = written_out ? 0 : unit_power;
  // An offset is written out like the values, to the step's decimal.
  const int lead = leading_power(std::fabs(offset));
  const bool offset_written_out = kLowestWrittenPower <= lead && lead < kMostDigits;
  const std::string offset_text =
      offset_written_out ? fixed_text(offset, std::max(0, -unit_power)) : format_significant(offset, digits);
  return TickLabels{scaled_texts(differences, unit_power, scale_power), written_out ? "" : factor_text(scale_power),
                    offset_text, digits};
}

}  // namespace

TickLabels tick_labels(const std::vector<double>& values, bool log) {
  const bool finite = std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
  const std::optional<int> unit_power = values.size() >= 2 && finite && !log ? step_power(values) : std::nullopt;
  if (!unit_power) return significant_labels(values);
  const double largest = std::max(std::fabs(values.front()), std::fabs(values.back()));
  const int lead = leading_power(largest);
  const int digits = lead - *unit_power + 1;
  if (digits > kMostDigits) return significant_labels(values);
  if (digits > kMostPlainDigits) return offset_labels(values, *unit_power, readable_digits(lead, digits));
  const bool written_out = kLowestWrittenPower <= lead && lead <= kHighestWrittenPower;
  const int scale_power = written_out ? 0 : lead;
  std::vector<std::string> texts = scaled_texts(values, *unit_power, scale_power);
  const bool too_long =
      std::ranges::any_of(texts, [](const std::string& t) { return t.size() > kMostPlainCharacters; });
  if (too_long && digits > kMostShortDigits) return offset_labels(values, *unit_power, readable_digits(lead, digits));
  return TickLabels{std::move(texts), written_out ? "" : factor_text(scale_power), "", readable_digits(lead, digits)};
}

std::string scale_text(const TickLabels& labels) {
  if (labels.offset.empty()) return labels.factor;
  const bool negative = labels.offset.starts_with('-');
  const std::string offset = (negative ? "- " : "+ ") + labels.offset.substr(negative ? 1 : 0);
  return labels.factor.empty() ? offset : labels.factor + " " + offset;
}

}  // namespace nuvo
