/*
 * Turns the JSON text of a figure request into a FigureRequest with its cache key, and turns
 * finished figures back into JSON text. Only text that fails to parse stops the reading; a missing
 * or malformed member leaves its field empty, so the caller gets a request either way. The limits
 * have their own entry point, which read_figure_request also calls on the same parsed value.
 */
#include "figures/request.h"

#include <charconv>
#include <cmath>

#include "engine/input_value.h"
#include "json.h"

namespace nuvo {
namespace {

std::vector<NamedInput> read_inputs(const Json* inputs) {
  std::vector<NamedInput> named;
  if (inputs == nullptr) return named;
  if (inputs->is_object()) {
    for (const JsonMember& member : inputs->members()) {
      // Tested before the push, so the 64th input is kept and the 65th ends the loop.
      if (named.size() == kMaxFigureInputs) break;
      named.push_back({member.key, json_to_input(member.value)});
    }
  } else if (inputs->is_array()) {
    for (const Json& element : inputs->items()) {
      if (named.size() == kMaxFigureInputs) break;
      // Each element is read as a [name, value] pair. A pair without a text name still takes one
      // of the 64 places, under an empty name.
      const Json* name = element.item(0);
      const Json* value = element.item(1);
      named.push_back({name != nullptr && name->is_string() ? name->as_string() : std::string(),
                       value != nullptr ? json_to_input(*value) : InputValue()});
    }
  }
  return named;
}

// Decimal digits only, no sign, fraction or exponent, within 64 bits.
std::optional<std::uint64_t> read_budget(const Json* budget) {
  if (budget == nullptr || !budget->is_number()) return std::nullopt;
  // The number's own text is parsed, not a double, so whole numbers above 2^53 keep all their
  // digits.
  const std::string& text = budget->number_text();
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit: "2.5" yields 2 with the end at the
  // point, so the end must be compared too. Overflow shows up in the error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A time counts only when it is positive and finite.
std::optional<double> read_time(const Json* ms) {
  if (ms == nullptr || !ms->is_number()) return std::nullopt;
  const std::optional<double> value = ms->number_as_double();
  if (!value || !std::isfinite(*value) || !(*value > 0)) return std::nullopt;
  return value;
}

}  // namespace

void read_figure_limits(const Json& json, FigureRequest& request) {
  request.budget = read_budget(json.find("budget"));
  request.ms = read_time(json.find("ms"));
}

std::optional<ReadFigureRequest> read_figure_request(std::string_view text) {
  const std::expected<Json, JsonError> parsed = parse_json(text);
  if (!parsed) return std::nullopt;
  const Json& request = *parsed;
  const Json* key = request.find("key");
  const Json* target = request.find("target");
  ReadFigureRequest read;
  read.request.key = key != nullptr && key->is_string() ? key->as_string() : std::string();
  read.request.inputs = read_inputs(request.find("inputs"));
  if (target != nullptr && target->is_string()) read.request.target = target->as_string();
  read_figure_limits(request, read.request);
  read.cache_key = figure_cache_key(request);
  return read;
}

std::string figures_document_text(std::span<const Figure> figures) {
  Json document = Json::array();
  for (const Figure& figure : figures) {
    document.push_back(Json::object({{"slug", Json::string(figure.slug)},
                                     {"title", Json::string(figure.title)},
                                     {"svg", Json::string(figure.svg)},
                                     {"caption", Json::string(figure.caption)}}));
  }
  return json_text(document);
}

std::string figures_document(const Model& model, FigureRequest request, std::optional<GivenAnswer> given) {
  return figures_document_text(plan_figure(model, std::move(request), std::move(given)));
}

}  // namespace nuvo
