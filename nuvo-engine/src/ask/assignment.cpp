/*
 * Pairs rows with columns one pass at a time. Each pass takes the highest positive cell whose row
 * and column are both available, then either closes both as a pair or sets one of them aside
 * because a rival is too near. Passes end when no such cell is left.
 */
#include "ask/assignment.h"

#include "panic.h"

namespace nuvo {
namespace {

// The largest score of a row other than the given column, at least 0.
float row_rival(const ScoreRow& row, std::size_t column) {
  float rival = 0.0f;
  for (std::size_t c = 0; c < row.size(); ++c)
    if (c != column && row[c] > rival) rival = row[c];
  return rival;
}

// The largest score of a column other than the given row, at least 0.
float column_rival(const ScoreMatrix& scores, std::size_t column, std::size_t row) {
  float rival = 0.0f;
  for (std::size_t r = 0; r < scores.size(); ++r)
    if (r != row && scores[r][column] > rival) rival = scores[r][column];
  return rival;
}

// A line set aside is still open, so it is reported as unassigned, but no later pass chooses it.
struct Line {
  bool open = true;
  bool aside = false;
  bool available() const { return open && !aside; }
};

std::vector<std::size_t> open_positions(const std::vector<Line>& lines) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].open) out.push_back(i);
  return out;
}

}  // namespace

Assignment assign_values(const ScoreMatrix& scores, float ratio) {
  const std::size_t columns = scores.empty() ? 0 : scores.front().size();
  for (const ScoreRow& row : scores)
    if (row.size() != columns) panic("score matrix rows have equal length");
  std::vector<Line> rows(scores.size());
  std::vector<Line> cols(columns);
  Assignment result;
  // Each pass that finds a cell makes at least one row or column unavailable, so rows plus columns
  // passes are enough: at most 5 for a 2 by 3 matrix.
  const std::size_t passes = columns == 0 ? 0 : rows.size() + columns;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    bool found = false;
    std::size_t best_row = 0;
    std::size_t best_col = 0;
    float best = 0.0f;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r].available()) continue;
      for (std::size_t c = 0; c < columns; ++c) {
        if (cols[c].available() && scores[r][c] > best) {  // NaN and scores <= 0 never pass
          best = scores[r][c];
          best_row = r;
          best_col = c;
          found = true;
        }
      }
    }
    if (!found) break;
    // With ratio 1.25 a row of 0.8 and 0.7 is set aside, since 0.875 exceeds 0.8, while 0.8 and
    // 0.6 give 0.75 and pass on to the column test.
    if (ratio * row_rival(scores[best_row], best_col) > best) {
      rows[best_row].aside = true;
    } else if (ratio * column_rival(scores, best_col, best_row) > best) {
      cols[best_col].aside = true;
    } else {
      result.pairs.emplace_back(best_row, best_col);
      rows[best_row].open = false;
      cols[best_col].open = false;
    }
  }
  result.open_rows = open_positions(rows);
  result.open_columns = open_positions(cols);
  return result;
}

}  // namespace nuvo
