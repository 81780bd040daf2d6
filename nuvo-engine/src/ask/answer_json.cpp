/*
 * Builds the JSON object that answers a question. answer_json describes the reading first, then
 * either says what is still missing or solves the capability and nests the solver's own answer
 * under "answer". Questions that end in an error get the smaller object of ask_error_answer. The
 * conversions below supply the values, and json_equal compares two of them.
 */
#include "ask/answer_json.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "ask/answer_records.h"
#include "ask/ranking.h"
#include "engine/answer.h"
#include "engine/solve.h"
#include "text.h"

namespace nuvo {

Json ask_error_answer(std::string_view outcome, std::string_view message) {
  Json answer = Json::object();
  answer.add("outcome", json_text_value(outcome));
  answer.add("capability", Json::null());
  answer.add("inputs", Json::object());
  answer.add("target", Json::null());
  answer.add("message", json_text_value(message));
  return answer;
}

namespace {

// 24 characters hold the 20 digits of the largest 64-bit count, so to_chars cannot run out of room
// and its error code is not read. It writes no terminator, hence the string is built from the two
// pointers.
std::string count_text(std::size_t count) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  return std::string(digits, end);
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json::string(*text) : Json::null();
}

}  // namespace

// The reading's members are added before the branch, so an incomplete reading and a solved one
// share them. An empty list of alternatives leaves that member out altogether.
Json answer_json(const Model& model, const Candidate& reading, std::string_view reading_kind,
                 const std::vector<Json>& alternatives) {
  const NameKind capability = capability_name_kind(model, reading.key);
  const bool formula = capability.kind == "formula";
  Json inputs = Json::object();
  for (const NamedInput& input : reading.inputs) inputs.set(input.name, input_to_json(input.value));
  Json request = Json::object();
  request.add("key", Json::string(reading.key));
  // The request gets its inputs before they are moved into the answer below; in the other order it
  // would receive a moved-from value.
  request.add("inputs", inputs);
  // Only a formula's request carries a target. For other kinds it is null here, while the answer's
  // own "target" still shows what was read.
  request.add("target", formula ? optional_text(reading.target) : Json::null());

  Json answer = Json::object();
  answer.add("capability", Json::string(reading.key));
  answer.add("name", Json::string(capability.name));
  answer.add("kind", Json::string(capability.kind));
  answer.add("inputs", std::move(inputs));
  answer.add("target", optional_text(reading.target));
  answer.add("request", std::move(request));
  answer.add("reading", json_text_value(reading_kind));
  if (!alternatives.empty()) answer.add("alternatives", Json::array(alternatives));

  if (!reading.complete()) {
    // The notes are joined into the message in brackets: a need of mu and 2 unread values give "it
    // needs: mu; 2 stated value(s) could not be placed", followed by the doubts.
    std::vector<std::string> notes;
    if (!reading.needs.empty()) notes.push_back("it needs: " + join_texts(reading.needs, ", "));
    if (reading.unread > 0) notes.push_back(count_text(reading.unread) + " stated value(s) could not be placed");
    notes.insert(notes.end(), reading.doubt.begin(), reading.doubt.end());
    answer.add("outcome", Json::string("NEEDS_INPUT"));
    answer.add("needs", json_text_array(reading.needs));
    answer.add("message", Json::string("This looks like " + capability.name +
                                       ", but the question could not be read completely (" + join_texts(notes, "; ") +
                                       "). Check the inputs and solve it from the form."));
    return answer;
  }
  std::optional<std::string_view> target;
  // A view into the reading's own text, which outlives the solve call.
  if (formula && reading.target) target = *reading.target;
  SolveResult solved = solve_capability(model, reading.key, reading.inputs, target);
  // The outcome and the message are read before solved is moved into the nested answer, so these
  // lines must stay above it.
  answer.add("outcome", Json::string(solved.outcome));
  answer.add("message", Json::string(solved.outcome == kSolved ? capability.name + "." : solved.message));
  answer.add("answer", answer_json(std::move(solved)));
  return answer;
}

// Keeps the order of the keys and any repeats; no keys give an empty list.
std::vector<Json> alternatives_json(const Model& model, const std::vector<std::string>& keys) {
  std::vector<Json> alternatives;
  for (const std::string& key : keys) {
    Json alternative = Json::object();
    alternative.add("capability", Json::string(key));
    alternative.add("name", Json::string(capability_name_kind(model, key).name));
    alternatives.push_back(std::move(alternative));
  }
  return alternatives;
}

Json input_to_json(const InputValue& value) {
  switch (value.kind()) {
    case InputKind::Text: return Json::string(value.as_text());
    case InputKind::Int: return Json::integer(value.as_int());
    case InputKind::Float: return Json::real(value.as_float());
    // Leaves the switch for the return below it, which hands the JSON value back as it is.
    case InputKind::Json: break;
  }
  return value.as_json();
}

bool json_equal(const Json& a, const Json& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JsonKind::Null: return true;
    case JsonKind::Bool: return a.as_bool() == b.as_bool();
    case JsonKind::Number: return a.number_text() == b.number_text();
    case JsonKind::String: return a.as_string() == b.as_string();
    case JsonKind::Array:
      return std::ranges::equal(a.items(), b.items(), [](const Json& x, const Json& y) { return json_equal(x, y); });
    case JsonKind::Object: break;
  }
  // With equal counts and names unique within an object, looking up a's members in b is enough.
  // Without this check {"a": 1} would equal {"a": 1, "b": 2}.
  if (a.members().size() != b.members().size()) return false;
  return std::ranges::all_of(a.members(), [&b](const JsonMember& member) {
    const Json* other = b.find(member.key);
    return other != nullptr && json_equal(member.value, *other);
  });
}

std::vector<NamedInput> clone_named_inputs(const std::vector<NamedInput>& inputs) { return inputs; }

// Copies the text, so the view need not outlive the call.
Json json_text_value(std::string_view text) { return Json::string(std::string(text)); }

}  // namespace nuvo
