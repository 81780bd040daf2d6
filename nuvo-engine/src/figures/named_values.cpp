/*
 * Turns plain numbers from an answer into a bar chart with a title and caption. Both entry points
 * work alike: they gather the finite numbers, refuse when too few remain, then build labels, bar
 * values and written texts in parallel, so index i means the same number in each. One takes the
 * members of a single object output, the other separate outputs whose unit strings are equal. Bars
 * carry shortened labels, while the caption spells the names in full.
 */
#include "figures/named_values.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "figures/bars.h"
#include "figures/labels.h"
#include "figures/vector_output.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

// Compared with all members of the object, numbers or not, so a larger object is passed over and
// not cut.
constexpr std::size_t kMostNamedEntries = 30;
// A cut, not a refusal: a group of 15 outputs still gives a figure, with its first 12.
constexpr std::size_t kMostSideBySide = 12;
constexpr std::size_t kNameLabelLength = 10;
constexpr std::size_t kSideLabelLength = 12;

struct NamedNumber {
  std::string key;
  double value = 0;
};

// Keeps the members' order and drops texts, nested values and numbers that are not finite, so the
// result may be shorter than the object.
std::vector<NamedNumber> named_numbers(const JsonObject& members) {
  std::vector<NamedNumber> numbers;
  for (const JsonMember& member : members) {
    if (const std::optional<double> x = json_finite_number(member.value)) numbers.push_back({member.key, *x});
  }
  return numbers;
}

bool is_complex_object(const Json& value) { return value.find("re") != nullptr && value.find("im") != nullptr; }

// The pointer refers into the caller's outputs, which must outlive this record and stay unmoved.
struct NumericOutput {
  const OutputEntry* output = nullptr;
  double value = 0;
};

// The numeric outputs of the largest unit group, the first group of that
// size when several tie.
std::vector<NumericOutput> largest_unit_group(std::span<const OutputEntry> outputs) {
  std::vector<NumericOutput> numeric;
  for (const OutputEntry& output : outputs) {
    if (const std::optional<double> x = json_finite_number(output.value)) numeric.push_back({&output, *x});
  }
  std::vector<NumericOutput> largest;
  // Each output leads a group once, so a unit shared by three outputs is gathered three times with
  // the same result.
  for (const NumericOutput& lead : numeric) {
    std::vector<NumericOutput> group;
    std::ranges::copy_if(numeric, std::back_inserter(group),
                         [&](const NumericOutput& o) { return o.output->unit == lead.output->unit; });
    // The strict comparison settles ties: with units m, s, s, m the m group comes first with two,
    // and the s group, also two, does not replace it.
    if (group.size() > largest.size()) largest = std::move(group);
  }
  return largest;
}

}  // namespace

std::optional<FigureSpec> named_values_figure(const PlanContext& context, std::size_t least) {
  least = std::max<std::size_t>(least, 1);  // a figure needs a bar
  for (const OutputEntry& output : context.outputs) {
    if (!output.value.is_object() || is_complex_object(output.value)) continue;
    const JsonObject& members = output.value.members();
    if (members.size() < least || members.size() > kMostNamedEntries) continue;
    const std::vector<NamedNumber> numbers = named_numbers(members);
    // Counted again after the filter: with a least of 3, an object of two numbers and one text
    // passes the check above and is skipped here.
    if (numbers.size() < least) continue;

    std::vector<std::string> labels;
    BarSeries series{output.name, {}};
    std::vector<double> values;
    for (const NamedNumber& number : numbers) {
      labels.push_back(truncate_text(number.key, kNameLabelLength));
      series.values.push_back(number.value);
      values.push_back(number.value);
    }
    const std::vector<std::string> value_texts = listed_texts(values, kFigureDigits);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < numbers.size(); ++i) items.push_back(numbers[i].key + " " + value_texts[i]);
    const std::string label = series_axis_label(context.outputs, SeriesSelector{output.name, std::nullopt});
    const std::string stripped = strip_trailing_parenthetical(label);
    FigureSpec spec;
    spec.title = computed_title(stripped);
    spec.body = draw_bar_chart(labels, {series}, {}, "", label, context.headline);
    spec.caption = capitalize_first(stripped) + " for your inputs: " + join_texts(items, ", ") + ".";
    return spec;
  }
  return std::nullopt;
}

std::optional<FigureSpec> side_by_side_figure(const PlanContext& context, std::size_t least) {
  // The floor of 1 also guarantees that members.front() below has something to refer to.
  least = std::max<std::size_t>(least, 1);  // a figure needs a bar
  std::vector<NumericOutput> members = largest_unit_group(context.outputs);
  if (members.size() < least) return std::nullopt;
  // The smaller of the two sizes is used so that the resize can only shorten the list and never
  // pads it with null outputs.
  members.resize(std::min(members.size(), kMostSideBySide));

  std::vector<std::string> labels;
  BarSeries series;
  std::vector<double> values;
  for (const NumericOutput& member : members) {
    labels.push_back(truncate_text(member.output->name, kSideLabelLength));
    series.values.push_back(member.value);
    values.push_back(member.value);
  }
  const std::vector<std::string> value_texts = listed_texts(values, kFigureDigits);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const OutputEntry& output = *members[i].output;
    // An output without a meaning repeats its name in the brackets, so they are never empty.
    items.push_back(output.name + " (" + (output.meaning.empty() ? output.name : output.meaning) +
                    ") = " + value_texts[i]);
  }
  const OutputEntry& first = *members.front().output;
  const bool one = members.size() == 1;
  FigureSpec spec;
  spec.title = one ? computed_title(strip_trailing_parenthetical(
                         series_axis_label(context.outputs, SeriesSelector{first.name, std::nullopt})))
                   : "The computed values side by side";
  spec.body = draw_bar_chart(labels, {series}, {}, "", value_axis_title(first.unit), context.headline);
  spec.caption = std::string(one ? "The answer" : "Every answer of one unit") +
                 " for your inputs: " + join_texts(items, "; ") + ".";
  return spec;
}

}  // namespace nuvo
