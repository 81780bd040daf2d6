#pragma once
// Texts and tables of the formula-capability answers: the sentence for each
// way a solve can fail, the hints of a NEEDS_INPUT answer and the echo of the
// given values.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/answer.h"
#include "engine/relation_root.h"
#include "pack/model.h"

namespace nuvo {

// Symbol to the text in which the user gave the value ("-3 m").
using DisplayTexts = std::unordered_map<std::string, std::string>;

// The sentence for a failure of solve_for_target; nothing when the failure
// names no quantity of the relation.
std::optional<std::string> explain_solve_failure(std::span<const Quantity> quantities, const Model& model,
                                                 const SolveFailure& failure, const DisplayTexts& displays);

// 4 significant digits, then a blank and the unit unless the unit is empty.
std::string format_quantity_value(double value, std::string_view unit);

// The (symbol, SI value) pairs of the given symbols, in their order.
std::vector<SiPair> si_pairs(std::span<const std::string> given, const FormulaValues& values);

// One echo row per given symbol: symbol, its kind's unit, SI value, display text.
std::vector<InputRow> given_rows(std::span<const std::string> given, const Relation& relation, const Model& model,
                                 const FormulaValues& values, const DisplayTexts& displays);

// The unit text of a kind of the model; empty when the model lacks it.
std::string kind_unit_text(const Model& model, std::string_view kind);

// symbol='... unit' for every quantity but `target`, in quantity order.
std::vector<std::string> example_arguments(std::span<const Quantity> quantities, std::string_view target,
                                           const Model& model);

// symbol (description, unit) for each missing symbol.
std::vector<std::string> missing_descriptions(std::span<const std::string> missing, const Relation& relation,
                                              const Model& model);

const Quantity* find_quantity(std::span<const Quantity> quantities, std::string_view symbol);

// desc, or the kind with "_" shown as blanks when desc is empty.
std::string quantity_description(const Quantity& quantity);

}  // namespace nuvo
