#include "compute/request.h"

#include "text.h"

namespace qorven {
namespace {

struct SentValue {
  std::string name;
  std::string value;  // the text, and " unit" when a unit was sent
};

std::vector<SentValue> sent_values(const CapabilityForm& form) {
  std::vector<SentValue> sent_rows;
  for (const FormRow& row : form.rows) {
    std::optional<SentInput> sent = sent_input(form, row);
    if (!sent) continue;
    std::string value = std::move(sent->text);
    if (!sent->unit.empty()) value += ' ' + sent->unit;
    sent_rows.push_back(SentValue{row.name, std::move(value)});
  }
  return sent_rows;
}

}  // namespace

std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row) {
  if (form.target && row.name == *form.target) return std::nullopt;  // the asked quantity is never sent
  const std::string_view text = nuvo::trim_white_space(row.text);
  if (text.empty()) return std::nullopt;
  SentInput sent{std::string(text), {}};
  if (!row.unit_hint.empty() && row.unit_hint != "1") sent.unit = std::string(nuvo::trim_white_space(row.unit));
  return sent;
}

nuvo::Request engine_request(const CapabilityForm& form) {
  nuvo::Request request{form.key, {}, form.target};
  for (SentValue& sent : sent_values(form))
    request.inputs.push_back(nuvo::NamedInput{std::move(sent.name), nuvo::InputValue::text(std::move(sent.value))});
  return request;
}

nuvo::Json request_object(const CapabilityForm& form) {
  nuvo::Json inputs = nuvo::Json::object();
  for (SentValue& sent : sent_values(form)) inputs.add(sent.name, nuvo::Json::string(std::move(sent.value)));
  nuvo::Json request = nuvo::Json::object();
  request.add("key", nuvo::Json::string(form.key));
  request.add("inputs", std::move(inputs));
  request.add("target", form.target ? nuvo::Json::string(*form.target) : nuvo::Json::null());
  return request;
}

std::string request_text(const CapabilityForm& form) { return nuvo::json_text(request_object(form)); }

}  // namespace qorven
