#pragma once
// Drawing the values of a function of a few truth values: a truth table for
// up to four variables (one row per combination, the first variable the most
// significant bit), a Karnaugh map of one column for five or six.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

// One value of a column; a cell without a value is drawn as missing.
struct TruthCell {
  bool has_value = false;
  double value = 0;
};

// A column heading and one cell per row, in row order.
struct TruthColumn {
  std::string name;
  std::vector<TruthCell> cells;
};

// The most variables either drawing takes; more is a defect of the caller.
inline constexpr std::size_t kMostTruthVariables = 6;

// The variables' bits on the left, one column of colour-coded cells per value
// column on the right, and a ring around the row `ring`.
std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns,
                             std::optional<std::size_t> ring, std::string_view note);

// The cells as a Karnaugh map: the first half of the variables (rounded
// down) choose the row, the others the column, both in Gray-code order so
// that neighbouring cells differ in one variable; a ring around cell `ring`.
std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<TruthCell>& cells,
                              std::optional<std::size_t> ring, std::string_view note);

// The low n bits of value as "0" and "1", most significant first.
std::string bit_string(std::uint64_t value, std::size_t n);

}  // namespace nuvo
