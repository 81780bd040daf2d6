/*
 * Builds answer records and turns them into JSON. A computed result goes through check_result,
 * which compares the residual with the limit and decides whether the numbers may be shown;
 * refusals and defects start from error_answer, which leaves the other fields unset. answer_json
 * then writes whichever record it is given, leaving out optional fields that are unset or empty.
 * Nothing is shared between calls: records are passed by value and their contents moved along.
 */
#include "engine/answer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "panic.h"

namespace nuvo {

namespace {

// Goes out with the same INTERNAL_ERROR outcome as kDefect, so only the message tells a failed
// self-check from a defect answer.
constexpr std::string_view kCheckFailed =
    "I computed a value but it did not pass the checks, so I am not showing it.";
constexpr std::string_view kDefect =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it "
    "with the question.";

// The primary output's number when its value is a JSON number that reads as
// a finite double; written with the row's own text.
std::optional<AnswerValue> usable_value(const std::vector<ValueRow>& rows, std::string_view primary) {
  for (const ValueRow& row : rows) {
    // The first row with the primary name decides: when its value is not a usable number the
    // answer has none, and later rows are not tried.
    if (row.name != primary) continue;
    if (!row.value.is_number()) return std::nullopt;
    const std::optional<double> x = row.value.number_as_double();
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return AnswerValue{*x, row.value.number_text()};
  }
  return std::nullopt;
}

std::string_view output_kind(const Procedure& procedure, std::string_view symbol) {
  // A symbol that is not declared gives an empty kind, which kind_unit then looks up like any
  // other name.
  for (const OutputSpec& output : procedure.outputs)
    if (output.symbol == symbol) return output.kind;
  return {};
}

std::string_view input_kind(const Procedure& procedure, std::string_view symbol) {
  for (const InputSpec& input : procedure.inputs)
    if (input.symbol == symbol) return input.kind;
  return {};
}

Json optional_string(const std::optional<std::string>& text) {
  return text ? Json::string(*text) : Json::null();
}

Json string_array(const std::vector<std::string>& texts) {
  JsonArray items;
  items.reserve(texts.size());
  for (const std::string& text : texts) items.push_back(Json::string(text));
  return Json::array(std::move(items));
}

// An array of the values, moved in: a braced list would copy each of them.
template <typename... Values>
Json array_of(Values&&... values) {
  // The comma fold pushes from left to right, so the array keeps the order of the arguments.
  JsonArray items;
  items.reserve(sizeof...(values));
  (items.push_back(std::forward<Values>(values)), ...);
  return Json::array(std::move(items));
}

}  // namespace

AnswerValue AnswerValue::of(double x) {
  return AnswerValue{x, std::isfinite(x) ? Json::real(x).number_text() : std::string()};
}

SolveResult error_answer(std::string_view outcome, std::string message) {
  SolveResult answer;
  answer.outcome = outcome;
  answer.message = std::move(message);
  return answer;
}

// The sentence comes without its final period, which is added here: name "Mean" and sentence "the
// list is empty" give "Mean: the list is empty."
SolveResult reject_answer(const Procedure& procedure, std::vector<SiPair> si, std::string_view sentence) {
  std::string message = procedure.name;
  message += ": ";
  message += sentence;
  message += '.';
  SolveResult answer = error_answer(kInvalidInput, std::move(message));
  answer.si = std::move(si);
  answer.solved_for = procedure.primary;
  return answer;
}

SolveResult defect_answer() { return error_answer(kInternalError, std::string(kDefect)); }

std::string kind_unit(const Model& model, std::string_view kind) {
  // "number" returns before the lookup, so a model entry of that name would have no effect.
  if (kind == "number") return {};
  const auto it = model.kinds.find(std::string(kind));
  return it == model.kinds.end() ? std::string() : it->second.unit;
}

// On a failed check the value, the rows and the added assumptions are withheld, while the unit,
// the si pairs, the procedure's texts and the input echo are still filled in.
SolveResult check_result(const Procedure& procedure, std::vector<ValueRow> rows, double residual,
                         std::vector<SiPair> si, const std::vector<std::string>& names,
                         const NumberTable& numbers, const TextTable& texts, const Model& model,
                         std::vector<std::string> added) {
  const bool passed = residual <= kResidualLimit;  // false for NaN

  SolveResult answer;
  answer.outcome = passed ? kSolved : kInternalError;
  if (!passed) answer.message = kCheckFailed;
  // Has to run before the rows are moved into the answer below, or it would search an emptied
  // list.
  if (passed) answer.value = usable_value(rows, procedure.primary);
  // This sets the unit even when it is empty, so the JSON form writes "" here but null for answers
  // from error_answer, where the unit stays unset.
  answer.unit = kind_unit(model, output_kind(procedure, procedure.primary));
  answer.solved_for = procedure.primary;
  answer.target = procedure.primary;
  answer.si = std::move(si);
  if (passed) answer.values = std::move(rows);
  if (!procedure.outputs.empty()) answer.phrase = procedure.outputs.front().meaning;
  answer.name = procedure.name;
  answer.equation = procedure.method;
  answer.assumptions = procedure.assumptions;
  // These describe the computed answer, so they are dropped together with it when the check fails.
  if (passed) std::ranges::move(added, std::back_inserter(answer.assumptions));

  answer.input_rows.reserve(names.size() + texts.size());
  for (const std::string& name : names) {
    const auto it = numbers.find(name);
    // A name without a number breaks the caller's contract, not a rule for user input, so it
    // panics instead of producing a refusal.
    if (it == numbers.end()) panic("numeric input '" + name + "' is missing from the number table");
    answer.input_rows.push_back(InputRow{name, kind_unit(model, input_kind(procedure, name)), it->second, {}});
  }
  // NaN marks the row as a text input; its unit stays empty.
  for (const auto& [name, text] : texts)
    answer.input_rows.push_back(InputRow{name, {}, std::numeric_limits<double>::quiet_NaN(), text});
  return answer;
}

Json answer_json(SolveResult answer) {
  constexpr std::size_t kMostFields = 12;  // every field below present
  Json out = Json::object();
  out.members().reserve(kMostFields);
  out.add("outcome", Json::string(answer.outcome));
  out.add("message", Json::string(answer.message));
  // A value that is not finite has no JSON number, and AnswerValue::of leaves its text empty, so
  // null is written instead.
  out.add("value", answer.value && std::isfinite(answer.value->number) ? Json::number(answer.value->text)
                                                                        : Json::null());
  out.add("unit", optional_string(answer.unit));
  if (answer.solved_for) out.add("solved_for", Json::string(*answer.solved_for));
  if (!answer.si.empty()) {
    JsonArray si;
    si.reserve(answer.si.size());
    for (const SiPair& pair : answer.si) si.push_back(array_of(Json::string(pair.name), Json::real(pair.value)));
    out.add("si", Json::array(std::move(si)));
  }
  if (!answer.values.empty()) {
    JsonArray values;
    values.reserve(answer.values.size());
    // The loop variable is not const so that each row's parts can be moved out; the record is this
    // function's own, taken by value. Each row becomes a triple of name, value and unit.
    for (ValueRow& row : answer.values)
      values.push_back(array_of(Json::string(std::move(row.name)), std::move(row.value),
                                Json::string(std::move(row.unit))));
    out.add("values", Json::array(std::move(values)));
  }
  if (answer.target) out.add("target", Json::string(*answer.target));
  if (!answer.phrase.empty()) out.add("phrase", Json::string(answer.phrase));
  if (!answer.assumptions.empty()) out.add("assumptions", string_array(answer.assumptions));
  if (!answer.name.empty()) out.add("name", Json::string(answer.name));
  if (!answer.equation.empty()) out.add("equation", Json::string(answer.equation));
  return out;
}

}  // namespace nuvo
