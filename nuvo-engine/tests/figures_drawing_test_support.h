#pragma once
// Helpers of the tests of the figure code.
#include <string>
#include <string_view>
#include <utility>

#include "figures/budget.h"
#include "json.h"

namespace figures_test {

// The number of occurrences of needle in text (overlapping ones count).
inline std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// An output of an answer as the figure code reads it; value is JSON text.
inline nuvo::OutputEntry output(std::string name, std::string_view value, std::string unit = "",
                                std::string meaning = "") {
  return {std::move(name), std::move(unit), std::move(meaning), *nuvo::parse_json(value)};
}

}  // namespace figures_test
