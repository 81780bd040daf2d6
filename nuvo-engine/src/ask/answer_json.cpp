#include "ask/answer_json.h"

#include <algorithm>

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

Json input_to_json(const InputValue& value) {
  switch (value.kind()) {
    case InputKind::Text: return Json::string(value.as_text());
    case InputKind::Int: return Json::integer(value.as_int());
    case InputKind::Float: return Json::real(value.as_float());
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
  if (a.members().size() != b.members().size()) return false;
  return std::ranges::all_of(a.members(), [&b](const JsonMember& member) {
    const Json* other = b.find(member.key);
    return other != nullptr && json_equal(member.value, *other);
  });
}

std::vector<NamedInput> clone_named_inputs(const std::vector<NamedInput>& inputs) { return inputs; }

Json json_text_value(std::string_view text) { return Json::string(std::string(text)); }

}  // namespace nuvo
