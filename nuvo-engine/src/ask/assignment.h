#pragma once
// Which stated value goes to which input: a greedy, cautious assignment over a
// score matrix (one row per stated value, one column per input). The highest
// remaining score wins, unless its value fits another input almost as well or
// its input fits another value almost as well; such rows and columns are set
// aside and stay open, so that the reader reports them instead of guessing.
#include <cstddef>
#include <utility>
#include <vector>

namespace nuvo {

using ScoreRow = std::vector<float>;
// Rows of equal length; the column count is the length of the first row.
using ScoreMatrix = std::vector<ScoreRow>;

struct Assignment {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (row, column), in assignment order
  std::vector<std::size_t> open_rows;                       // ascending, set-aside rows included
  std::vector<std::size_t> open_columns;                    // ascending, set-aside columns included
};

// Assigns rows to columns. A cell wins a pass when it holds the highest
// positive score (first in row-major order among equals); it is refused when
// `ratio` times the best other score of its row, or else of its column, is
// greater than its own score (all other cells count as rivals, assigned or
// not). NaN scores never win and never rival. All arithmetic is in floats.
Assignment assign_values(const ScoreMatrix& scores, float ratio);

}  // namespace nuvo
