/*
 * Turns a filled-in form into the engine's request. engine_request takes the rows in form order,
 * and sent_input decides for each whether it goes and with which unit.
 */
#include "compute/request.h"

#include "text.h"

namespace qorven {

std::optional<SentInput> sent_input(const CapabilityForm& form, const FormRow& row) {
  if (form.target && row.name == *form.target) return std::nullopt;  // the asked quantity is never sent
  const std::string_view text = nuvo::trim_white_space(row.text);
  if (text.empty()) return std::nullopt;
  SentInput sent{text, {}};
  // With a hint of "1", or none, row.unit is ignored.
  if (!row.unit_hint.empty() && row.unit_hint != "1") sent.unit = nuvo::trim_white_space(row.unit);
  return sent;
}

nuvo::Request engine_request(const CapabilityForm& form) {
  nuvo::Request request{form.key, {}, form.target};
  for (const FormRow& row : form.rows) {
    const std::optional<SentInput> sent = sent_input(form, row);
    if (!sent) continue;
    std::string value;
    value.reserve(sent->text.size() + (sent->unit.empty() ? 0 : 1 + sent->unit.size()));
    value += sent->text;
    // Joined with one space, "12.5" and "kPa" go out as "12.5 kPa".
    if (!sent->unit.empty()) (value += ' ') += sent->unit;
    request.inputs.push_back(nuvo::NamedInput{row.name, nuvo::InputValue::text(std::move(value))});
  }
  return request;
}

}  // namespace qorven
