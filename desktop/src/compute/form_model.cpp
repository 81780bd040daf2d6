/*
 * Builds the editable form for a capability key. build_capability_form looks the key up in the
 * model, hands the relation or procedure it finds to that kind's builder, and then sets the key
 * and model id on the result. Both builders make one row per quantity or input in the model's
 * order, and apply_example prefills each from the display index; without an index entry the rows
 * still come out, with empty texts.
 */
#include "compute/form_model.h"

#include <algorithm>

#include "lib.h"

namespace qorven {
namespace {

constexpr std::string_view kModelId = "time_series";

// Fills the row's text and unit, and their example copies, from the worked
// example; an example without a unit, and a row without an example, take the
// kind's unit.
void apply_example(FormRow& row, const CapData* cap) {
  const ExampleValue* example = cap != nullptr ? cap->find_example(row.name) : nullptr;
  row.example_text = example != nullptr ? example->value : std::string();
  row.example_unit = example != nullptr && !example->unit.empty() ? example->unit : row.unit_hint;
  // The example fields keep the starting values, apart from the text and unit that are edited.
  row.text = row.example_text;
  row.unit = row.example_unit;
}

// A quantity without a description is named by its kind: "sample_size" becomes "sample size".
std::string label_of(const nuvo::Quantity& quantity) {
  if (!quantity.desc.empty()) return quantity.desc;
  std::string label = quantity.kind;
  std::ranges::replace(label, '_', ' ');
  return label;
}

// The display index's target when it names a quantity of the relation, else
// the relation's own left-hand quantity.
std::optional<std::string> relation_target(const nuvo::Relation& relation, const CapData* cap) {
  // A target that names no symbol of the relation is passed over, as no row would carry it.
  if (cap != nullptr && cap->target &&
      std::ranges::any_of(relation.symbols, [&](const nuvo::Quantity& q) { return q.symbol == *cap->target; }))
    return cap->target;
  if (relation.lhs.empty()) return std::nullopt;
  return relation.lhs;
}

CapabilityForm relation_form(const nuvo::Model& model, const nuvo::Relation& relation, const CapData* cap) {
  CapabilityForm form;
  for (const nuvo::Quantity& quantity : relation.symbols) {
    FormRow row;
    row.name = quantity.symbol;
    row.label = label_of(quantity);
    row.unit_hint = qorven::kind_unit(model, quantity.kind);
    row.type = "number";
    apply_example(row, cap);
    // A quantity with a default value in the model need not be filled in.
    row.required = !quantity.default_.has_value();
    form.rows.push_back(std::move(row));
  }
  form.target = relation_target(relation, cap);
  form.example_target = form.target;
  form.choose_target = true;
  return form;
}

// Unlike a relation, a procedure has no target to choose, so the target fields keep their
// defaults.
CapabilityForm procedure_form(const nuvo::Model& model, const nuvo::Procedure& procedure, const CapData* cap) {
  CapabilityForm form;
  for (const nuvo::InputSpec& input : procedure.inputs) {
    FormRow row;
    row.name = input.symbol;
    row.label = input.meaning;
    row.unit_hint = qorven::kind_unit(model, input.kind);
    row.type = input.type.empty() ? "number" : input.type;
    row.choices = input.choices;
    apply_example(row, cap);
    row.required = input.required;
    form.rows.push_back(std::move(row));
  }
  return form;
}

}  // namespace

std::string kind_unit(const nuvo::Model& model, std::string_view kind) {
  const auto found = model.kinds.find(std::string(kind));
  return found == model.kinds.end() ? std::string() : found->second.unit;
}

std::optional<CapabilityForm> build_capability_form(const nuvo::Model& model, const ModelData& index,
                                                    std::string_view key) {
  const CapData* cap = index.find_cap(key);
  std::optional<CapabilityForm> form;
  // Relations are searched first, so a key present in both lists opens the relation's form.
  if (const auto relation = std::ranges::find(model.relations, key, &nuvo::Relation::key);
      relation != model.relations.end()) {
    form = relation_form(model, *relation, cap);
  } else if (const auto procedure = std::ranges::find(model.procedures, key, &nuvo::Procedure::key);
             procedure != model.procedures.end()) {
    form = procedure_form(model, *procedure, cap);
  } else {
    return std::nullopt;
  }
  form->key = std::string(key);
  form->model_id = std::string(kModelId);
  return form;
}

// Pairs the time_series model with the display index at position 0. Keys and symbols are matched
// between them by name, so the two must describe the same model.
std::optional<CapabilityForm> build_capability_form(std::string_view key) {
  return build_capability_form(time_series::model(), model_data(0), key);
}

}  // namespace qorven
