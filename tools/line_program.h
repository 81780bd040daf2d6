#pragma once
// The loop the developer programs share: one line of standard input in, one
// line of JSON out.
#include <charconv>
#include <cstdio>
#include <expected>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/list_budget.h"
#include "engine/solve.h"
#include "json.h"
#include "panic.h"
#include "text.h"

namespace tools {

// The JSON text to print for a line, or why there is none.
using LineAnswer = std::expected<std::string, std::string>;

inline void print_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

inline void print_line_error(std::size_t line_number, const std::string& what) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, line_number).ptr;
  nuvo::Json error = nuvo::Json::object();
  error.add("error", nuvo::Json::string("line " + std::string(digits, end) + ": " + what));
  print_line(nuvo::json_text(error));
}

// The request a line holds in the form {"key", "inputs", "target"}, or why it
// holds none. Lists past the request's budget are read without being held,
// for the solve to refuse.
inline std::expected<nuvo::Request, std::string> request_of_line(std::string_view text) {
  // A request is read by this thread alone: its long lists of numbers may stay packed.
  std::expected<nuvo::Json, nuvo::JsonError> json =
      nuvo::parse_json(text, nuvo::JsonNumbers::Packed, nuvo::kMaxRequestListValues);
  if (!json) return std::unexpected(json.error().text());
  return nuvo::read_request(std::move(*json));
}

// Prints what `answer` makes of each line of standard input; a reason in
// place of an answer, or a defect, prints {"error": "line N: ..."} and the
// next line is read. With `skip_blank`, a blank line prints nothing. The line
// is handed over, so that a program may free a long one once it is read.
inline int answer_lines(bool skip_blank, const std::function<LineAnswer(std::string)>& answer) {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::size_t line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    if (skip_blank && nuvo::trim_white_space(line).empty()) continue;
    try {
      LineAnswer printed = answer(std::move(line));
      if (printed) {
        print_line(std::move(*printed));
      } else {
        print_line_error(line_number, printed.error());
      }
    } catch (const nuvo::Panic& defect) {
      print_line_error(line_number, std::string("panic: ") + defect.what());
    }
  }
  return 0;
}

}  // namespace tools
