#pragma once
// What the planner knows of the inputs: one description per declared input,
// and the user's values that a figure may vary (sweep plans): a number, a
// whole number, an entry of a list, a cell of a matrix, or a small whole
// number inside a text. The probing of the inputs fills the second half of
// each plan.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input_value.h"
#include "figures/budget.h"
#include "pack/model.h"

namespace nuvo {

inline constexpr std::size_t kMaxSweepPlans = 10;

struct InputDescription {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<InputSpec> spec;  // none for a formula capability's quantity
  std::string symbol;
  std::string meaning;
  std::string type;  // "number" when the declaration gives none
  std::string unit;  // of the input's kind; empty for "number"
  std::vector<std::string> choices;

  // The meaning, or the symbol when the meaning is empty.
  const std::string& label() const { return meaning.empty() ? symbol : meaning; }
};

// A number inside a text input: the whole text and the number's byte range.
struct TextTemplate {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
};

struct SweepPlan {
  bool element = false;  // one entry of a list or cell of a matrix
  std::size_t index = 0;
  std::optional<double> min;
  std::optional<double> max;
  bool matrix = false;
  std::size_t columns = 0;
  std::string name;
  std::string written_unit;
  std::string label;
  std::string unit;
  std::vector<double> base_values;
  std::optional<TextTemplate> text_template;
  double value = 0;
  // The value as the user typed it, to be quoted so; empty when the typed
  // text is not known (a matrix cell).
  std::string written;
  bool integer = false;

  // Set by the probing.
  std::optional<double> step;
  bool symmetric = false;
  bool log = false;
  bool neighbour_search = false;
  std::vector<SeriesSelector> followed_series;
  std::optional<std::string> text_output;
  std::optional<std::vector<double>> explicit_samples;
};

// One description per declared input of the capability, in declaration order.
std::vector<InputDescription> describe_inputs(const Model& model, std::string_view key);

// The description of an input name, or null.
const InputDescription* find_description(std::span<const InputDescription> descriptions, std::string_view name);

// The plans of the request's inputs, at most 10: whole inputs first, then
// entries of lists and numbers inside texts; matrix cells only when there is
// nothing else.
std::vector<SweepPlan> sweep_plans(std::span<const InputDescription> descriptions,
                                   std::span<const NamedInput> inputs);

// The node names of the edge-list inputs, first seen first.
std::vector<std::string> edge_node_names(std::span<const InputDescription> descriptions,
                                         std::span<const NamedInput> inputs);

// A leading number and the trimmed text after it ("12 kg" gives 12 and kg);
// nothing when there is no number or what follows makes an expression.
std::optional<std::pair<double, std::string>> split_number_text(std::string_view text);

// False for a number or list entry whose whole value names a node of a graph
// input: such a value is a node, not a quantity to vary.
bool keep_sweep_plan(std::span<const std::string> node_names, std::span<const InputDescription> descriptions,
                     const SweepPlan& plan);

}  // namespace nuvo
