/*
 * Settles which deterministic terms a body uses, and separately reads the raw inputs so that a
 * trend's memory can be charged.
 */
#include "procedures/correlation_tests/regression_choice.h"

#include "procedures/body_support.h"
#include "py/compare.h"
#include "py/convert.h"

namespace time_series {

using namespace nuvo;

PyResult regression_choice(const PyValue& regression, const std::vector<std::string>& allowed,
                           std::string refusal) {
  // The default passes through the same membership test, so it is accepted only where `allowed`
  // holds "c".
  const PyValue chosen = truthy(regression) ? regression : make_str("c");
  std::vector<PyValue> names;
  for (const std::string& name : allowed) names.push_back(make_str(name));
  NUVO_TRY(known, py_contains(make_tuple(std::move(names)), chosen));
  if (!known) return refuse(std::move(refusal));
  return chosen;
}

bool asks_for_trend(const NativeInputs& inputs) {
  const auto regression = inputs.find("regression");
  // The kind is tested before the text is read; absent or non-text input counts as no trend.
  return regression != inputs.end() && regression->second.kind() == NativeKind::Text &&
         regression->second.as_text() == "ct";
}

}  // namespace time_series
