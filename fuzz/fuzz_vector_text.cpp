// List texts coerced as the vector inputs of the time-series procedures. The
// first byte picks the input (the procedures' vector inputs in pack order),
// the rest is the text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coerce.h"
#include "engine/input_value.h"
#include "lib.h"
#include "within_budget.h"

namespace {

std::vector<const nuvo::InputSpec*> vector_inputs() {
  std::vector<const nuvo::InputSpec*> specs;
  for (const nuvo::Procedure& procedure : time_series::model().procedures) {
    for (const nuvo::InputSpec& spec : procedure.inputs) {
      if (spec.type == "vector") specs.push_back(&spec);
    }
  }
  return specs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<const nuvo::InputSpec*> specs = vector_inputs();
  if (size == 0) return 0;
  const nuvo::InputSpec& spec = *specs[data[0] % specs.size()];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::within_budget(data, size,
                      [&] { static_cast<void>(nuvo::coerce_input(spec, nuvo::InputValue::text(text))); });
  return 0;
}
