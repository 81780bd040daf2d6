/*
 * Turns an engine answer into the rows, heading and explanation of a card. read_answer collects
 * the outputs as triples that point into the answer, asks told_apart_outputs for replacement
 * values given the typed numbers, and builds one row per triple. The same triples and replacements
 * then feed the explanation: the templates' placeholder names decide which inputs and outputs are
 * copied into a JSON object, and that object fills the first template that works. The answer must
 * stay alive and unchanged while the triples are in use.
 */
#include "compute/answer_view_data.h"

#include <algorithm>
#include <cmath>

#include "compute/request.h"
#include "compute/told_apart_numbers.h"
#include "engine/input_value.h"
#include "explain.h"
#include "text.h"

namespace qorven {
namespace {

using nuvo::is_ascii_digit;
using nuvo::Json;

// An output row of the answer; its value is the answer's own, not a copy (a
// list output may hold millions of values).
struct Triple {
  std::string name;
  const Json* value;
  std::string unit;
};

// The output rows of the answer; without rows, its single finite value named
// by its target, else the form's target, else "value", kept in `single`.
std::vector<Triple> value_triples(const nuvo::SolveResult& answer, const CapabilityForm& form, Json& single) {
  std::vector<Triple> triples;
  if (!answer.values.empty()) {
    for (const nuvo::ValueRow& row : answer.values) triples.push_back(Triple{row.name, &row.value, row.unit});
    return triples;
  }
  // A value that is not finite gives no row. The test reads the double, but the row takes the
  // answer's text, so its digits are not rounded.
  if (!answer.value || !std::isfinite(answer.value->number)) return triples;
  std::string name = answer.target ? *answer.target : form.target.value_or("value");
  single = Json::number(answer.value->text);
  triples.push_back(Triple{std::move(name), &single, answer.unit.value_or("")});
  return triples;
}

// The form's label wins over the display index's meaning, so an output that is also a form row
// reads the same in both places; a name known to neither gets an empty meaning.
std::string meaning_of(std::string_view name, const CapabilityForm& form, const CapData* cap) {
  if (const auto row = std::ranges::find(form.rows, name, &FormRow::name); row != form.rows.end())
    return row->label;
  if (cap != nullptr)
    if (const auto output = std::ranges::find(cap->outputs, name, &Output::symbol); output != cap->outputs.end())
      return output->meaning;
  return {};
}

std::string shown_text(const Json& value) {
  if (value.is_null()) return "none";
  if (value.is_bool()) return value.as_bool() ? "true" : "false";
  if (std::optional<std::string> text = nuvo::format_value_text(value)) return std::move(*text);
  return nuvo::json_text(value);
}

std::string full_text(const Json& value) {
  if (value.is_number()) return value.number_text();
  if (value.is_string()) return value.as_string();
  return nuvo::json_text(value);
}

// A row of the card: `shown` is the triple's value as the card shows it.
ValueRow value_row(const Triple& triple, const Json& shown, const CapabilityForm& form, const CapData* cap) {
  // The full text comes from the triple and not from `shown`, so a replaced display value does not
  // cost the row its digits. The unit "1" means no unit and is stored empty.
  return ValueRow{triple.name, meaning_of(triple.name, form, cap), shown_text(shown), full_text(*triple.value),
                  triple.unit == "1" ? std::string() : triple.unit};
}

std::string heading_of(const nuvo::SolveResult& answer) {
  if (answer.equation.empty() || answer.equation == answer.name) return answer.name;
  return answer.name + ": " + answer.equation;
}

Json entry(Json value, std::string unit) {
  Json out = Json::object();
  out.add("value", std::move(value));
  out.add("unit", Json::string(std::move(unit)));
  return out;
}

// The names the templates' placeholders name.
std::vector<std::string_view> placeholder_names(const Explain& templates) {
  std::vector<std::string_view> names;
  for (const std::optional<std::string>* text : {&templates.standard, &templates.short_text}) {
    if (!*text) continue;
    const std::string_view sentence = **text;
    // The search resumes one character after each brace, so a brace that opens no placeholder does
    // not hide a later one. A name used twice is listed twice, which does no harm in a list that
    // is only searched.
    for (std::size_t at = sentence.find('{'); at != std::string_view::npos; at = sentence.find('{', at + 1))
      if (const std::optional<nuvo::Placeholder> placeholder = nuvo::parse_placeholder(sentence.substr(at + 1)))
        names.push_back(placeholder->name);
  }
  return names;
}

// A typed input as the explanation quotes it: a number that is not whole as
// it was typed, since any digits rule would write some typed text otherwise.
Json quoted_input_value(std::string_view type, std::string_view text) {
  Json value = typed_input_value(type, text);
  // "0.10" stays "0.10" and "1e3" stays "1e3", while "007" is whole and is quoted as 7.
  if (value.real_value() != nullptr) return Json::string(std::string(text));
  return value;
}

// {"inputs": {...}, "outputs": {...}} with the inputs the request sent and
// the output triples, of those the names list: a pasted series that no
// placeholder names is not copied.
Json explanation_data(const CapabilityForm& form, const std::vector<Triple>& triples,
                      const std::vector<std::string_view>& names) {
  const auto named = [&](std::string_view name) { return std::ranges::find(names, name) != names.end(); };
  Json inputs = Json::object();
  for (const FormRow& row : form.rows) {
    const std::optional<SentInput> sent = sent_input(form, row);
    if (!sent || !named(row.name)) continue;
    inputs.add(row.name, entry(quoted_input_value(row.type, sent->text), std::string(sent->unit)));
  }
  Json outputs = Json::object();
  for (const Triple& triple : triples)
    if (named(triple.name)) outputs.set(triple.name, entry(*triple.value, triple.unit));
  Json data = Json::object();
  data.add("inputs", std::move(inputs));
  data.add("outputs", std::move(outputs));
  return data;
}

// The explanation data with the outputs the card tells apart as the card
// shows them.
Json quoted_data(Json data, const std::vector<Triple>& triples, const std::vector<std::optional<Json>>& told) {
  Json& outputs = *data.find("outputs");
  // `told` runs parallel to `triples`. The find keeps out outputs that explanation_data skipped
  // because no placeholder names them.
  for (std::size_t i = 0; i < triples.size(); ++i)
    if (told[i] && outputs.find(triples[i].name) != nullptr) outputs.set(triples[i].name, entry(*told[i], triples[i].unit));
  return data;
}

// The standard text is tried first; the short one serves when the standard one is missing, empty
// or cannot be filled from the data.
std::optional<std::string> explanation_of(const Explain& templates, const Json& data) {
  for (const std::optional<std::string>* text : {&templates.standard, &templates.short_text}) {
    if (!*text || (*text)->empty()) continue;
    if (std::optional<std::string> filled = nuvo::fill_explanation(**text, data)) return filled;
  }
  return std::nullopt;
}

// Only `text` is folded, so `lower` must already be in lower case: 'T' is 84, and adding 32 gives
// 116, which is 't'.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

}  // namespace

Json typed_input_value(std::string_view type, std::string_view text) {
  if (type == "boolean") {
    if (equals_ignoring_ascii_case(text, "true")) return Json::boolean(true);
    if (equals_ignoring_ascii_case(text, "false")) return Json::boolean(false);
  }
  const bool has_sign = !text.empty() && (text.front() == '+' || text.front() == '-');
  const std::string_view unsigned_text = text.substr(has_sign ? 1 : 0);
  // Digits with an optional sign stay text, so an integer too long for a double keeps them all.
  // Leading zeros and a plus sign go: "+007" gives 7, "-007" gives -7 and "000" gives 0. A lone
  // sign has no digits and ends as a string.
  if (!unsigned_text.empty() && std::ranges::all_of(unsigned_text, is_ascii_digit)) {
    const std::size_t first = unsigned_text.find_first_not_of('0');
    std::string digits = first == std::string_view::npos ? "0" : std::string(unsigned_text.substr(first));
    if (text.front() == '-') digits.insert(0, 1, '-');
    return Json::number(digits);
  }
  // The character test keeps words such as "inf" and "nan" from being read as numbers; they stay
  // strings.
  const bool number_characters = std::ranges::all_of(text, [](char c) {
    return is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
  });
  // ".5" and "-2e3" get through to read_decimal; a number beyond a double's range stays text.
  if (number_characters && !unsigned_text.empty() &&
      (is_ascii_digit(unsigned_text.front()) || unsigned_text.front() == '.'))
    if (const std::optional<double> number = nuvo::read_decimal(text); number && std::isfinite(*number))
      return Json::real(*number);
  return Json::string(std::string(text));
}

// The numbers typed as single inputs.
std::vector<double> typed_numbers(const CapabilityForm& form) {
  std::vector<double> numbers;
  for (const FormRow& row : form.rows) {
    if (row.type == "vector") continue;
    const std::optional<SentInput> sent = sent_input(form, row);
    if (!sent) continue;
    // Whole numbers count too; one too large for a finite double is left out.
    if (const Json value = typed_input_value(row.type, sent->text); value.is_number())
      if (const std::optional<double> v = value.number_as_double(); v && std::isfinite(*v)) numbers.push_back(*v);
  }
  return numbers;
}

ComputedAnswer read_answer(const nuvo::SolveResult& answer, const CapabilityForm& form, double elapsed_ms,
                           const ModelData* index) {
  ComputedAnswer out;
  out.outcome = answer.outcome;
  out.message = answer.message;
  out.elapsed_ms = elapsed_ms;
  out.solved = out.outcome == "SOLVED";
  // Other outcomes carry only the outcome, message and time; the remaining fields keep their
  // defaults.
  if (!out.solved) return out;

  const CapData* cap = index != nullptr ? index->find_cap(form.key) : nullptr;
  // A triple may point at `single`, so it is declared first and outlives them.
  Json single;
  const std::vector<Triple> triples = value_triples(answer, form, single);
  std::vector<const Json*> values;
  for (const Triple& triple : triples) values.push_back(triple.value);
  const std::vector<std::optional<Json>> told = told_apart_outputs(values, typed_numbers(form));
  // `told` has one entry per triple at the same index; where it is empty, the answer's own value
  // is shown.
  for (std::size_t i = 0; i < triples.size(); ++i)
    out.values.push_back(value_row(triples[i], told[i] ? *told[i] : *triples[i].value, form, cap));
  out.heading = heading_of(answer);
  out.assumptions = answer.assumptions;
  if (const Explain* templates = index != nullptr ? index->find_explain(form.key) : nullptr) {
    Json data = explanation_data(form, triples, placeholder_names(*templates));
    out.explanation = explanation_of(*templates, quoted_data(std::move(data), triples, told));
  }
  return out;
}

ComputedAnswer read_answer(const nuvo::SolveResult& answer, const CapabilityForm& form, double elapsed_ms,
                           const ModelEntry& entry) {
  // Only time_series is looked up. Any other entry gets a null index, so its meanings come from
  // the form's labels alone and it has no explanation.
  const std::optional<std::size_t> position = entry.id == "time_series" ? registry_position(entry.id) : std::nullopt;
  return read_answer(answer, form, elapsed_ms, position ? &model_data(*position) : nullptr);
}

}  // namespace qorven
