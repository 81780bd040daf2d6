#include "figures/plan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/solve.h"
#include "figures/axes.h"
#include "figures/choice.h"
#include "figures/labels.h"
#include "heap_budget.h"
#include "num/shown_numbers.h"
#include "py/lookup.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kListedInputs = 8;
constexpr std::size_t kListedInputLength = 28;
constexpr std::size_t kMaxSeries = 3;
constexpr double kCompanionRatio = 30;
constexpr std::size_t kMaxListItems = 400;
constexpr std::size_t kMaxListSeries = 6;
constexpr std::size_t kPlottedEntries = 4;

// The numbers of a list output short enough to plot or phrase.
std::optional<std::vector<double>> short_number_list(const Json& value, std::size_t most) {
  if (!value.is_array() || value.items().empty() || value.items().size() > most) return std::nullopt;
  return json_finite_numbers(value.items());
}

// The entries of a list that a figure writes out.
std::span<const double> written_entries(const std::vector<double>& list) {
  return std::span(list).first(std::min(list.size(), kMostValueTexts));
}

// a;  b when both are present, else the one that is.
std::string join_phrases(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + ";  " + second;
}

// The numbers a phrase shows: its number, or its list's first `listed` entries.
std::vector<double> phrase_numbers(const OutputEntry& entry, std::size_t listed) {
  if (const std::optional<double> x = json_finite_number(entry.value)) return {*x};
  std::vector<double> numbers = short_number_list(entry.value, kMaxListItems).value_or(std::vector<double>{});
  numbers.resize(std::min(numbers.size(), listed));
  return numbers;
}

// The phrases of first and of second (when given), their numbers read as
// precisely as their axes. A list has the digits its entries are written
// with wherever the figure lists them. A single number reads in its place
// among the numbers beside it and as the list entry it equals; one an axis
// shows reads as its marker does, any other with the digits that tell
// apart every two different numbers the note shows.
std::pair<std::string, std::string> note_phrases(std::span<const OutputEntry> outputs, const OutputEntry& first,
                                                 const OutputEntry* second, std::size_t listed,
                                                 const PreciseOutputs& precise) {
  std::vector<double> shown = phrase_numbers(first, listed);
  if (second != nullptr) std::ranges::copy(phrase_numbers(*second, listed), std::back_inserter(shown));
  const int told = listed_digits(shown, kFigureDigits);
  const auto single_digits = [&](const OutputEntry& entry, double x) {
    const int fewest = precise.digits_of(entry.name);
    const bool marked = std::ranges::find(precise.names, entry.name) != precise.names.end();
    return std::max(digits_beside(x, precise.beside, marked ? fewest : std::max(fewest, told)),
                    listed_entry_digits(outputs, x, precise.beside));
  };
  // A list takes the digits of a single number it shows, so that the value
  // they share reads alike.
  const auto list_digits = [&](const OutputEntry& entry) {
    const std::vector<double> entries = phrase_numbers(entry, listed);
    int digits = std::max(precise.digits_of(entry.name), list_output_digits(outputs, entry, precise.beside).value_or(0));
    for (const OutputEntry* other : {&first, second}) {
      const std::optional<double> x = other != nullptr ? json_finite_number(other->value) : std::nullopt;
      if (x && std::ranges::find(entries, *x) != entries.end()) digits = std::max(digits, single_digits(*other, *x));
    }
    return digits;
  };
  const auto phrase = [&](const OutputEntry& entry) {
    const std::optional<double> x = json_finite_number(entry.value);
    return value_phrase(entry, listed, x ? single_digits(entry, *x) : list_digits(entry)).value_or("");
  };
  return {phrase(first), second != nullptr ? phrase(*second) : std::string()};
}

// The phrases of first and of second (when given) joined, their lists
// showing as many entries as let the line hold at most `most` characters;
// nothing when one entry each is still too many.
std::optional<std::string> fitted_phrases(std::span<const OutputEntry> outputs, const OutputEntry& first,
                                          const OutputEntry* second, std::size_t most, const PreciseOutputs& precise) {
  for (std::size_t listed = kPlottedEntries; listed > 0; --listed) {
    const auto [first_phrase, second_phrase] = note_phrases(outputs, first, second, listed, precise);
    std::string text = join_phrases(first_phrase, second_phrase);
    if (count_chars(text) <= most) return text;
  }
  return std::nullopt;
}

// The phrases of first and of second (when given) joined within `most`
// characters: fewer list entries, else the first alone rather than the
// second's numbers cut, else cut with a visible "...".
std::string fitted_note(std::span<const OutputEntry> outputs, const OutputEntry& first, const OutputEntry* second,
                        std::size_t most, const PreciseOutputs& precise) {
  if (std::optional<std::string> fitted = fitted_phrases(outputs, first, second, most, precise))
    return *std::move(fitted);
  if (second != nullptr && !phrase_numbers(*second, kPlottedEntries).empty())
    if (std::optional<std::string> alone = fitted_phrases(outputs, first, nullptr, most, precise))
      return *std::move(alone);
  const auto [first_phrase, second_phrase] = note_phrases(outputs, first, second, kPlottedEntries, precise);
  return truncate_text(join_phrases(first_phrase, second_phrase), most);
}

// A value's text within n characters: a list keeps its first whole items
// and ends in ", ...", so that no number is cut; other texts are cut.
std::string shortened_value(std::string_view text, std::size_t n) {
  if (count_chars(text) <= n) return std::string(text);
  const std::string cut = truncate_text(text, n);
  const std::size_t last_item = cut.rfind(", ");
  if (last_item == std::string::npos) return cut;
  return cut.substr(0, last_item + 2) + "...";
}

// An input as the inputs sentence lists it; a text is shortened where it
// lies, so that a long list typed as text is never copied whole.
std::string listed_input_text(const InputValue& value) {
  const InputText text(value);
  return shortened_value(text.text().value_or("(list)"), kListedInputLength);
}

// The answer's numbers, its short lists' entries among them, and the
// values of the inputs the plans may vary.
std::vector<double> shown_numbers(std::span<const OutputEntry> outputs, std::span<const SweepPlan> plans) {
  std::vector<double> numbers;
  for (const OutputEntry& output : outputs) {
    if (const std::optional<double> x = json_finite_number(output.value)) numbers.push_back(*x);
    if (const auto list = short_number_list(output.value, kMaxListItems))
      std::ranges::copy(*list, std::back_inserter(numbers));
  }
  for (const SweepPlan& plan : plans) {
    numbers.push_back(plan.value);
    std::ranges::copy(plan.base_values, std::back_inserter(numbers));
  }
  return numbers;
}

std::string unit_suffix(std::string_view unit) {
  if (unit.empty() || unit == "1") return {};
  return " " + std::string(unit);
}

}  // namespace

std::optional<double> json_finite_number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const std::optional<double> x = value.number_as_double();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

std::optional<std::vector<double>> json_finite_numbers(const JsonArray& items) {
  std::vector<double> numbers;
  numbers.reserve(items.size());
  for (const Json& item : items) {
    const std::optional<double> x = json_finite_number(item);
    if (!x) return std::nullopt;
    numbers.push_back(*x);
  }
  return numbers;
}

std::optional<std::pair<double, double>> complex_parts(const Json& value) {
  if (value.is_number()) {
    const std::optional<double> x = json_finite_number(value);
    if (!x) return std::nullopt;
    return std::pair{*x, 0.0};
  }
  if (!value.is_object()) return std::nullopt;
  const Json* re = value.find("re");
  const Json* im = value.find("im");
  if (re == nullptr || im == nullptr) return std::nullopt;
  const std::optional<double> re_value = json_finite_number(*re);
  const std::optional<double> im_value = json_finite_number(*im);
  if (!re_value || !im_value) return std::nullopt;
  return std::pair{*re_value, *im_value};
}

int PreciseOutputs::digits_of(std::string_view name) const {
  return std::ranges::find(names, name) != names.end() ? std::max(digits, kFigureDigits) : kFigureDigits;
}

std::optional<int> list_output_digits(std::span<const OutputEntry> outputs, const OutputEntry& entry,
                                      std::span<const double> beside) {
  const std::optional<std::vector<double>> list = short_number_list(entry.value, kMaxListItems);
  if (!list) return std::nullopt;
  const std::span<const double> written = written_entries(*list);
  int digits = listed_digits(written, kFigureDigits);
  for (const OutputEntry& output : outputs) {
    const std::optional<double> x = json_finite_number(output.value);
    if (x && std::ranges::find(written, *x) != written.end())
      digits = std::max(digits, digits_beside(*x, beside, kFigureDigits));
  }
  return listed_digits(written, digits);
}

int listed_entry_digits(std::span<const OutputEntry> outputs, double v, std::span<const double> beside) {
  int digits = 0;
  for (const OutputEntry& output : outputs) {
    const std::optional<std::vector<double>> list = short_number_list(output.value, kMaxListItems);
    if (!list) continue;
    const std::span<const double> written = written_entries(*list);
    if (std::ranges::find(written, v) != written.end())
      digits = std::max(digits, list_output_digits(outputs, output, beside).value_or(0));
  }
  return digits;
}

std::optional<std::string> value_phrase(const OutputEntry& entry, std::size_t listed, int digits) {
  const std::string suffix = unit_suffix(entry.unit);
  if (const std::optional<double> x = json_finite_number(entry.value))
    return entry.name + " = " + number_text(*x, digits) + suffix;
  if (const auto parts = complex_parts(entry.value))
    return entry.name + " = " + complex_text(parts->first, parts->second);
  if (const auto numbers = short_number_list(entry.value, kMaxListItems)) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < std::min(numbers->size(), listed); ++i)
      items.push_back(number_text((*numbers)[i], digits));
    if (numbers->size() > listed) items.emplace_back("...");
    return entry.name + " = [" + join_texts(items, ", ") + "]" + suffix;
  }
  if (const auto text = json_short_text(entry.value)) return entry.name + " = " + *text;
  return std::nullopt;
}

std::string primary_output_name(const Model& model, std::string_view key, const SolveResult& answer) {
  if (const Procedure* procedure = find_capability(model.procedures, key)) return procedure->primary;
  return answer.solved_for.value_or("");
}

std::vector<SeriesSelector> answer_series(std::span<const OutputEntry> outputs, std::string_view primary) {
  std::vector<const OutputEntry*> finite;
  for (const OutputEntry& output : outputs)
    if (json_finite_number(output.value)) finite.push_back(&output);

  if (!finite.empty()) {
    const auto named_primary = std::ranges::find(finite, primary, &OutputEntry::name);
    const OutputEntry& lead = named_primary != finite.end() ? **named_primary : *finite.front();
    std::vector<SeriesSelector> series{{lead.name, std::nullopt}};
    if (lead.unit.empty() || lead.unit == "1") return series;
    const double lead_size = std::fabs(*json_finite_number(lead.value));
    for (const OutputEntry* other : finite) {
      if (series.size() >= kMaxSeries) break;
      if (other->name == lead.name || other->unit != lead.unit) continue;
      const double size = std::fabs(*json_finite_number(other->value));
      if (!(lead_size > 0 && size > 0)) continue;
      if (std::max(lead_size / size, size / lead_size) <= kCompanionRatio) series.push_back({other->name, std::nullopt});
    }
    return series;
  }

  // No scalar: the first short list, outputs named primary first.
  std::vector<const OutputEntry*> ordered;
  for (const OutputEntry& output : outputs)
    if (output.name == primary) ordered.push_back(&output);
  for (const OutputEntry& output : outputs)
    if (output.name != primary) ordered.push_back(&output);
  for (const OutputEntry* output : ordered) {
    const auto numbers = short_number_list(output->value, kMaxListItems);
    if (!numbers || numbers->size() > kMaxListSeries) continue;
    std::vector<SeriesSelector> series;
    for (std::size_t i = 0; i < std::min(numbers->size(), kPlottedEntries); ++i) series.push_back({output->name, i});
    return series;
  }
  return {};
}

std::optional<std::string> text_output_name(std::span<const OutputEntry> outputs) {
  for (const OutputEntry& output : outputs) {
    if (!json_short_text(output.value)) continue;
    if (output.name.ends_with("_exact") || str_contains("form", output.name)) continue;
    return output.name;
  }
  return std::nullopt;
}

std::string plan_headline(std::span<const OutputEntry> outputs, std::string_view primary,
                          std::span<const SeriesSelector> series, const PreciseOutputs& precise) {
  if (outputs.empty()) return {};
  const OutputEntry* chosen = nullptr;
  for (const OutputEntry& output : outputs)
    if (output.name == primary && value_phrase(output)) {
      chosen = &output;
      break;
    }
  if (chosen == nullptr && !series.empty() && !series.front().index) {
    const auto named = std::ranges::find(outputs, series.front().name, &OutputEntry::name);
    if (named != outputs.end()) chosen = &*named;
  }
  if (chosen == nullptr) chosen = &outputs.front();
  const auto phrase_of = [&](const OutputEntry& entry) {
    return value_phrase(entry, kPlottedEntries, precise.digits_of(entry.name));
  };
  const std::string phrase = phrase_of(*chosen).value_or("");

  // The note line stands above the plot and must not run past its right
  // edge: lists give up entries until the line fits, and a line still too
  // long is cut with a visible "...".
  const std::size_t most = note_characters();
  if (!json_finite_number(chosen->value)) {
    // A value that is not a number is best read beside a number.
    for (const OutputEntry& other : outputs) {
      if (other.name == chosen->name || !json_finite_number(other.value)) continue;
      if (const std::optional<std::string> second = phrase_of(other))
        return count_chars(phrase) + count_chars(*second) < 61 ? fitted_note(outputs, *chosen, &other, most, precise)
                                                               : fitted_note(outputs, other, chosen, most, precise);
      break;
    }
  }
  for (const OutputEntry& other : outputs) {
    if (other.name == chosen->name) continue;
    const std::optional<std::string> second = phrase_of(other);
    if (!second) continue;
    const std::size_t length = count_chars(phrase);
    if (length <= 34 && length + count_chars(*second) <= 55)
      return fitted_note(outputs, *chosen, &other, most, precise);
    break;
  }
  return fitted_note(outputs, *chosen, nullptr, most, precise);
}

std::string inputs_sentence(std::span<const NamedInput> inputs) {
  if (inputs.empty()) return {};
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < std::min(inputs.size(), kListedInputs); ++i)
    listed.push_back(inputs[i].name + " = " + listed_input_text(inputs[i].value));
  return " Your inputs: " + join_texts(listed, ", ") + ".";
}

std::string slug_base(std::string_view key) {
  std::string slug(key);
  std::ranges::replace(slug, '_', '-');
  return slug;
}

std::optional<PlanFront> plan_front(const Model& model, FigureRequest request, std::optional<GivenAnswer> given) {
  EvalBudget budget = start_eval_budget(model, request.key, request.target, request.budget, request.ms);
  std::optional<SolveResult> answer;
  if (given && given->answer.outcome == kSolved) {
    budget.cost_known = true;
    budget.cost = std::max(given->steps, kLeastSolveCost);
    budget.solve_microseconds = whole_microseconds(given->ms);
    answer = std::move(given->answer);
  } else {
    answer = eval_with_budget(budget, request.inputs);
  }
  if (!answer) return std::nullopt;

  PlanContext context;
  context.outputs = answer_outputs(model, request.key, *answer);
  if (context.outputs.empty()) return std::nullopt;
  context.primary = primary_output_name(model, request.key, *answer);
  context.series = answer_series(context.outputs, context.primary);
  context.text_output = text_output_name(context.outputs);
  context.inputs = describe_inputs(model, request.key);
  std::vector<SweepPlan> plans = sweep_plans(context.inputs, request.inputs);
  context.numbers = shown_numbers(context.outputs, plans);
  context.headline = plan_headline(context.outputs, context.primary, context.series,
                                   PreciseOutputs{{}, kFigureDigits, context.numbers});
  std::string sentence = inputs_sentence(request.inputs);
  context.request_inputs = std::move(request.inputs);
  return PlanFront{std::move(context), slug_base(request.key), std::move(sentence), std::move(plans),
                   std::move(budget)};
}

std::vector<Figure> plan_figure(const Model& model, FigureRequest request, std::optional<GivenAnswer> given) {
  std::optional<PlanFront> front = plan_front(model, std::move(request), std::move(given));
  if (!front) return {};
  try {
    return choose_figures(*front);
  } catch (const HeapBudgetExceeded&) {
    // Re-solving a request this large would pass its memory budget: the
    // figures that need no re-solve are drawn from the answer alone.
    close_budget(front->budget);
    return choose_figures(*front);
  }
}

}  // namespace nuvo
