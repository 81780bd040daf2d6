/*
 * Turns the named inputs of a formula request into one SolveResult and returns a refusal as soon
 * as one is known. A Givens object gathers SI values, their order and their display texts while
 * the inputs are read, then takes in the defaults; what is still absent settles the target. The
 * root finding is left to solve_for_target, whose result is put back into the whole relation
 * before it is reported. Defaults must come after a requested target is resolved and before the
 * absent quantities are counted, because both steps look at the same values.
 */
#include "engine/relation_solve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/formula_quantity.h"
#include "engine/relation_names.h"
#include "engine/relation_root.h"
#include "engine/relation_texts.h"
#include "num/float_text.h"
#include "num/logs.h"
#include "panic.h"
#include "text.h"
#include "units/units.h"

namespace nuvo {

namespace {

// The working state of one request, from reading to answer.
struct Givens {
  // `names` lists exactly the keys of `values`, since set() fills both; si_pairs and given_rows
  // look up each name in `values` and depend on it.
  FormulaValues values;             // symbol to SI value
  std::vector<std::string> names;   // symbols in first-value order
  DisplayTexts displays;
  std::vector<std::string> assumptions;

  void set(const std::string& symbol, double si, std::string display) {
    // insert_or_assign reports true for a new symbol alone, so a quantity given twice keeps its
    // first place in `names` while the later value and display text win.
    if (values.insert_or_assign(symbol, si).second) names.push_back(symbol);
    displays.insert_or_assign(symbol, std::move(display));
  }
};

// "s (length, m), t (time/elapsed, s)"
std::string quantity_list(const Relation& relation, const Model& model) {
  std::vector<std::string> entries;
  for (const Quantity& quantity : relation.symbols) {
    std::string entry = quantity.symbol + " (" + blank_underscores(quantity.kind);
    // Without the role, two quantities of one kind, say a start and an end time, would differ in
    // this list by their symbol alone.
    if (quantity.role != "plain") entry += "/" + quantity.role;
    entry += ", " + kind_unit_text(model, quantity.kind) + ")";
    entries.push_back(std::move(entry));
  }
  return join_texts(entries, ", ");
}

// An unknown kind is a defect of the model and not of the request, so it panics where other
// lookups refuse or return an empty text.
const QuantityKind& kind_of(const Model& model, const Quantity& quantity) {
  const auto it = model.kinds.find(quantity.kind);
  if (it == model.kinds.end()) panic("quantity " + quantity.symbol + " has the unknown kind " + quantity.kind);
  return it->second;
}

// Reads one input into the givens; the answer when it cannot be used.
std::optional<SolveResult> read_relation_input(const Model& model, const Relation& relation, std::string_view key,
                                               const NamedInput& input, const std::string& quantities,
                                               Givens& givens) {
  const std::optional<std::string> symbol = resolve_quantity_name(relation.symbols, model, input.name);
  if (!symbol)
    return error_answer(kInvalidInput, echo_for_message(input.name, "'") + " is not an input of " + std::string(key) +
                                           ". It takes: " + quantities + ".");
  // The dereference relies on resolve_quantity_name returning a symbol that is in
  // relation.symbols.
  const QuantityKind& kind = kind_of(model, *find_quantity(relation.symbols, *symbol));
  auto reading = read_quantity(input.name, input.value, kind);
  if (!reading) return std::move(reading.error());
  // An empty unit leaves a blank at the end, which the trim below removes.
  std::string display = format_significant(reading->number, 6) + " " + reading->unit;
  givens.set(*symbol, reading->si, std::string(trim_white_space(display)));
  return std::nullopt;
}

// Fills in quantities that have a default and no value yet. The requested target is passed over,
// or its default would leave nothing to solve for; an empty `target` equals no symbol and passes
// over none.
void apply_defaults(const Relation& relation, const std::optional<std::string>& target, Givens& givens) {
  for (const Quantity& quantity : relation.symbols) {
    if (!quantity.default_ || givens.values.contains(quantity.symbol) || quantity.symbol == target) continue;
    const QuantityDefault& fallback = *quantity.default_;
    const auto unit = parse_unit_text(fallback.unit);
    if (!unit) continue;  // a default whose unit cannot be read is left out
    // Scale comes first, then offset: a default of 20 in a unit with scale 1 and offset 273.15
    // becomes 293.15.
    givens.set(quantity.symbol, fallback.value * unit->scale + unit->offset,
               "default: " + fallback.assumption.value_or(""));
    givens.assumptions.push_back(fallback.assumption ? *fallback.assumption : "default " + quantity.symbol);
  }
}

// `others` holds the absent quantities without the target. The example call leaves out the target,
// or relation.lhs when none could be settled, so it shows a request with one unknown.
SolveResult needs_answer(const Model& model, const Relation& relation, std::string_view key,
                         const std::vector<std::string>& others, const std::optional<std::string>& target) {
  const std::string left_out = target ? *target : relation.lhs;
  return error_answer(kNeedsInput, std::string(key) + " needs " +
                                       join_texts(missing_descriptions(others, relation, model), ", ") +
                                       ". Example: solve(" + repr_str(key) + ", " +
                                       join_texts(example_arguments(relation.symbols, left_out, model), ", ") + ").");
}

// An answer that carries only the target and the si pairs besides its message.
SolveResult short_answer(std::string_view outcome, std::string message, const std::string& target,
                         std::vector<SiPair> si) {
  SolveResult answer = error_answer(outcome, std::move(message));
  answer.solved_for = target;
  answer.si = std::move(si);
  return answer;
}

// The four failures not named here, broken signs and no real value, mean that the inputs conflict
// with the formula or a sign rule. A new alternative of SolveFailure would also fall through to
// kInvalidInput.
std::string_view failure_outcome(const SolveFailure& failure) {
  if (std::holds_alternative<SeveralRoots>(failure)) return kAmbiguous;
  if (std::holds_alternative<BeyondRange>(failure) || std::holds_alternative<Unreliable>(failure))
    return kOutOfScope;
  return kInvalidInput;
}

// When explain_solve_failure finds no sentence, the message is just the relation's name and a
// colon.
SolveResult failure_answer(const Model& model, const Relation& relation, const SolveFailure& failure,
                           const std::string& target, const Givens& givens) {
  const std::optional<std::string> sentence =
      explain_solve_failure(relation.symbols, model, failure, givens.displays);
  return short_answer(failure_outcome(failure), relation.name + ": " + sentence.value_or(""), target,
                      si_pairs(givens.names, givens.values));
}

// OUT_OF_SCOPE when cancellation leaves fewer than five certain digits.
std::optional<SolveResult> cancellation_answer(const Model& model, const Relation& relation,
                                               const Quantity& quantity, double x, double relative_error,
                                               const Givens& givens) {
  // The negated comparison lets a NaN error return here too, while an infinite one goes on and
  // counts as zero digits.
  if (!(relative_error > 1e-5)) return std::nullopt;
  // The whole part of -log10 is the digit count: an error of 3e-4 gives 3.52, so 3 digits, and
  // 0.05 gives 1.3, so 1. Errors above 1 would turn negative and are lifted to 0.
  const double digits = std::fmax(std::floor(-log10_f64(relative_error)), 0.0);
  const std::string description = quantity_description(quantity);
  const std::string unit = kind_unit_text(model, quantity.kind);
  const std::string suffix = unit.empty() || unit == "1" ? std::string() : " " + unit;
  const std::string closing =
      ". Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
  std::string message = relation.name;
  if (digits <= 1) {
    message += ": with these inputs " + description + " (" + quantity.symbol +
               ") cannot be computed reliably: nearly equal quantities cancel in the formula" + closing;
  } else {
    // At least 2 here, so x is printed with no more digits than are certain.
    const int d = static_cast<int>(digits);
    message += ": with these inputs only about " + std::to_string(d) + " significant digits of " + description +
               " (" + quantity.symbol + ") are certain (nearly equal quantities cancel in the formula): " +
               description + " \u2248 " + format_significant(x, d) + suffix + closing;
  }
  return short_answer(kOutOfScope, std::move(message), quantity.symbol, si_pairs(givens.names, givens.values));
}

// A value is reported only when the residual over all quantities is accepted and the relation's
// dimensions are consistent. `givens` is taken by value because its assumptions are extended and
// then moved into the answer.
SolveResult solve_and_answer(const Model& model, const Relation& relation, const std::string& target,
                             Givens givens) {
  const TargetSolution solution = solve_for_target(relation, target, givens.values);
  if (!solution) return failure_answer(model, relation, solution.error(), target, givens);
  const double x = solution->value;
  const double e = solution->error;

  // The target goes into a copy, so that the SI pairs and input rows built from `givens` list only
  // given and defaulted values.
  FormulaValues full = givens.values;
  full.insert_or_assign(target, x);
  const std::optional<BoundedResidual> residual = relation_residual(relation, full);
  if (!residual) return failure_answer(model, relation, NoRealValue{target}, target, givens);
  const bool accepted = residual_accepts(*residual);
  const bool solved = accepted && relation.dimensions_consistent;

  const Quantity& quantity = *find_quantity(relation.symbols, target);
  // Zero has no relative error; taking it as 0 avoids the division and keeps cancellation_answer
  // out of the way.
  const double relative_error = x == 0 ? 0.0 : e / std::fabs(x);
  // Asked only for a solved value: one that fails the checks must come out as an internal error,
  // not as lost digits.
  if (solved)
    if (auto cancelled = cancellation_answer(model, relation, quantity, x, relative_error, givens))
      return std::move(*cancelled);

  if (!relation.requires_.empty()) {
    std::vector<std::string> situation;
    for (const std::string& text : relation.requires_) situation.push_back(blank_underscores(text));
    givens.assumptions.push_back("the situation is: " + join_texts(situation, ", "));
  }
  SolveResult answer;
  // Without acceptance answer.value stays unset, while the other fields are still filled.
  answer.outcome = solved ? kSolved : kInternalError;
  if (solved) answer.value = AnswerValue::of(x);
  answer.unit = kind_unit_text(model, quantity.kind);
  answer.solved_for = target;
  answer.target = target;
  answer.si = si_pairs(givens.names, givens.values);
  answer.input_rows = given_rows(givens.names, relation, model, givens.values, givens.displays);
  answer.phrase = quantity_description(quantity);
  answer.assumptions = std::move(givens.assumptions);
  answer.name = relation.name;
  answer.equation = relation.equation;
  return answer;
}

}  // namespace

// Solves when the target is the single absent quantity: of s, v and t with s and t given, v
// becomes the target without being asked for.
SolveResult solve_relation(const Model& model, const Relation& relation, std::string_view key,
                           std::span<const NamedInput> inputs, std::optional<std::string_view> requested) {
  const std::string quantities = quantity_list(relation, model);
  Givens givens;
  for (const NamedInput& input : inputs)
    if (auto refused = read_relation_input(model, relation, key, input, quantities, givens))
      return std::move(*refused);

  std::optional<std::string> target;
  if (requested) {
    target = resolve_quantity_name(relation.symbols, model, *requested);
    if (!target)
      return error_answer(kInvalidInput, "target " + echo_for_message(*requested, "'") + " is not a quantity of " +
                                             std::string(key) + ". It has: " + quantities + ".");
    // Tested before the defaults are filled in, so a target that merely has a default passes.
    if (givens.values.contains(*target))
      return error_answer(kInvalidInput, *target + " is given as an input and asked for as the target.");
  }

  // Must precede apply_defaults, which appends to this list; assigned later, it would wipe out the
  // notes on defaults.
  givens.assumptions = relation.assumptions;
  apply_defaults(relation, target, givens);

  std::vector<std::string> missing;
  for (const Quantity& quantity : relation.symbols)
    if (!givens.values.contains(quantity.symbol)) missing.push_back(quantity.symbol);
  // Choosing relation.lhs among several absent quantities cannot lead to a solve; it keeps the
  // left-hand side out of the list the caller is asked for.
  if (!target) {
    if (missing.size() == 1) target = missing.front();
    else if (std::ranges::find(missing, relation.lhs) != missing.end()) target = relation.lhs;
  }
  // Defaults count as given: with a and b given and c defaulted, nothing is absent. A requested
  // target cannot end here, as neither an input nor a default has filled it.
  if (missing.empty())
    return error_answer(kInvalidInput, "every quantity of " + std::string(key) +
                                           " is given; leave out the one to compute (or pass target=).");

  std::vector<std::string> others;
  for (const std::string& symbol : missing)
    if (symbol != target) others.push_back(symbol);
  // With no target, the comparison above holds for every symbol, so `others` then lists all that
  // is absent.
  if (!target || !others.empty()) return needs_answer(model, relation, key, others, target);
  return solve_and_answer(model, relation, *target, std::move(givens));
}

}  // namespace nuvo
