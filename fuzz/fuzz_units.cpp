// Unit texts through the unit reader.
#include <cstdint>
#include <string_view>

#include "units/units.h"
#include "within_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::within_budget(data, size, [&] {
    // The result is dropped: only a crash or an exception other than the budget's refusal counts
    // as a finding.
    static_cast<void>(nuvo::parse_unit_text(std::string_view(reinterpret_cast<const char*>(data), size)));
  });
  return 0;
}
