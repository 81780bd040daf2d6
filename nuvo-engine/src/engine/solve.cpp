/*
 * Reads JSON requests and answers them by key, looking first among the model's procedures and then
 * among its relations, which go to solve_relation. For a procedure, each input is read into a
 * ReadInputs by its declared type; required inputs, whole numbers and conditions are then checked
 * in turn. Only after that are the outputs computed, by formulas or by the model's dispatcher, and
 * handed to check_result. A step that fails returns its answer at once. Lists too large to hold
 * and an exceeded heap budget have refusals of their own, which can name the lists concerned.
 */
#include "engine/solve.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/coerce.h"
#include "engine/conditions.h"
#include "engine/formula_outputs.h"
#include "engine/formula_quantity.h"
#include "engine/list_budget.h"
#include "engine/relation_solve.h"
#include "heap_budget.h"
#include "pack/native_result.h"
#include "panic.h"
#include "text.h"

namespace nuvo {

namespace {

SolveResult unknown_capability(std::string_view key) {
  std::string message = "unknown capability " + echo_for_message(key, "'");
  return error_answer(kInvalidInput, std::move(message));
}

// The first match wins; the pointer leads into the model and is null for an unknown key.
const Procedure* find_procedure(const Model& model, std::string_view key) {
  for (const Procedure& procedure : model.procedures)
    if (procedure.key == key) return &procedure;
  return nullptr;
}

// Symbols must match exactly. For null, read_input refuses the name while given_lists skips it.
const InputSpec* find_input(const Procedure& procedure, std::string_view symbol) {
  for (const InputSpec& spec : procedure.inputs)
    if (spec.symbol == symbol) return &spec;
  return nullptr;
}

// "'<name>' is not an input of <key>. It takes: x (meaning), h (meaning)."
std::string not_an_input(const Procedure& procedure, std::string_view name) {
  std::string message = echo_for_message(name, "'");
  message += " is not an input of ";
  message += procedure.key;
  message += ". It takes: ";
  for (std::size_t i = 0; i < procedure.inputs.size(); ++i) {
    if (i > 0) message += ", ";
    message += procedure.inputs[i].symbol;
    message += " (";
    message += procedure.inputs[i].meaning;
    message += ')';
  }
  message += '.';
  return message;
}

// "<key> needs a, b (meaning a; meaning b). Example: <example>."
std::string needs_inputs(const Procedure& procedure, const std::vector<const InputSpec*>& missing) {
  // The two texts grow side by side, so the meanings stand in the same order as the symbols.
  std::string symbols;
  std::string meanings;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) {
      symbols += ", ";
      meanings += "; ";
    }
    symbols += missing[i]->symbol;
    meanings += missing[i]->meaning;
  }
  return procedure.key + " needs " + symbols + " (" + meanings + "). Example: " + procedure.structured_example +
         ".";
}

// A number typed as text: white space anywhere is dropped; "a/b" is a
// quotient of two decimals with a non-zero divisor; otherwise the text must
// hold no letters but an exponent's e, which keeps out the words for infinity
// and NaN and any unit.
std::optional<double> read_number_text(std::string_view text) {
  // With white space gone, "1 000" is read as 1000 and "3 / 4" as 0.75.
  std::string compact;
  compact.reserve(text.size());
  bool has_letter = false;
  for (char32_t c : collect_chars(text)) {
    if (is_white_space(c)) continue;
    // The e is spared so that "1e5" gets through, while "5 m" is refused for its letter. The
    // Unicode property also catches letters outside ASCII.
    if (c != U'e' && c != U'E' && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
      has_letter = true;
    append_utf8(compact, c);
  }
  if (const std::size_t slash = compact.find('/'); slash != std::string::npos) {
    const std::optional<double> left = read_decimal(std::string_view(compact).substr(0, slash));
    const std::optional<double> right = read_decimal(std::string_view(compact).substr(slash + 1));
    // A zero divisor is turned down here, since the division would give an infinity or a NaN
    // instead of failing.
    if (!left || !right || *right == 0.0) return std::nullopt;
    return *left / *right;
  }
  if (has_letter) return std::nullopt;
  return read_decimal(compact);
}

// The reading of an input declared as a plain number.
std::optional<double> read_plain_number(const InputValue& value) {
  switch (value.kind()) {
    case InputKind::Text: return read_number_text(value.as_text());
    case InputKind::Int: return static_cast<double>(value.as_int());
    case InputKind::Float: return value.as_float();
    case InputKind::Json:
      // JSON true and false count as 1 and 0; other values that arrive as Json are no number.
      if (value.as_json().is_bool()) return value.as_json().as_bool() ? 1.0 : 0.0;
      return std::nullopt;
  }
  return std::nullopt;
}

// The working tables of one procedure call.
struct ReadInputs {
  // A number is held in `numbers` and `native`, a text in `texts` and `native`, a list in `native`
  // alone. So `native` is the table that shows whether an input was read at all.
  NumberTable numbers;
  std::vector<std::string> names;  // numeric inputs in first-read order
  NativeInputs native;
  TextTable texts;
  std::size_t unheld_values = 0;  // of a list text past what a request holds, counted

  void record_number(const std::string& name, double x) {
    // A repeated input replaces the value in both tables but keeps its first place in `names`, so
    // no name is listed twice.
    if (numbers.insert_or_assign(name, x).second) names.push_back(name);
    native.insert_or_assign(name, NativeInput::number(x));
  }
  void record_coerced(const std::string& name, NativeInput input) {
    // The text must be copied out before the line below moves `input` away.
    if (input.kind() == NativeKind::Text) texts.insert_or_assign(name, input.as_text());
    native.insert_or_assign(name, std::move(input));
  }
};

// Reads one named input into the tables; an answer when it cannot be used.
std::optional<SolveResult> read_input(const Model& model, const Procedure& procedure, const NamedInput& input,
                                      ReadInputs& read) {
  const InputSpec* spec = find_input(procedure, input.name);
  if (spec == nullptr) return error_answer(kInvalidInput, not_an_input(procedure, input.name));

  // An input without a declared type is read as a number.
  if (spec->type.empty() || spec->type == "number") {
    if (std::optional<SolveResult> refused = refuse_number_beyond_doubles(input.name, input.value)) return refused;
    // A physical kind of the model is read as a number with a unit.
    if (spec->kind != "number") {
      // A kind that the model lacks falls through to the plain reading. An "integer" input read
      // that way is tested for wholeness later, in run_procedure.
      if (const auto kind = model.kinds.find(spec->kind); kind != model.kinds.end()) {
        auto quantity = read_quantity(input.name, input.value, kind->second);
        if (!quantity) return std::move(quantity.error());
        read.record_number(input.name, quantity->si);
        return std::nullopt;
      }
    }
    const std::optional<double> x = read_plain_number(input.value);
    if (!x)
      return error_answer(kInvalidInput, input.name + "=" + display_for_message(input.value) + " is not a number.");
    // Digits past the range read as an infinity: the text is refused as a list's value is.
    if (std::optional<SolveResult> refused = refuse_text_beyond_doubles(input.name, input.value, *x)) return refused;
    read.record_number(input.name, *x);
    return std::nullopt;
  }

  // A choice can be used by formula procedures too; the other types that are not numbers need a
  // native one.
  if (spec->type != "choice" && !procedure.native)
    return error_answer(kInvalidInput, input.name + ": a " + spec->type + " input is not supported by this build.");
  CoerceResult coerced = coerce_input(*spec, input.value);
  // No answer is returned here, although the input was not recorded. The caller must test
  // unheld_values after each call, or the list would pass for one that was never given.
  if (!coerced && coerced.error().unheld_values > 0) {
    read.unheld_values = coerced.error().unheld_values;
    return std::nullopt;
  }
  if (!coerced) {
    // The message from coerce_input is preferred, as it can say more than the general sentence
    // below.
    if (coerced.error().message) return error_answer(kInvalidInput, *coerced.error().message + ".");
    return error_answer(kInvalidInput, input.name + ": expected a " + spec->type + ", got " +
                                           display_for_message(input.value) + ".");
  }
  // A list typed as text also passes on the byte length of that text; one that arrived as a
  // structured value is recorded as it is.
  const bool list = coerced->kind() == NativeKind::Vector || coerced->kind() == NativeKind::Matrix;
  if (list && input.value.kind() == InputKind::Text) {
    read.record_coerced(input.name, std::move(*coerced).read_from_text(input.value.as_text().size()));
  } else {
    read.record_coerced(input.name, std::move(*coerced));
  }
  return std::nullopt;
}

bool is_list(const InputSpec& spec) { return spec.type == "vector" || spec.type == "matrix"; }

// The inputs given as lists, by the procedure's declared types, as its
// sentences name them.
std::vector<std::string_view> given_lists(const Model& model, const Procedure& procedure,
                                          std::span<const NamedInput> inputs) {
  // The names are views into `inputs`, which must outlive the result. Where the model sets
  // list_names, that function has the last word on them.
  std::vector<std::string_view> lists;
  for (const NamedInput& input : inputs) {
    const InputSpec* spec = find_input(procedure, input.name);
    // Unknown names are skipped and not refused, because this runs after a computation was cut
    // short, possibly before every input had been read.
    if (spec != nullptr && is_list(*spec)) lists.push_back(input.name);
  }
  if (model.list_names == nullptr) return lists;
  return model.list_names(procedure.key, std::move(lists));
}

// The refusal of lists read without being held, `values` values together and
// their texts `text_bytes` long. A refusal of another input holds at any
// length, so it comes first; other lists count with them, those read without
// being held too, so that the count named is one the lists together pass.
// The count is the one the procedure takes at the request's other inputs (one
// it cannot read is left out), where its model names one.
SolveResult refuse_unheld_lists(const Model& model, const Procedure& procedure, std::span<const NamedInput> inputs,
                                std::vector<std::string_view> lists, std::size_t values, std::uint64_t text_bytes) {
  // A fresh table: the remaining inputs are read from the start, both for refusals of their own
  // and for the values that lists_refusal is given.
  ReadInputs others;
  for (const NamedInput& input : inputs) {
    // Lists already counted must be left out, or their values would be added twice.
    if (std::ranges::find(lists, input.name) != lists.end()) continue;
    if (std::optional<SolveResult> refused = read_input(model, procedure, input, others)) return std::move(*refused);
    if (others.unheld_values == 0) continue;
    lists.push_back(input.name);
    // The exchange also resets the count; left standing, it would make the next input look like an
    // unheld list. With 600 values so far and 500 found here, the total becomes 1100.
    values += std::exchange(others.unheld_values, 0);
    text_bytes += input.value.is_text() ? input.value.as_text().size() : 0;
  }
  std::optional<std::string> sentence;
  // The model's function may be unset or return nothing; in both cases the general sentence is
  // used.
  if (model.lists_refusal != nullptr)
    sentence = model.lists_refusal(procedure.key, others.native, lists, values, text_bytes);
  return reject_answer(procedure, {}, sentence ? *sentence : unheld_lists_refusal(std::move(lists), values));
}

std::vector<ValueRow> output_rows(const Model& model, const Procedure& procedure,
                                  std::vector<NativeOutput> outputs) {
  std::vector<ValueRow> rows;
  rows.reserve(outputs.size());
  for (NativeOutput& output : outputs) {
    std::string_view kind;
    // An output that no spec declares keeps an empty kind and still gets its row. The name has to
    // be compared before it is moved into the row below.
    for (const OutputSpec& spec : procedure.outputs)
      if (spec.symbol == output.name) {
        kind = spec.kind;
        break;
      }
    std::string unit = kind_unit(model, kind);
    rows.push_back(ValueRow{std::move(output.name), std::move(output.value), std::move(unit)});
  }
  return rows;
}

}  // namespace

// The request is taken by value so that large inputs can be moved out of it instead of copied.
// Members other than key, inputs and target are ignored, and a null for inputs or target counts as
// left out.
std::expected<Request, std::string> read_request(Json request) {
  if (!request.is_object()) return std::unexpected("a request is a JSON object");
  Request out;
  const Json* key = request.find("key");
  if (key == nullptr || !key->is_string()) return std::unexpected("the request's \"key\" must be a text");
  out.key = key->as_string();
  if (Json* inputs = request.find("inputs"); inputs != nullptr && !inputs->is_null()) {
    if (!inputs->is_object()) return std::unexpected("the request's \"inputs\" must be an object");
    out.inputs.reserve(inputs->members().size());
    // Input names are not compared, so a name that occurs twice among the members would yield two
    // inputs.
    for (JsonMember& member : inputs->members())
      out.inputs.push_back(NamedInput{member.key, json_to_input(std::move(member.value))});
  }
  if (const Json* target = request.find("target"); target != nullptr && !target->is_null()) {
    if (!target->is_string()) return std::unexpected("the request's \"target\" must be a text or null");
    out.target = target->as_string();
  }
  return out;
}

// A procedure takes precedence over a relation with the same key, and `target` is passed on to
// relations only. Lists that unheld_lists reports are refused before anything is computed.
SolveResult solve_capability(const Model& model, std::string_view key, std::span<const NamedInput> inputs,
                             std::optional<std::string_view> target) {
  std::optional<UnheldLists> unheld = unheld_lists(inputs);
  if (const Procedure* procedure = find_procedure(model, key)) {
    if (unheld) return refuse_unheld_lists(model, *procedure, inputs, std::move(unheld->lists), unheld->values, 0);
    try {
      return run_procedure(model, key, inputs);
    } catch (const HeapBudgetExceeded&) {
      // Handled here and not inside run_procedure, so that unwinding has already destroyed the
      // tables of the abandoned run when the refusal is built.
      return reject_answer(*procedure, {}, over_budget_refusal(given_lists(model, *procedure, inputs)));
    }
  }
  for (const Relation& relation : model.relations) {
    if (relation.key != key) continue;
    if (unheld)
      return error_answer(kInvalidInput, unheld_lists_refusal(std::move(unheld->lists), unheld->values) + ".");
    try {
      return solve_relation(model, relation, key, inputs, target);
    } catch (const HeapBudgetExceeded&) {
      // No list is named for a relation, hence the empty argument.
      return error_answer(kInvalidInput, over_budget_refusal({}) + ".");
    }
  }
  return unknown_capability(key);
}

// Looks the key up itself, so it can also be called directly; such a caller then has to handle
// HeapBudgetExceeded, which passes through.
SolveResult run_procedure(const Model& model, std::string_view key, std::span<const NamedInput> inputs) {
  const Procedure* found = find_procedure(model, key);
  if (found == nullptr) return unknown_capability(key);
  const Procedure& procedure = *found;

  ReadInputs read;
  for (const NamedInput& input : inputs) {
    if (std::optional<SolveResult> refused = read_input(model, procedure, input, read)) return std::move(*refused);
    // read_input reports a list it could not hold only through this count, so the test must follow
    // each call, before the next input is read.
    if (read.unheld_values > 0)
      return refuse_unheld_lists(model, procedure, inputs, {input.name}, read.unheld_values,
                                 input.value.is_text() ? input.value.as_text().size() : 0);
  }

  std::vector<const InputSpec*> missing;
  // `native` holds inputs of every type, so one lookup covers numbers, texts and lists. Optional
  // inputs that were left out are not reported.
  for (const InputSpec& spec : procedure.inputs)
    if (spec.required && !read.native.contains(spec.symbol)) missing.push_back(&spec);
  if (!missing.empty()) return error_answer(kNeedsInput, needs_inputs(procedure, missing));

  std::vector<SiPair> si;
  si.reserve(read.names.size());
  for (const std::string& name : read.names) {
    const auto it = read.numbers.find(name);
    // record_number fills both tables together, so a miss is a defect of the program and not of
    // the request.
    if (it == read.numbers.end()) panic("numeric input '" + name + "' is missing from the number table");
    si.push_back(SiPair{name, it->second});
  }

  for (const InputSpec& spec : procedure.inputs) {
    if (spec.kind != "integer") continue;
    const auto it = read.numbers.find(spec.symbol);
    // 2.5 differs from its whole part 2 and is refused, -3.0 passes. The negated equality refuses
    // a NaN as well.
    if (it != read.numbers.end() && !(it->second == std::trunc(it->second)))
      return reject_answer(procedure, std::move(si), spec.symbol + " must be a whole number");
  }

  // Runs after the whole-number test and before any computation; `si` is not moved here because
  // the steps below still need it.
  if (std::optional<SolveResult> refused = check_conditions(procedure, read.numbers, si))
    return std::move(*refused);

  if (!procedure.native) {
    // The error of formula_outputs is already a complete answer and is returned unchanged.
    auto computed = formula_outputs(model, procedure, read.numbers, si);
    if (!computed) return std::move(computed.error());
    return check_result(procedure, std::move(computed->rows), computed->residual, std::move(si), read.names,
                        read.numbers, read.texts, model);
  }

  // A native procedure has no formulas to fall back on, so without a dispatcher the answer is a
  // defect.
  if (model.dispatcher == nullptr) return defect_answer();
  NativeResult result = model.dispatcher(procedure.key, read.native);
  // Rejected is a regular outcome with its own sentence, returned together with the SI values; a
  // result that is neither Rejected nor Solved ends as a defect.
  if (auto* rejected = std::get_if<Rejected>(&result))
    return reject_answer(procedure, std::move(si), rejected->sentence);
  auto* solved = std::get_if<Solved>(&result);
  if (solved == nullptr) return defect_answer();
  // Native results pass through check_result just as formula results do, and bring their own
  // assumptions along.
  return check_result(procedure, output_rows(model, procedure, std::move(solved->outputs)), solved->residual,
                      std::move(si), read.names, read.numbers, read.texts, model, std::move(solved->assumptions));
}

}  // namespace nuvo
