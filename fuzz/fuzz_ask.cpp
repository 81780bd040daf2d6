// A question through the question reader with the time-series model. A Panic
// escaping is a finding.
#include <cstdint>
#include <string_view>

#include "ask/pipeline.h"
#include "json.h"
#include "lib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view question(reinterpret_cast<const char*>(data), size);
  static_cast<void>(nuvo::json_text(nuvo::ask(time_series::model(), question)));
  return 0;
}
