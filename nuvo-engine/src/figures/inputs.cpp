/*
 * Turns a capability's declared inputs and the values a user gave for them into sweep plans, each
 * naming one number a figure may vary. Descriptions come first, from either a procedure or a
 * relation; sweep_plans then looks each given value up by name and hands it to the builder for its
 * type. The builders drop a value they cannot use without reporting it, so an empty result is
 * normal. Their plans gather in three lists that are merged by priority under a common cap. The
 * node names taken from edge lists serve a later filter, which rejects numbers that are really
 * node labels.
 */
#include "figures/inputs.h"

#include <algorithm>
#include <cmath>

#include "engine/answer.h"
#include "engine/coerce.h"
#include "engine/coerce_texts.h"
#include "figures/assignments.h"
#include "figures/labels.h"
#include "py/lookup.h"
#include "text.h"

namespace nuvo {
namespace {

// A list longer than this gets no plans at all, while a shorter one gets plans for its first
// kPlannedEntries entries only: 10 entries give 6 plans, 65 give none. The two matrix limits below
// work the same way.
constexpr std::size_t kVectorEntries = 64;
constexpr std::size_t kPlannedEntries = 6;
constexpr std::size_t kMatrixCells = 400;
constexpr std::size_t kPlannedCells = 4;
constexpr std::size_t kMaxTextBytes = 400;
constexpr std::size_t kPlannedTextNumbers = 2;
constexpr std::size_t kTextNumberDigits = 6;
constexpr std::size_t kMaxElementPlans = 8;
// Below 2^53 (about 9.007e15), so whole numbers up to this size are held exactly in a double.
constexpr double kLargestWholeInput = 1e15;

std::optional<double> bound_value(const std::optional<InputBound>& bound) {
  if (!bound) return std::nullopt;
  return bound->value;
}

std::string index_text(std::size_t i) { return integer_text(static_cast<std::int64_t>(i)); }

// The texts of a list input's entries as typed, when each reads as the entry
// it stands for; else nothing.
std::optional<std::vector<std::string>> written_entries(const InputValue& input, const std::vector<double>& entries) {
  // A list may arrive as one typed text or as a JSON array. Any other form leaves texts empty, and
  // the count check below then rejects it, since the caller passes at least one entry.
  std::vector<std::string> texts;
  if (const InputText typed(input); typed.text()) {
    for (const std::string_view item : split_list_text(*typed.text())) texts.emplace_back(item);
  } else if (input.as_json().is_array()) {
    for (const Json& item : input.as_json().items()) {
      if (!item.is_number()) return std::nullopt;
      texts.push_back(item.number_text());
    }
  }
  // The texts are paired with the entries by position, so a differing count makes the whole
  // pairing useless.
  if (texts.size() != entries.size()) return std::nullopt;
  // A text that does not read as a decimal compares unequal as well, because an empty optional
  // differs from every number. One mismatch drops all the texts, not just its own.
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (read_decimal(texts[i]) != entries[i]) return std::nullopt;
  return texts;
}

// The plans of the three kinds, before they are merged.
struct PlanLists {
  // Kept apart because the merge in sweep_plans treats them differently. Plans for numbers inside
  // texts also go into elements.
  std::vector<SweepPlan> scalars;
  std::vector<SweepPlan> elements;
  std::vector<SweepPlan> cells;
};

// Adds at most one plan, for a scalar input. A value without text, or one split_number_text
// refuses, adds nothing.
void add_number_plan(const InputDescription& description, const NamedInput& input, bool integer,
                     std::vector<SweepPlan>& plans) {
  const std::optional<std::string> text = input_value_text(input.value);
  if (!text) return;
  const auto number = split_number_text(*text);
  if (!number) return;
  const auto& [value, rest] = *number;
  // An integer input must be a bare whole number: "12" passes, while "12 kg" and "2.5" give no
  // plan.
  if (integer && !(rest.empty() && value == std::trunc(value) && std::fabs(value) <= kLargestWholeInput)) return;
  SweepPlan plan;
  plan.min = description.min;
  plan.max = description.max;
  plan.name = input.name;
  // A unit the user typed wins over the declared one. An integer plan leaves both unit fields
  // empty.
  if (!integer) {
    plan.written_unit = rest;
    plan.unit = rest.empty() ? description.unit : rest;
  }
  plan.label = description.label();
  plan.value = value;
  // The typed text less its unit.
  const std::string_view typed = trim_white_space(*text);
  // "12 kg" has the rest "kg", so the last two bytes go and "12" is left after trimming. The rest
  // comes from a copy whose minus signs were replaced, so a unit typed with U+2212 does not match
  // here and written stays empty.
  if (typed.ends_with(rest))
    plan.written = std::string(trim_white_space(typed.substr(0, typed.size() - rest.size())));
  plan.integer = integer;
  plans.push_back(std::move(plan));
}

// Plans for the leading entries of a list input. The list is coerced by its declaration first, so
// a description without a spec, as a relation gives, yields none.
void add_vector_plans(const InputDescription& description, const NamedInput& input, std::vector<SweepPlan>& plans) {
  if (!description.spec) return;
  const CoerceResult coerced = coerce_input(*description.spec, input.value);
  if (!coerced || coerced->kind() != NativeKind::Vector) return;
  const std::vector<double>& entries = coerced->as_vector();
  if (entries.empty() || entries.size() > kVectorEntries) return;
  const std::optional<std::vector<std::string>> written = written_entries(input.value, entries);
  for (std::size_t i = 0; i < std::min(entries.size(), kPlannedEntries); ++i) {
    SweepPlan plan;
    plan.element = true;
    plan.index = i;
    plan.name = input.name;
    plan.unit = description.unit;
    plan.label = description.label() + ", entry " + index_text(i + 1);
    // Each plan carries the whole list beside its own index, so the other entries are at hand when
    // this one varies.
    plan.base_values = entries;
    plan.value = entries[i];
    if (written) plan.written = (*written)[i];
    plans.push_back(std::move(plan));
  }
}

// The matrix counterpart of add_vector_plans. It leaves written empty, since no typed text is
// looked up for cells.
void add_cell_plans(const InputDescription& description, const NamedInput& input, std::vector<SweepPlan>& plans) {
  if (!description.spec) return;
  const CoerceResult coerced = coerce_input(*description.spec, input.value);
  if (!coerced || coerced->kind() != NativeKind::Matrix) return;
  const NativeMatrix& rows = coerced->as_matrix();
  // Must come before rows.front(), which needs at least one row.
  if (rows.empty()) return;
  const std::size_t columns = rows.front().size();
  if (rows.size() * columns > kMatrixCells) return;
  std::vector<double> cells;
  // Cells are laid out row by row, so cell k lies in row k / columns and column k % columns. With
  // 2 columns, k = 3 is labelled row 2 column 2.
  for (const std::vector<double>& row : rows) cells.insert(cells.end(), row.begin(), row.end());
  for (std::size_t k = 0; k < std::min(cells.size(), kPlannedCells); ++k) {
    SweepPlan plan;
    plan.element = true;
    plan.matrix = true;
    plan.index = k;
    plan.columns = columns;
    plan.name = input.name;
    plan.label = description.label() + ", row " + index_text(k / columns + 1) + " column " +
                 index_text(k % columns + 1);
    plan.unit = description.unit;
    plan.base_values = cells;
    plan.value = cells[k];
    plans.push_back(std::move(plan));
  }
}

// The first two runs of 1 to 6 digits that are not part of a decimal.
std::vector<std::pair<std::size_t, std::size_t>> whole_numbers_in(std::string_view text) {
  // Pairs of start and exclusive end, as byte offsets into the text.
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::size_t i = 0;
  while (i < text.size() && found.size() < kPlannedTextNumbers) {
    if (!is_ascii_digit(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    // In "3.14" the 3 is refused as standing before a fraction and the 14 as standing after a
    // point. A full stop that ends a sentence, as in "take 5.", does not count as a fraction, so
    // that 5 is kept.
    const bool after_point = start > 0 && text[start - 1] == '.';
    const bool before_fraction = i + 1 < text.size() && text[i] == '.' && is_ascii_digit(text[i + 1]);
    // A longer run is skipped whole rather than cut to its first six digits.
    if (!after_point && !before_fraction && i - start <= kTextNumberDigits) found.emplace_back(start, i);
  }
  return found;
}

// Adds up to two plans for one text input. The text may be a view into typed, so typed has to live
// until the loop ends.
void add_text_plans(const NamedInput& input, std::vector<SweepPlan>& plans) {
  const InputText typed(input.value);
  const std::optional<std::string_view>& text = typed.text();
  if (!text || text->size() > kMaxTextBytes) return;
  // Boolean data is not a place for numbers to vary.
  if (read_assignments(*text) || scan_formula(*text)) return;
  for (const auto& [start, end] : whole_numbers_in(*text)) {
    SweepPlan plan;
    // The digit run never includes a sign, so 0 is the natural lower bound.
    plan.min = 0;
    plan.integer = true;
    plan.name = input.name;
    // The dereference relies on read_decimal accepting any run of 1 to 6 digits.
    plan.value = *read_decimal(text->substr(start, end - start));
    // The number as read: 007 is named 7.
    plan.label = "the number " + whole_number_text(plan.value) + " in " + input.name + " (" +
                 truncate_text(*text, 24) + ")";
    // The plan owns a copy of the text, and the offsets apply to exactly that copy, so it must not
    // be trimmed or altered.
    plan.text_template = TextTemplate{std::string(*text), start, end};
    plans.push_back(std::move(plan));
  }
}

}  // namespace

// Procedures are searched before relations, so a key found in both is described as a procedure. An
// unknown key gives an empty list.
std::vector<InputDescription> describe_inputs(const Model& model, std::string_view key) {
  std::vector<InputDescription> descriptions;
  if (const Procedure* procedure = find_capability(model.procedures, key)) {
    for (const InputSpec& spec : procedure->inputs) {
      InputDescription d;
      d.min = bound_value(spec.min);
      d.max = bound_value(spec.max);
      d.spec = spec;
      d.symbol = spec.symbol;
      d.meaning = spec.meaning;
      d.type = spec.type.empty() ? "number" : spec.type;
      d.unit = kind_unit(model, spec.kind);
      // A boolean always offers true and false, whatever choices its declaration lists.
      d.choices = d.type == "boolean" ? std::vector<std::string>{"true", "false"} : spec.choices;
      descriptions.push_back(std::move(d));
    }
  } else if (const Relation* relation = find_capability(model.relations, key)) {
    for (const Quantity& quantity : relation->symbols) {
      InputDescription d;
      // Both signs give the bound 0, and other signs leave the minimum unset. The spec also stays
      // empty on this path.
      if (quantity.sign == "nonnegative" || quantity.sign == "positive") d.min = 0;
      d.symbol = quantity.symbol;
      d.meaning = quantity.desc;
      d.type = "number";
      d.unit = kind_unit(model, quantity.kind);
      descriptions.push_back(std::move(d));
    }
  }
  return descriptions;
}

// The pointer refers into the caller's descriptions and is valid only as long as they are. When a
// symbol occurs twice, the first one wins.
const InputDescription* find_description(std::span<const InputDescription> descriptions, std::string_view name) {
  const auto found = std::ranges::find(descriptions, name, &InputDescription::symbol);
  return found != descriptions.end() ? &*found : nullptr;
}

std::optional<std::pair<double, std::string>> split_number_text(std::string_view text) {
  std::string t(trim_white_space(text));
  // U+2212, the typographic minus sign, takes three bytes in UTF-8. It becomes an ASCII hyphen so
  // that the sign test below recognises it.
  for (std::size_t at = t.find("\u2212"); at != std::string::npos; at = t.find("\u2212")) t.replace(at, 3, "-");
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  // Takes any mix of digits and points, and leaves it to read_decimal to judge a form such as
  // "1.2.3".
  for (; i < t.size() && (is_ascii_digit(t[i]) || t[i] == '.'); ++i) digits = digits || is_ascii_digit(t[i]);
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t exponent_digits = j;
    while (j < t.size() && is_ascii_digit(t[j])) ++j;
    // An e belongs to the number only when exponent digits follow: "2e3 m" gives 2000 and "m", but
    // "5eV" gives 5 and "eV".
    if (j > exponent_digits) i = j;
  }
  const std::optional<double> value = read_decimal(std::string_view(t).substr(0, i));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const std::string rest(trim_white_space(std::string_view(t).substr(i)));
  // Only the first character after the number is tested, so "3*x" and "5-3" are refused while "12
  // kg/m" keeps its unit.
  if (!rest.empty() && std::string_view("(*+-/^").find(rest.front()) != std::string_view::npos) return std::nullopt;
  return std::pair{*value, rest};
}

std::vector<SweepPlan> sweep_plans(std::span<const InputDescription> descriptions,
                                   std::span<const NamedInput> inputs) {
  PlanLists lists;
  for (const NamedInput& input : inputs) {
    const InputDescription* description = find_description(descriptions, input.name);
    if (description == nullptr) continue;
    const std::string& type = description->type;
    if (type == "number" || type == "integer") {
      add_number_plan(*description, input, type == "integer", lists.scalars);
    } else if (type == "vector") {
      add_vector_plans(*description, input, lists.elements);
    } else if (type == "matrix") {
      add_cell_plans(*description, input, lists.cells);
    } else if (type == "text") {
      add_text_plans(input, lists.elements);
    }
  }
  std::vector<SweepPlan> plans = std::move(lists.scalars);
  // Scalars come first, and the elements fill what room is left, up to 8: no scalars leave room
  // for 8, three leave 7. With 10 or more scalars the block is skipped, which also keeps the
  // subtraction from wrapping.
  if (plans.size() <= kMaxSweepPlans - 1) {
    const std::size_t room = std::min(kMaxSweepPlans - plans.size(), kMaxElementPlans);
    const std::size_t taken = std::min(room, lists.elements.size());
    std::move(lists.elements.begin(), lists.elements.begin() + static_cast<std::ptrdiff_t>(taken),
              std::back_inserter(plans));
  }
  if (plans.empty()) plans = std::move(lists.cells);
  // Scalars or matrix cells alone can exceed the cap; the earliest plans are kept.
  if (plans.size() > kMaxSweepPlans) plans.resize(kMaxSweepPlans);
  return plans;
}

// Collects both ends of each edge, over all edge inputs that coerce. Each name is kept once, by a
// linear search through those already found.
std::vector<std::string> edge_node_names(std::span<const InputDescription> descriptions,
                                         std::span<const NamedInput> inputs) {
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
  };
  for (const NamedInput& input : inputs) {
    const InputDescription* description = find_description(descriptions, input.name);
    if (description == nullptr || description->type != "edges" || !description->spec) continue;
    const CoerceResult coerced = coerce_input(*description->spec, input.value);
    if (!coerced || coerced->kind() != NativeKind::Edges) continue;
    for (const Edge& edge : coerced->as_edges()) {
      add(edge.u);
      add(edge.v);
    }
  }
  return names;
}

// With nodes "1", "2" and "3", a number input of 2 is dropped and 2.5 is kept.
bool keep_sweep_plan(std::span<const std::string> node_names, std::span<const InputDescription> descriptions,
                     const SweepPlan& plan) {
  // This test must come first, because whole_number_text cuts off the fraction and would turn 2.5
  // into "2".
  if (plan.value - std::trunc(plan.value) != 0) return true;
  if (std::ranges::find(node_names, whole_number_text(plan.value)) == node_names.end()) return true;
  const InputDescription* description = find_description(descriptions, plan.name);
  // Integer, text and matrix inputs keep their plans even when the value matches a node name.
  return description == nullptr || (description->type != "number" && description->type != "vector");
}

}  // namespace nuvo
