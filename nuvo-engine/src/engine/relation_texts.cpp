/*
 * Puts solver failures, units and given values into the words and rows that formula answers carry.
 * explain_solve_failure finds the quantity a failure names and lets an Explainer choose the
 * sentence by the failure's type; the other functions supply units, descriptions and tables to it
 * and to the solving code. Nothing is kept between calls, and symbols are the keys that link
 * quantities, values and display texts.
 */
#include "engine/relation_texts.h"

#include "engine/formula_quantity.h"
#include "num/float_text.h"

namespace nuvo {

namespace {

// Ends the sentences for excluded roots, no real value and an impossible sign, where the fault may
// lie in the inputs taken together and not in a single one.
constexpr std::string_view kClosing = "These inputs cannot all hold at once: check each value and its unit.";

// Completes "must be ..."; a rule other than the two named reads as "valid", so the sentence stays
// whole.
std::string_view rule_text(std::string_view sign) {
  if (sign == "nonnegative") return "zero or more";
  if (sign == "positive") return "greater than zero";
  return "valid";
}

// The unit as the failure sentences print it: none for an unknown kind, an
// empty unit or the dimensionless "1".
std::string sentence_unit(const Model& model, const Quantity& quantity) {
  const std::string unit = kind_unit_text(model, quantity.kind);
  return unit == "1" ? std::string() : unit;
}

// The failure's sentence for the quantity it names.
struct Explainer {
  // These are references, so an Explainer must not outlive the arguments and the local unit text
  // of explain_solve_failure. std::visit needs an overload for each alternative of SolveFailure: a
  // new failure type does not compile until it has a sentence here.
  const Quantity& quantity;
  const std::string& unit;
  const DisplayTexts& displays;

  std::string named() const { return quantity_description(quantity) + " (" + quantity.symbol + ")"; }
  // "about 1e400 J"; a negative size keeps its sign after "about".
  std::string about(double l, int sign = 1) const {
    // Only the logarithm of the size is at hand, so the sign is printed separately: l = 400 with
    // sign -1 and unit J gives "about -1e400 J".
    return std::string("about ") + (sign < 0 ? "-" : "") + "1e" + decade_text(l) +
           (unit.empty() ? std::string() : " " + unit);
  }

  std::optional<std::string> operator()(const SignViolated& f) const {
    const auto shown = displays.find(quantity.symbol);
    // The text recorded for the input is preferred, so the user sees the value in the unit it was
    // typed in; the SI value is the fallback.
    const std::string given = shown != displays.end() ? shown->second : format_quantity_value(f.value, unit);
    return named() + " must be " + std::string(rule_text(quantity.sign)) + ", but it was given as " + given +
           ". Check this input.";
  }
  std::optional<std::string> operator()(const RootsExcluded& f) const {
    // front() on an empty vector is undefined, so without a root there is no sentence. Of several
    // excluded roots only the first is quoted.
    if (f.roots.empty()) return std::nullopt;
    return "with these inputs, " + named() + " would come out as " + format_quantity_value(f.roots.front(), unit) +
           ", which is impossible: it must be " + std::string(rule_text(quantity.sign)) + ". " +
           std::string(kClosing);
  }
  std::optional<std::string> operator()(const NoRealValue&) const {
    return "with these inputs, no real value of " + named() +
           " satisfies the formula (it would need, for example, the square root or logarithm of a negative "
           "number, or a division by zero). " +
           std::string(kClosing);
  }
  std::optional<std::string> operator()(const SeveralRoots& f) const {
    std::string listed;
    for (std::size_t i = 0; i < f.roots.size(); ++i) {
      if (i > 0) listed += ", ";
      listed += format_quantity_value(f.roots[i], unit);
    }
    return "these inputs allow " + std::to_string(f.roots.size()) + " values of " + named() + ": " + listed +
           ". The formula alone cannot choose between them; use a capability or a condition that tells them "
           "apart.";
  }
  std::optional<std::string> operator()(const BeyondRange& f) const {
    // The sign of the logarithm tells the two ends of the range apart: 400 stands for a size of
    // 1e400, -350 for one of 1e-350.
    if (f.log10 >= 0)
      return "with these inputs, " + named() + " comes out at " + about(f.log10) +
             ", larger than the largest number this program can represent (about 1e308).";
    return "with these inputs, " + named() + " comes out at " + about(f.log10) +
           ", smaller than the smallest number this program can represent (about 1e-308): it is effectively "
           "zero.";
  }
  std::optional<std::string> operator()(const Unreliable&) const {
    return "with these inputs " + named() +
           " cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the "
           "result survives in double precision. Check each value and its unit.";
  }
  std::optional<std::string> operator()(const SignImpossible& f) const {
    return "with these inputs, " + named() + " would come out at " + about(f.log10, f.sign) +
           ", which is impossible: it must be " + std::string(rule_text(quantity.sign)) + ". " +
           std::string(kClosing);
  }
};

const std::string& failure_symbol(const SolveFailure& failure) {
  // The return type is spelled out because a deduced one would be a copy, and the reference
  // returned here would then point to a dead temporary. Each failure type must have a `symbol`,
  // and the result lives only as long as `failure`.
  return std::visit([](const auto& f) -> const std::string& { return f.symbol; }, failure);
}

}  // namespace

std::optional<std::string> explain_solve_failure(std::span<const Quantity> quantities, const Model& model,
                                                 const SolveFailure& failure, const DisplayTexts& displays) {
  const Quantity* quantity = find_quantity(quantities, failure_symbol(failure));
  if (quantity == nullptr) return std::nullopt;
  // Held in a local because the Explainer refers to it until std::visit returns.
  const std::string unit = sentence_unit(model, *quantity);
  return std::visit(Explainer{*quantity, unit, displays}, failure);
}

std::string format_quantity_value(double value, std::string_view unit) {
  std::string text = format_significant(value, 4);
  if (!unit.empty()) {
    text += ' ';
    text += unit;
  }
  return text;
}

std::vector<SiPair> si_pairs(std::span<const std::string> given, const FormulaValues& values) {
  std::vector<SiPair> pairs;
  pairs.reserve(given.size());
  // Each given symbol must have an entry in `values`; a symbol without one is not skipped.
  for (const std::string& symbol : given) pairs.push_back(SiPair{symbol, values.at(symbol)});
  return pairs;
}

std::vector<InputRow> given_rows(std::span<const std::string> given, const Relation& relation, const Model& model,
                                 const FormulaValues& values, const DisplayTexts& displays) {
  std::vector<InputRow> rows;
  rows.reserve(given.size());
  for (const std::string& symbol : given) {
    const Quantity* quantity = find_quantity(relation.symbols, symbol);
    const auto shown = displays.find(symbol);
    // The unit here belongs to the kind and goes with the SI value, while the display text may
    // carry another unit. A missing quantity or display text leaves an empty field and the row
    // stays.
    rows.push_back(InputRow{symbol, quantity ? kind_unit_text(model, quantity->kind) : std::string(),
                            values.at(symbol), shown != displays.end() ? shown->second : std::string()});
  }
  return rows;
}

std::string kind_unit_text(const Model& model, std::string_view kind) {
  // The "1" of a dimensionless kind is returned as it stands; sentence_unit is what drops it for
  // the failure sentences.
  const auto it = model.kinds.find(std::string(kind));
  return it == model.kinds.end() ? std::string() : it->second.unit;
}

std::vector<std::string> example_arguments(std::span<const Quantity> quantities, std::string_view target,
                                           const Model& model) {
  std::vector<std::string> out;
  // The dots mark where the caller's number goes: a quantity t with unit s gives t='... s'.
  for (const Quantity& quantity : quantities)
    if (quantity.symbol != target) out.push_back(quantity.symbol + "='... " + kind_unit_text(model, quantity.kind) + "'");
  return out;
}

std::vector<std::string> missing_descriptions(std::span<const std::string> missing, const Relation& relation,
                                              const Model& model) {
  std::vector<std::string> out;
  out.reserve(missing.size());
  for (const std::string& symbol : missing) {
    const Quantity* quantity = find_quantity(relation.symbols, symbol);
    if (quantity == nullptr) continue;  // every missing symbol is a quantity
    // With an empty desc, kind mass and unit kg, the symbol m reads "m (mass, kg)".
    const std::string& what = quantity->desc.empty() ? quantity->kind : quantity->desc;
    out.push_back(symbol + " (" + what + ", " + kind_unit_text(model, quantity->kind) + ")");
  }
  return out;
}

// Compares symbols exactly and returns the first match, or null. The pointer leads into the
// caller's sequence and is good only while that sequence is unchanged.
const Quantity* find_quantity(std::span<const Quantity> quantities, std::string_view symbol) {
  for (const Quantity& quantity : quantities)
    if (quantity.symbol == symbol) return &quantity;
  return nullptr;
}

std::string quantity_description(const Quantity& quantity) {
  return quantity.desc.empty() ? blank_underscores(quantity.kind) : quantity.desc;
}

}  // namespace nuvo
