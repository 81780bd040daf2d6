// nuvo-ask: reads questions, one a line on standard input, reads each with the
// question reader over the time-series model (or the pack given with
// --pack FILE) and prints its answer JSON on one line. A question whose
// reading stops on a defect prints one line {"error": "..."} instead, and the
// next line is read. A pack that does not load ends the program with status 2.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "allocator.h"
#include "ask/pipeline.h"
#include "json.h"
#include "model_option.h"
#include "panic.h"

namespace {

void print_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  nuvo::keep_freed_memory();
  const nuvo::Model* model = tools::chosen_model("nuvo-ask", argc, argv);
  if (model == nullptr) return tools::kBadStart;
  std::ios::sync_with_stdio(false);
  std::string line;
  std::size_t line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    try {
      print_line(nuvo::json_text(nuvo::ask(*model, line)));
    } catch (const nuvo::Panic& defect) {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, line_number).ptr;
      nuvo::Json error = nuvo::Json::object();
      error.add("error", nuvo::Json::string("line " + std::string(digits, end) + ": panic: " + defect.what()));
      print_line(nuvo::json_text(error));
    }
  }
  return 0;
}
