#pragma once
// The loop the developer programs share: one line of standard input in, one
// line of JSON out.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <expected>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/list_budget.h"
#include "engine/solve.h"
#include "heap_budget.h"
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

// The refusal of a line whose reading or answer the system had no memory
// for, below the heap budget (under a memory limit of the process, say).
inline std::string out_of_memory_line_refusal() {
  return "the request on this line needs more memory than the system gives this program; give fewer or shorter "
         "values";
}

inline void print_line_error(std::size_t line_number, const std::string& what) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, line_number).ptr;
  nuvo::Json error = nuvo::Json::object();
  error.add("error", nuvo::Json::string("line " + std::string(digits, end) + ": " + what));
  print_line(nuvo::json_text(error));
}

// The JSON a request line holds, or why it holds none. Lists past the
// request's budget are read without being held, for the solve to refuse. A
// byte-order mark before it stands for nothing, as before a question.
inline std::expected<nuvo::Json, std::string> json_of_line(std::string_view text) {
  // A request is read by this thread alone: its long lists of numbers may stay packed.
  std::expected<nuvo::Json, nuvo::JsonError> json =
      nuvo::parse_json(nuvo::without_byte_order_mark(text), nuvo::JsonNumbers::Packed, nuvo::kMaxRequestListValues);
  if (!json) return std::unexpected(json.error().text());
  return std::move(*json);
}

// The request a line holds in the form {"key", "inputs", "target"}, or why it
// holds none.
inline std::expected<nuvo::Request, std::string> request_of_line(std::string_view text) {
  std::expected<nuvo::Json, std::string> json = json_of_line(text);
  if (!json) return std::unexpected(std::move(json).error());
  return nuvo::read_request(std::move(*json));
}

// The lines of a stream, none held past nuvo::kMaxRequestLineBytes: the rest
// of such a line is only counted, so a line too long for the budget is never
// held whole. A long line is read into blocks of kLineBlockBytes, each made
// at its size, and joined once it ends: grown by doubling, it would hold room
// it never writes, which the heap budget counts. (Joining holds the line
// twice for a moment, as parsing it does after.)
class LineReader {
 public:
  struct Line {
    std::string text;            // empty when the line was too long to hold
    std::size_t bytes = 0;       // without the line feed
    bool over_budget = false;    // holding it passed the heap budget: it was only counted
    bool out_of_memory = false;  // the system had no memory to hold it: it was only counted
    bool held() const { return bytes <= nuvo::kMaxRequestLineBytes && !over_budget && !out_of_memory; }
  };

  explicit LineReader(std::FILE* in) : in_(in) {}

  // The next line, the last one with or without its line feed; nothing at
  // the end of the input.
  std::optional<Line> next() {
    Line line;
    bool started = false;
    while (true) {
      if (pos_ == end_) {
        pos_ = 0;
        end_ = std::fread(chunk_.data(), 1, chunk_.size(), in_);
        if (end_ == 0) return started ? std::optional<Line>(ended(std::move(line))) : std::nullopt;
      }
      started = true;
      const char* run = chunk_.data() + pos_;
      const auto* feed = static_cast<const char*>(std::memchr(run, '\n', end_ - pos_));
      const std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - run) : end_ - pos_;
      line.bytes += length;
      if (line.held()) {
        hold(line, run, length);
      } else {
        drop(line);
      }
      pos_ += length;
      if (feed != nullptr) {
        ++pos_;
        return ended(std::move(line));
      }
    }
  }

 private:
  static constexpr std::size_t kLineBlockBytes = std::size_t{1} << 20;

  // The line as it is held while its request is answered, in one block of
  // its own length.
  Line ended(Line line) {
    if (blocks_.empty()) {
      line.text.shrink_to_fit();
      return line;
    }
    counted(line, [&] {
      std::string whole;
      whole.reserve(line.bytes);
      whole += line.text;
      std::string().swap(line.text);
      for (std::string& block : blocks_) {
        whole += block;
        std::string().swap(block);
      }
      blocks_.clear();
      line.text = std::move(whole);
    });
    return line;
  }

  // The first block grows with the line; past it, each block is made whole.
  void hold(Line& line, const char* run, std::size_t length) {
    counted(line, [&] {
      while (length > 0) {
        std::string& block = blocks_.empty() ? line.text : blocks_.back();
        if (block.size() == kLineBlockBytes) {
          blocks_.emplace_back().reserve(kLineBlockBytes);
          continue;
        }
        const std::size_t taken = std::min(length, kLineBlockBytes - block.size());
        block.append(run, taken);
        run += taken;
        length -= taken;
      }
    });
  }

  // Runs `step` on the held line; when the budget or the system refuses it
  // memory, the line is dropped and only counted.
  template <class Step>
  void counted(Line& line, Step step) {
    try {
      step();
    } catch (const nuvo::HeapBudgetExceeded&) {
      drop(line);
      line.over_budget = true;
    } catch (const std::bad_alloc&) {
      drop(line);
      line.out_of_memory = true;
    }
  }

  void drop(Line& line) {
    std::string().swap(line.text);
    blocks_.clear();
    blocks_.shrink_to_fit();
  }

  std::FILE* in_;
  std::vector<std::string> blocks_;  // the held line past its first block
  std::array<char, std::size_t{1} << 16> chunk_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Prints what `answer` makes of each line of standard input; a reason in
// place of an answer, or a defect, prints {"error": "line N: ..."} and the
// next line is read. With `skip_blank`, a blank line prints nothing. A line
// too long to hold is refused by its length, and one whose reading or answer
// passes the heap budget, or finds the system out of memory, by that. The line is handed over, so that a program
// may free a long one once it is read.
inline int answer_lines(bool skip_blank, const std::function<LineAnswer(std::string)>& answer) {
  LineReader lines(stdin);
  for (std::size_t line_number = 1;; ++line_number) {
    // All a line holds, from its reading to its printed answer, is one request's.
    const nuvo::HeapBudgetScope budget;
    std::optional<LineReader::Line> line = lines.next();
    if (!line) return 0;
    if (line->over_budget) {
      print_line_error(line_number, nuvo::over_budget_line_refusal());
      continue;
    }
    if (line->out_of_memory) {
      print_line_error(line_number, out_of_memory_line_refusal());
      continue;
    }
    if (!line->held()) {
      print_line_error(line_number, nuvo::overlong_line_refusal(line->bytes));
      continue;
    }
    if (skip_blank && nuvo::trim_white_space(nuvo::without_byte_order_mark(line->text)).empty()) continue;
    try {
      LineAnswer printed = answer(std::move(line->text));
      if (printed) {
        print_line(std::move(*printed));
      } else {
        print_line_error(line_number, printed.error());
      }
    } catch (const nuvo::HeapBudgetExceeded&) {
      print_line_error(line_number, nuvo::over_budget_line_refusal());
    } catch (const std::bad_alloc&) {
      print_line_error(line_number, out_of_memory_line_refusal());
    } catch (const nuvo::Panic& defect) {
      print_line_error(line_number, std::string("panic: ") + defect.what());
    }
  }
}

}  // namespace tools
