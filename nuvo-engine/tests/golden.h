#pragma once
// Reading the golden files that outside oracles (CPython) made for the tests.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo::testing {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file under the tests' data folder.
inline std::string read_test_data(const std::string& relative_path) {
  return read_file(std::string(TEST_DATA_DIR) + "/" + relative_path);
}

// The non-empty lines of a text, as views into it.
inline std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The fields of a line between separators (empty fields kept).
inline std::vector<std::string_view> split_fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

}  // namespace nuvo::testing
