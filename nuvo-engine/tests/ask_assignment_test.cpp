/*
 * Exercises a greedy matching of rows to columns in a score matrix. Each pass looks at the best
 * remaining cell and assigns it only if it reaches the ratio times its strongest rival in the same
 * row and column; otherwise that row or column is set aside. Rows that are assigned or set aside
 * still count as rivals in later passes.
 */
#include "ask/assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
using Positions = std::vector<std::size_t>;

struct AssignCase {
  std::string name;
  ScoreMatrix scores;
  // With 1.5, a best score of 3.0 tolerates a rival of 2.0 (1.5 x 2.0 = 3.0) but not 2.5, which
  // would need 3.75.
  float ratio;
  Pairs pairs;
  // Lists what ended without a partner, whether set aside or never reached.
  Positions open_rows;
  Positions open_columns;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(AskAssignment, DecidesEachPassByBestCellAndRivals) {
  const std::vector<AssignCase> cases = {
      {"empty matrix", {}, 1.5f, {}, {}, {}},
      {"rows without columns", {{}, {}}, 1.5f, {}, {0, 1}, {}},
      {"all zero", {{0.0f, 0.0f}, {0.0f, 0.0f}}, 1.5f, {}, {0, 1}, {0, 1}},
      {"equality passes", {{3.0f, 2.0f}}, 1.5f, {{0, 0}}, {}, {1}},
      {"row rival sets the row aside", {{3.0f, 2.5f}}, 1.5f, {}, {0}, {0, 1}},
      {"column rival sets the column aside", {{2.0f}, {1.5f}}, 1.5f, {}, {0, 1}, {0}},
      {"second row finds no open column", {{2.0f}, {1.0f}}, 1.5f, {{0, 0}}, {1}, {}},
      {"two clean passes", {{5.0f, 1.0f}, {1.0f, 5.0f}}, 1.25f, {{0, 0}, {1, 1}}, {}, {}},
      // Row 0 takes column 0; its 4.0 still rivals row 1's 4.5 in column 1.
      {"assigned row still rivals", {{5.0f, 4.0f}, {1.0f, 4.5f}}, 1.25f, {{0, 0}}, {1}, {1}},
      {"equal scores: lower row wins", {{2.0f, 0.0f}, {2.0f, 0.0f}}, 0.5f, {{0, 0}}, {1}, {1}},
      {"equal scores: lower column wins", {{2.0f, 2.0f}}, 0.5f, {{0, 0}}, {}, {1}},
      {"negative scores never win nor rival", {{-1.0f, 2.0f}, {-5.0f, -1.0f}}, 1.5f, {{0, 1}}, {1}, {0}},
      {"NaN never wins nor rivals", {{kNaN, 1.0f}, {kNaN, kNaN}}, 1.5f, {{0, 1}}, {1}, {0}},
  };
  for (const AssignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Assignment got = assign_values(c.scores, c.ratio);
    EXPECT_EQ(got.pairs, c.pairs);
    EXPECT_EQ(got.open_rows, c.open_rows);
    EXPECT_EQ(got.open_columns, c.open_columns);
  }
}

TEST(AskAssignment, SetAsideRowStillRivalsLaterColumns) {
  // Row 0 fits both columns alike and is set aside; row 1 then wants column 1,
  // where row 0's 3.0 still rivals its 4.0 (1.5 x 3.0 > 4.0): column 1 goes
  // aside too and nothing is assigned.
  const Assignment got = assign_values({{3.0f, 3.0f}, {0.0f, 4.0f}}, 1.5f);
  EXPECT_TRUE(got.pairs.empty());
  EXPECT_EQ(got.open_rows, (Positions{0, 1}));
  EXPECT_EQ(got.open_columns, (Positions{0, 1}));
}

TEST(AskAssignment, LeavesTheMatrixUnchanged) {
  // Keep NaN out of this matrix: NaN differs from itself, so the comparison below would fail even
  // with nothing changed.
  const ScoreMatrix scores = {{1.0f, 0.5f}, {0.25f, 2.0f}};
  const ScoreMatrix copy = scores;
  (void)assign_values(scores, 1.25f);
  EXPECT_EQ(scores, copy);
}

}  // namespace
}  // namespace nuvo
