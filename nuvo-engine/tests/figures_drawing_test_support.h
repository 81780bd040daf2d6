#pragma once
// Helpers of the tests of the figure drawing code.
#include <string>

namespace figures_test {

// The number of occurrences of needle in text (overlapping ones count).
inline std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace figures_test
