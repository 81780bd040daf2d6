// nuvo-solve: reads requests, one JSON object a line on standard input, in
// the form {"key": ..., "inputs": {symbol: value}, "target": ...}, solves each
// with the time-series model (or the pack given with --pack FILE) and prints
// its answer JSON on one line. A line that is not a request, or whose solve
// stops on a defect, prints one line {"error": "..."} instead, and the next
// line is read. Blank lines are skipped; a byte-order mark before a line is
// read as nothing, as nuvo-ask reads it before a question. A pack that does
// not load ends the program with status 2.
#include <string>

#include "allocator.h"
#include "engine/solve.h"
#include "json.h"
#include "line_program.h"
#include "model_option.h"

namespace {

// The answer JSON text of one request line, or why there is none. The line
// is freed once read: the request holds all it needs.
tools::LineAnswer answer_line(const nuvo::Model& model, std::string line) {
  const std::expected<nuvo::Request, std::string> request = tools::request_of_line(line);
  std::string().swap(line);
  if (!request) return std::unexpected(request.error());
  std::optional<std::string_view> target;
  if (request->target) target = *request->target;
  return nuvo::json_text(nuvo::answer_json(nuvo::solve_capability(model, request->key, request->inputs, target)));
}

}  // namespace

int main(int argc, char** argv) {
  nuvo::keep_freed_memory();
  const nuvo::Model* model = tools::chosen_model("nuvo-solve", argc, argv);
  if (model == nullptr) return tools::kBadStart;
  return tools::answer_lines(true, [&](std::string line) { return answer_line(*model, std::move(line)); });
}
