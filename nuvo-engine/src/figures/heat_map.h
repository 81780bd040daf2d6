#pragma once
// Heat maps: one square cell per entry of a table of numbers, its fill
// strength the size of the value relative to the largest, its colour the
// sign; and reading a JSON value as such a table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace nuvo {

// Rows of numbers, top row first.
using NumberMatrix = std::vector<std::vector<double>>;

// The rows of a JSON array of 1 to 40 rows, each an array of the same 1 to
// 40 finite numbers; nothing for any other value.
std::optional<NumberMatrix> json_number_matrix(const Json& value);

// The SVG body: the note line, the cells, the row labels and the column
// labels. The layout takes its column count from the first row; a row of
// another length draws the entries it has, and a non-finite entry is an empty
// outlined cell. A label list shorter than the matrix labels its first rows
// or columns.
std::string draw_heat_map(const NumberMatrix& rows, const std::vector<std::string>& row_labels,
                          const std::vector<std::string>& column_labels, std::string_view note);

}  // namespace nuvo
