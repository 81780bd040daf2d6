// A question through the question reader with the time-series model. A Panic
// escaping is a finding, and so is an INTERNAL_ERROR answer: every question
// gets a reading, a solution or a sentence.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ask/index.h"
#include "ask/pipeline.h"
#include "engine/answer.h"
#include "json.h"
#include "lib.h"
#include "within_budget.h"

// The model's question index is built once a process and kept, as the
// question program's first request builds it; built inside an input's small
// budget it would be refused, and built again, on every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static_cast<void>(nuvo::ask_index(time_series::model()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view question(reinterpret_cast<const char*>(data), size);
  const nuvo::Model& model = time_series::model();
  fuzz::within_budget(data, size, [&] {
    const nuvo::Json answer = nuvo::ask(model, question);
    const nuvo::Json* outcome = answer.find("outcome");
    if (outcome != nullptr && outcome->is_string() && outcome->as_string() == nuvo::kInternalError) {
      std::fprintf(stderr, "INTERNAL_ERROR answer: %s\n", nuvo::json_text(answer).c_str());
      std::abort();
    }
  });
  return 0;
}
