// A whole request, as JSON text, through the solving front with the
// time-series model. A Panic escaping is a finding, and so is an
// INTERNAL_ERROR answer: every input gets a solution or a sentence.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/answer.h"
#include "engine/solve.h"
#include "json.h"
#include "lib.h"
#include "within_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nuvo::Model& model = time_series::model();
  fuzz::within_budget(data, size, [&] {
    const auto json = nuvo::parse_json(text);
    if (!json) return;
    const auto request = nuvo::read_request(*json);
    if (!request) return;
    std::optional<std::string_view> target;
    if (request->target) target = *request->target;
    const nuvo::SolveResult answer = nuvo::solve_capability(model, request->key, request->inputs, target);
    const std::string answer_text = nuvo::json_text(nuvo::answer_json(answer));
    if (answer.outcome == nuvo::kInternalError) {
      std::fprintf(stderr, "INTERNAL_ERROR answer: %s\n", answer_text.c_str());
      std::abort();
    }
  });
  return 0;
}
