#include "compute/request.h"

#include "json.h"
#include "text.h"

namespace qorven {

std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row) {
  if (form.target && row.name == *form.target) return std::nullopt;  // the asked quantity is never sent
  const std::string_view text = nuvo::trim_white_space(row.text);
  if (text.empty()) return std::nullopt;
  SentInput sent{std::string(text), {}};
  if (!row.unit_hint.empty() && row.unit_hint != "1") sent.unit = std::string(nuvo::trim_white_space(row.unit));
  return sent;
}

std::string request_text(const CapabilityForm& form) {
  nuvo::Json inputs = nuvo::Json::object();
  for (const FormRow& row : form.rows) {
    std::optional<SentInput> sent = sent_input(form, row);
    if (!sent) continue;
    std::string value = std::move(sent->text);
    if (!sent->unit.empty()) value += ' ' + sent->unit;
    inputs.add(row.name, nuvo::Json::string(std::move(value)));
  }
  nuvo::Json request = nuvo::Json::object();
  request.add("key", nuvo::Json::string(form.key));
  request.add("inputs", std::move(inputs));
  request.add("target", form.target ? nuvo::Json::string(*form.target) : nuvo::Json::null());
  return nuvo::json_text(request);
}

}  // namespace qorven
