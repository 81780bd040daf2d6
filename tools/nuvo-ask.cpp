// nuvo-ask: reads questions, one a line on standard input, reads each with the
// question reader over the time-series model (or the pack given with
// --pack FILE) and prints its answer JSON on one line. A question whose
// reading stops on a defect prints one line {"error": "..."} instead, and the
// next line is read. A pack that does not load ends the program with status 2.
#include <string_view>

#include "allocator.h"
#include "ask/pipeline.h"
#include "json.h"
#include "line_program.h"
#include "model_option.h"

int main(int argc, char** argv) {
  nuvo::keep_freed_memory();
  const nuvo::Model* model = tools::chosen_model("nuvo-ask", argc, argv);
  if (model == nullptr) return tools::kBadStart;
  return tools::answer_lines(false, [&](std::string_view question) -> tools::LineAnswer {
    return nuvo::json_text(nuvo::ask(*model, question));
  });
}
