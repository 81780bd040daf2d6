#include "compute/bridge.h"

#include <chrono>
#include <optional>
#include <vector>

#include "compute/request.h"
#include "engine/input_value.h"
#include "figures/plan.h"
#include "json.h"
#include "lib.h"
#include "panic.h"

namespace qorven {
namespace {

using nuvo::Json;

// The named inputs of a request: an object's members, or an array of
// [name, value] pairs.
std::vector<nuvo::NamedInput> named_inputs(const Json& request) {
  std::vector<nuvo::NamedInput> named;
  const Json* inputs = request.find("inputs");
  if (inputs == nullptr) return named;
  if (inputs->is_object()) {
    for (const nuvo::JsonMember& member : inputs->members())
      named.push_back(nuvo::NamedInput{member.key, nuvo::json_to_input(member.value)});
  } else if (inputs->is_array()) {
    for (const Json& pair : inputs->items()) {
      const Json* name = pair.item(0);
      const Json* value = pair.item(1);
      named.push_back(nuvo::NamedInput{name != nullptr && name->is_string() ? name->as_string() : std::string(),
                                       nuvo::json_to_input(value != nullptr ? *value : Json())});
    }
  }
  return named;
}

std::string unrecognized_format(const nuvo::JsonError& error) {
  Json answer = Json::object();
  answer.add("outcome", Json::string("UNRECOGNIZED_FORMAT"));
  answer.add("message", Json::string("not a JSON request: " + error.text()));
  return nuvo::json_text(answer);
}

}  // namespace

std::string answer_text(const nuvo::Model& model, std::string_view request_text) {
  const std::expected<Json, nuvo::JsonError> request = nuvo::parse_json(request_text);
  if (!request) return unrecognized_format(request.error());

  const std::vector<nuvo::NamedInput> inputs = named_inputs(*request);
  const Json* key = request->find("key");
  const Json* target = request->find("target");
  std::optional<std::string_view> target_text;
  if (target != nullptr && target->is_string()) target_text = target->as_string();

  nuvo::GivenAnswer solved = nuvo::timed_solve(
      model, key != nullptr && key->is_string() ? std::string_view(key->as_string()) : std::string_view(), inputs,
      target_text);

  std::string text = nuvo::json_text(nuvo::answer_json(solved.answer));
  if (solved.answer.outcome == nuvo::kSolved) {
    set_last_solve(LastSolve{std::move(solved.answer), nuvo::figure_cache_key(*request), solved.steps, solved.ms});
  } else {
    set_last_solve(std::nullopt);
  }
  return text;
}

ComputeResult compute_answer(const ModelEntry& entry, const CapabilityForm& form) {
  const nuvo::Model& model = model_accessor(entry)();
  std::string request = request_text(form);
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = answer_text(model, request);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return ComputeResult{read_answer(answer, form, elapsed.count(), entry), std::move(request)};
}

ModelAccessor model_accessor(const ModelEntry& entry) {
  if (entry.id == "time_series") return &time_series::model;
  nuvo::panic("no model is registered under the id '" + std::string(entry.id) + "'");
}

}  // namespace qorven
