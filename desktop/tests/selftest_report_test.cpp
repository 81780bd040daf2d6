/*
 * Checks the text and the verdict of the self-test report. Results per model are summed by add_up,
 * and the totals feed the failure and summary lines and, together with the formula check, the pass
 * decision. The model table works from the records themselves. Expected lines are spelled out with
 * their column widths and line ends, so a change of wording or layout has to be made here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panic.h"
#include "selftest/report.h"

namespace qorven {
namespace {

std::vector<std::string> numbered(std::string_view prefix, std::size_t n) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) texts.push_back(std::string(prefix) + std::to_string(i));
  return texts;
}

std::size_t lines_starting(const std::string& text, std::string_view start) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, start.size(), start) == 0) ++count;
    // Without this break the step of the loop would add 1 to npos, which wraps to 0, and counting
    // would start again from the top without end.
    if (text.find('\n', at) == std::string::npos) break;
  }
  return count;
}

ModelTestResult solved_model(std::uint64_t capabilities) {
  ModelTestResult result;
  result.capability_count = capabilities;
  result.solved_count = capabilities;
  // The count is unsigned, so capabilities must be at least 3; exactly 3 gives 0 explained.
  result.explained_count = capabilities - 3;
  result.slowest_ms = 29.5;
  result.slowest = "time_series/ar1_forecast";
  result.total_ms = 61.5;
  return result;
}

TEST(SelfTestReport, LinesOfAPassingRun) {
  const std::vector<ModelRecord> records = {{0, solved_model(77)}};
  // The second field may be null because the table is expected to need just the name.
  const ModelEntry models[] = {{"time_series", nullptr}};
  const SelfTestTotals totals = add_up(records);
  FormulaCheck formulas{77, 77, 186, 116, {}};

  EXPECT_EQ(header_line("QORVEN Time Series", 1), "QORVEN Time Series 1.2.0 self-test: 1 models\n");
  // 61.5 ms is printed as 62, and 77 - 3 gives the 74 explained.
  EXPECT_EQ(model_table(records, models),
            "model                       caps  solved  figures  explain        ms\n"
            "time_series                   77      77        0       74        62\n");
  EXPECT_EQ(failure_lines(totals), "");
  // 76 of 77 is 98.70 percent, shown with one decimal here and with two in the MATH line.
  EXPECT_EQ(ask_line(QuestionCheck{77, 76, 77}),
            "ASK example_questions=77 read_as_own_capability=76 (98.7%) own_in_top6=77 (100.0%)\n");
  EXPECT_EQ(math_lines(formulas), "MATH formulas=77 typeset=77 (100.00%) shown_as_text=0 conditions=186 "
                                  "conditions_with_typeset_math=116 failed=0\n");
  ASSERT_TRUE(self_test_passes(totals, formulas));
  // The time of 0.25 s prints as 0.2: the value is exact in binary, and the tie goes to the even
  // digit. In the same way 29.5 ms becomes 30.
  EXPECT_EQ(summary_line(totals, 1, 0.25, 8, true),
            "SUMMARY models=1 capabilities=77 solved=77 not_answered=0 crashed=0 figures=0 (capabilities with "
            "figures 0) figures_not_drawn=0 explained=74 slowest=30ms (time_series/ar1_forecast) total=0.2s "
            "threads=8 => PASS\n");
}

TEST(SelfTestReport, TheDecision) {
  struct Case {
    const char* what;
    void (*spoil)(ModelTestResult&, FormulaCheck&);
    bool pass;
  };
  // A note under not_answered does not fail the run while the solved count still equals the
  // capability count; 4 solved of 5 does. A crash, an undrawn figure or a formula failure each
  // fails it, even with everything solved.
  const std::vector<Case> cases = {
      {"all solved", [](ModelTestResult&, FormulaCheck&) {}, true},
      {"not answered alone does not fail",
       [](ModelTestResult& r, FormulaCheck&) { r.not_answered.push_back("x: noted"); }, true},
      {"one not solved",
       [](ModelTestResult& r, FormulaCheck&) {
         --r.solved_count;
         r.not_answered.push_back("x: INVALID_INPUT no");
       },
       false},
      {"one crashed", [](ModelTestResult& r, FormulaCheck&) { r.crashed.push_back("x"); }, false},
      {"a figure not drawn, everything solved",
       [](ModelTestResult& r, FormulaCheck&) {
         r.figure_count = 1;
         r.with_figures_count = 1;
         r.figures_not_drawn.push_back("x#acf");
       },
       false},
      {"a formula not typeset", [](ModelTestResult&, FormulaCheck& f) { f.failures.push_back("x: g: row"); }, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's damage does not carry over to the next.
    ModelTestResult result = solved_model(5);
    FormulaCheck formulas{5, 5, 0, 0, {}};
    c.spoil(result, formulas);
    const std::vector<ModelRecord> records = {{0, result}};
    EXPECT_EQ(self_test_passes(add_up(records), formulas), c.pass) << c.what;
  }
  const std::vector<ModelRecord> records = {{0, solved_model(5)}};
  // The verdict is passed in, not worked out by summary_line: this run has no faults and still
  // prints FAIL.
  const std::string fail = summary_line(add_up(records), 1, 1.0, 1, false);
  EXPECT_EQ(fail.substr(fail.size() - 8), "=> FAIL\n");
}

TEST(SelfTestReport, ListsAreCutButCountsAreNot) {
  ModelTestResult result = solved_model(45);
  result.solved_count = 0;
  result.not_answered = numbered("n", 45);
  result.crashed = numbered("c", 45);
  result.figures_not_drawn = numbered("f", 41);
  const std::vector<ModelRecord> records = {{0, result}};
  const SelfTestTotals totals = add_up(records);
  const std::string lines = failure_lines(totals);
  // Unanswered capabilities and undrawn figures are listed up to 40 each, from 45 and 41 given,
  // while all 45 crashes are listed.
  EXPECT_EQ(lines_starting(lines, "  not answered: "), 40u);
  EXPECT_EQ(lines_starting(lines, "  crashed: "), 45u);
  EXPECT_EQ(lines_starting(lines, "  figure not drawn: "), 40u);
  EXPECT_EQ(lines.substr(0, 19), "  not answered: n0\n");
  // The summary gives the full 45, not the 40 lines shown.
  EXPECT_NE(summary_line(totals, 1, 0, 1, false).find(" not_answered=45 crashed=45 "), std::string::npos);

  FormulaCheck formulas{30, 5, 0, 0, numbered("t", 25)};
  const std::string math = math_lines(formulas);
  EXPECT_EQ(lines_starting(math, "  formula not typeset: "), 20u);
  // 5 of 30 is 16.67 percent, and the other 30 - 5 = 25 are shown as text. The failures are listed
  // up to 20, but failed= gives all 25.
  EXPECT_NE(math.find("typeset=5 (16.67%) shown_as_text=25 "), std::string::npos);
  EXPECT_NE(math.find(" failed=25\n"), std::string::npos);
}

TEST(SelfTestReport, EmptyCountsDivideByOne) {
  // With no questions the divisor is taken as 1, so 0 / 1 prints as 0.0% instead of a value that
  // is not a number.
  EXPECT_EQ(ask_line(QuestionCheck{}),
            "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)\n");
  EXPECT_EQ(math_lines(FormulaCheck{}),
            "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 failed=0\n");
}

TEST(SelfTestReport, TotalsOverSeveralModels) {
  ModelTestResult first = solved_model(3);
  first.not_answered = {"a"};
  ModelTestResult second = solved_model(4);
  second.slowest = "later";
  second.not_answered = {"b"};
  second.figure_count = 2;
  second.with_figures_count = 1;
  const std::vector<ModelRecord> records = {{0, first}, {1, second}};
  const SelfTestTotals totals = add_up(records);
  EXPECT_EQ(totals.capabilities, 7u);
  EXPECT_EQ(totals.figures, 2u);
  EXPECT_EQ(totals.with_figures, 1u);
  // The lists are joined in the order of the records.
  EXPECT_EQ(totals.not_answered, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(totals.slowest, "time_series/ar1_forecast") << "equal slowest times keep the first model's";

  const ModelEntry models[] = {{"a_model_with_a_long_name_x", nullptr}, {"b", nullptr}};
  // The first name has 26 characters and fills its column exactly, so the numbers still line up.
  EXPECT_EQ(model_table(records, models),
            "model                       caps  solved  figures  explain        ms\n"
            "a_model_with_a_long_name_x     3       3        0        0        62\n"
            "b                              4       4        2        1        62\n");
  // The first field of a record is an index into the models. With two entries, 0 and 1 are valid
  // and 2 must panic instead of reading past the end.
  const std::vector<ModelRecord> beyond = {{2, first}};
  EXPECT_THROW(model_table(beyond, models), nuvo::Panic);
}

}  // namespace
}  // namespace qorven
