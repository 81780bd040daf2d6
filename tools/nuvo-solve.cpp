// nuvo-solve: reads requests, one JSON object a line on standard input, in
// the form {"key": ..., "inputs": {symbol: value}, "target": ...}, solves each
// with the time-series model (or the pack given with --pack FILE) and prints
// its answer JSON on one line. A line that is not a request, or whose solve
// stops on a defect, prints one line {"error": "..."} instead, and the next
// line is read. Blank lines are skipped. A pack that does not load ends the
// program with status 2.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "allocator.h"
#include "engine/solve.h"
#include "json.h"
#include "model_option.h"
#include "panic.h"
#include "text.h"

namespace {

void print_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void print_error(std::size_t line_number, const std::string& what) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, line_number).ptr;
  nuvo::Json error = nuvo::Json::object();
  error.add("error", nuvo::Json::string("line " + std::string(digits, end) + ": " + what));
  print_line(nuvo::json_text(error));
}

// The answer JSON text of one request line, or why there is none.
std::expected<std::string, std::string> answer_line(const nuvo::Model& model, std::string_view text) {
  const std::expected<nuvo::Json, nuvo::JsonError> json = nuvo::parse_json(text);
  if (!json) return std::unexpected(json.error().text());
  const std::expected<nuvo::Request, std::string> request = nuvo::read_request(*json);
  if (!request) return std::unexpected(request.error());
  std::optional<std::string_view> target;
  if (request->target) target = *request->target;
  const nuvo::SolveResult answer =
      nuvo::solve_capability(model, request->key, request->inputs, target);
  return nuvo::json_text(nuvo::answer_json(answer));
}

}  // namespace

int main(int argc, char** argv) {
  nuvo::keep_freed_memory();
  const nuvo::Model* model = tools::chosen_model("nuvo-solve", argc, argv);
  if (model == nullptr) return tools::kBadStart;
  std::ios::sync_with_stdio(false);
  std::string line;
  std::size_t line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    if (nuvo::trim_white_space(line).empty()) continue;
    try {
      std::expected<std::string, std::string> answer = answer_line(*model, line);
      if (answer) {
        print_line(std::move(*answer));
      } else {
        print_error(line_number, answer.error());
      }
    } catch (const nuvo::Panic& defect) {
      print_error(line_number, std::string("panic: ") + defect.what());
    }
  }
  return 0;
}
