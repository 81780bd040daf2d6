#pragma once
// Boolean data written as text: a list of assignments ("a = 1, b = false")
// or a boolean formula ("(a and not b) -> c"). The readers only recognise
// such texts and locate their values and variables; the capability that
// receives the text evaluates it. Offsets are bytes and fall on character
// boundaries.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

struct Assignment {
  std::string name;
  std::size_t value_start = 0;
  std::size_t value_end = 0;  // exclusive
  bool operator==(const Assignment&) const = default;
};

struct VariableUse {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  std::string name;
  bool operator==(const VariableUse&) const = default;
};

struct FormulaScan {
  std::vector<std::string> variables;  // distinct, ascending by bytes
  std::vector<VariableUse> uses;       // in text order
};

// 1 to 6 assignments of distinct names to true, false, t, f, 1 or 0 (any
// case), separated by blanks, commas or semicolons; nothing otherwise.
std::optional<std::vector<Assignment>> read_assignments(std::string_view text);

// A text of variables, truth constants, parentheses and at least one
// boolean operator, with 1 to 6 distinct variables; nothing otherwise.
std::optional<FormulaScan> scan_formula(std::string_view text);

}  // namespace nuvo
