/*
 * Pins down the texts and small layout decisions of the answer view by calling its helpers
 * directly, with no window opened. Long content is shortened in two separate ways: a single value
 * is cut after a number of characters, while lists inside an explanation keep their head, tail and
 * count. Copying a value goes round the first of these, so the shown text and the copied text may
 * differ. The remaining tests cover titles, timing, figure columns and the note for an answer
 * without figures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/answer_view.h"

namespace qorven {
namespace {

// Codes match exactly, case included: "solved" and the empty text land on the same "Not computed"
// title as an internal error.
TEST(AnswerView, TitlePerOutcome) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SOLVED", "Answer"},
      {"NO_SOLUTION", "No admissible answer"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"AMBIGUOUS", "More than one reading"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"MISSING_INPUT", "A value is missing"},
      {"NEEDS_INPUT", "Not computed"},
      {"INTERNAL_ERROR", "Not computed"},
      {"solved", "Not computed"},
      {"", "Not computed"},
  };
  for (const auto& [outcome, title] : cases) EXPECT_EQ(outcome_title(outcome), title) << outcome;
}

// Two decimals below 1 ms, one below 100 and none from there on. The band is chosen before
// rounding, so 0.996 gives "1.00" rather than "1.0", and 99.96 gives "100.0" rather than "100".
TEST(AnswerView, TimingLineDecimalsByMagnitude) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.5, "0.50"}, {0.0, "0.00"}, {0.994, "0.99"}, {0.996, "1.00"}, {1.0, "1.0"},   {12.34, "12.3"},
      {99.94, "99.9"}, {99.96, "100.0"}, {100.0, "100"}, {250.4, "250"}, {250.6, "251"}, {12345.0, "12345"},
  };
  for (const auto& [ms, text] : cases)
    EXPECT_EQ(timing_line(ms), "Computed in " + text + " ms on this computer.") << ms;
}

TEST(AnswerView, LongValuesAreCutAtCharactersNotBytes) {
  EXPECT_EQ(shown_value_text("52.744"), "52.744");
  const std::string exact(1500, '7');
  // Exactly 1500 characters is still within the limit; the space and ellipsis are added only to a
  // longer value, on top of its 1500 characters.
  EXPECT_EQ(shown_value_text(exact), exact);
  const std::string long_value(2000, '7');
  EXPECT_EQ(shown_value_text(long_value), std::string(1500, '7') + " …");
  // Two-byte characters: 1501 of them are cut after the 1500th, whole.
  std::string greek;
  for (int i = 0; i < 1501; ++i) greek += "φ";
  std::string expected;
  for (int i = 0; i < 1500; ++i) expected += "φ";
  // A limit counted in bytes would leave only 750 of these letters, so this fails for a byte count
  // even if no letter is split.
  EXPECT_EQ(shown_value_text(greek), expected + " …");
}

// "[1, 2, …, n]" as an explanation writes a list of the numbers 1 to n.
std::string counting_list(int first, int last) {
  std::string list = "[";
  for (int i = first; i <= last; ++i) list += (i > first ? ", " : "") + std::to_string(i);
  return list + "]";
}

// Up to 20 items stay whole; from 21 on the first 8, the last 4 and the count are shown, so 21
// items hide 9 to 17. An unclosed bracket is left as it stands, and digits that belong to a word,
// as in x1, do not start a run.
TEST(AnswerView, LongListsInAnExplanationShowHeadTailAndCount) {
  const std::string twenty = counting_list(1, 20);
  const std::string series = counting_list(1, 5000);
  const std::string shortened = "[1, 2, 3, 4, 5, 6, 7, 8, …, 4997, 4998, 4999, 5000] (5,000 values)";
  // Strips the two brackets; the list must have both, which counting_list ensures.
  const auto bare = [](const std::string& list) { return list.substr(1, list.size() - 2); };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"No list at all.", "No list at all."},
      {"The series " + twenty + " stays whole.", "The series " + twenty + " stays whole."},
      {"The series " + counting_list(1, 21) + ".",
       "The series [1, 2, 3, 4, 5, 6, 7, 8, …, 18, 19, 20, 21] (21 values)."},
      {"Of " + series + " the sums " + series + " agree.", "Of " + shortened + " the sums " + shortened + " agree."},
      {"The rows [" + series + ", [1, 2]].", "The rows [" + shortened + ", [1, 2]]."},
      {"Values in [0, 1] and an open [1, 2, 3", "Values in [0, 1] and an open [1, 2, 3"},
      {"Empty [] and φ [0.5, -0.25].", "Empty [] and φ [0.5, -0.25]."},
      // A series written out without brackets, as the explanations do.
      {"It divides the series " + bare(series) + " into three.",
       "It divides the series 1, 2, 3, 4, 5, 6, 7, 8, …, 4997, 4998, 4999, 5000 (5,000 values) into three."},
      {"Of -0.5, 1e-3, 2.5E+7, " + bare(counting_list(4, 21)) + ".",
       "Of -0.5, 1e-3, 2.5E+7, 4, 5, 6, 7, 8, …, 18, 19, 20, 21 (21 values)."},
      {"Twenty stay: " + bare(twenty) + ".", "Twenty stay: " + bare(twenty) + "."},
      {"Words x1, 2, 3 and v2.5, 4 are no run.", "Words x1, 2, 3 and v2.5, 4 are no run."},
  };
  // Only the start of the text labels a failure, as some cases hold thousands of numbers.
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_explanation(text), shown) << text.substr(0, 60);
  // Each inner pair is short and stays whole, while the outer list of 30 is shortened. A list of
  // lists is counted in "entries", not "values".
  std::string matrix = "[";
  for (int row = 0; row < 30; ++row) matrix += (row > 0 ? ", " : "") + counting_list(row, row + 1);
  EXPECT_EQ(shown_explanation(matrix + "]"),
            "[[0, 1], [1, 2], [2, 3], [3, 4], [4, 5], [5, 6], [6, 7], [7, 8], …, [26, 27], [27, 28], [28, 29], "
            "[29, 30]] (30 entries)");
}

// A row carries both a rounded text and the full digits, and the copy takes the latter. The 2000
// digits exceed the display limit and must still arrive whole; an empty unit adds no trailing
// space.
TEST(AnswerView, CopyTakesEveryDigitAndTheUnit) {
  const ValueRow plain{"forecast", "", "52.744", "52.74400000000001", ""};
  EXPECT_EQ(copied_value_text(plain), "52.74400000000001");
  ValueRow with_unit{"v", "", "1", std::string(2000, '1'), "m/s"};
  EXPECT_EQ(copied_value_text(with_unit), std::string(2000, '1') + " m/s");
}

TEST(AnswerView, AssumptionsAndFigureLayout) {
  EXPECT_EQ(assumptions_line({"a", "b"}), "Assumes: a; b");
  EXPECT_EQ(assumptions_line({"|phi| < 1"}), "Assumes: |phi| < 1");
  EXPECT_EQ(figure_columns(899.0f), 1u);
  // The bound is inclusive: 900 already gives two columns, and 1400 gives no third.
  EXPECT_EQ(figure_columns(900.0f), 2u);
  EXPECT_EQ(figure_columns(1400.0f), 2u);
}

// The note needs a solved answer, no computation under way and a figure count of zero. Each false
// case breaks one of these.
TEST(AnswerView, NoFigureNoteOnlyForASolvedAnswerAtRest) {
  ComputedAnswer solved;
  solved.outcome = "SOLVED";
  solved.solved = true;
  ComputedAnswer refused;
  refused.outcome = "INVALID_INPUT";
  EXPECT_TRUE(shows_no_figure_note(solved, false, 0));
  EXPECT_FALSE(shows_no_figure_note(solved, true, 0));  // computing again
  EXPECT_FALSE(shows_no_figure_note(solved, false, 1));
  EXPECT_FALSE(shows_no_figure_note(refused, false, 0));
  EXPECT_FALSE(shows_no_figure_note(std::nullopt, false, 0));  // a fresh page
}

}  // namespace
}  // namespace qorven
