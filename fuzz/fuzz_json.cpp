// The JSON reader on any bytes; a document it accepts must come back
// unchanged from its own compact and Python-style texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json.h"
#include "within_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::within_budget(data, size, [&] {
    const auto document = nuvo::parse_json(text);
    if (!document) return;
    for (const nuvo::JsonStyle style : {nuvo::JsonStyle::Compact, nuvo::JsonStyle::Python}) {
      const auto again = nuvo::parse_json(nuvo::json_text(*document, style));
      if (!again || !(*again == *document)) std::abort();
    }
  });
  return 0;
}
