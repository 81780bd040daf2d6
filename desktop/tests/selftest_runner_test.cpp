/*
 * Runs the self-test on the registered model, once through a stream whose report is split into
 * lines and compared, and once through the process's own output, with an environment variable
 * switching the progress lines. The other tests feed hand-made readings and formulas to the
 * counting functions, which add to one tally passed from call to call. The expected totals, such
 * as 77 capabilities and 187 figures, follow the model's data and have to change with it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "selftest/checks.h"
#include "selftest/runner.h"
#include "stopped_planning_clock.h"

namespace qorven {
namespace {

// Cuts the text at each line feed, keeping start one past the last one found. "a\nb\n" gives a and
// b and leaves start at 4, the size; in "a\nb" the b is dropped and start stays at 2 of 3, which
// fails the check after the loop.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
  return lines;
}

std::string report_of(unsigned threads, int& status) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  status = run_self_test_to(out, "QORVEN Time Series", threads, false);
  // With open_memstream, buffer and size are valid only after a flush or close, so the stream is
  // closed before the text is copied. The buffer comes from malloc and is the caller's to free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The run on the engine as it is: every worked example solves, every worked
// question reads as its own capability, every formula typesets, every figure
// is drawn. The planner's clock stands still, so its time limit takes no
// figure away however busy the machine, and the figures are counted exactly.
TEST(SelfTestRunner, TheWholeRunPasses) {
  const StoppedPlanningClock stopped;
  for (unsigned threads : {1u, 3u}) {
    int status = -1;
    const std::vector<std::string> lines = lines_of(report_of(threads, status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "QORVEN Time Series 1.2.0 self-test: 1 models");
    EXPECT_EQ(lines[1], "model                       caps  solved  figures  explain        ms");
    // The columns end at characters 32, 40, 49 and 58. The milliseconds after them differ from run
    // to run and are not compared.
    EXPECT_EQ(lines[2].substr(0, 40), "time_series                   77      77");
    EXPECT_EQ(lines[2].substr(40, 9), "      187") << lines[2];
    EXPECT_EQ(lines[2].substr(49, 9), "       77") << lines[2];
    EXPECT_EQ(lines[3], "ASK example_questions=77 read_as_own_capability=77 (100.0%) own_in_top6=77 (100.0%)");
    EXPECT_EQ(lines[4], "MATH formulas=77 typeset=77 (100.00%) shown_as_text=0 conditions=186 "
                        "conditions_with_typeset_math=116 failed=0");
    // rfind with position 0 tests for a prefix, which leaves the slowest capability and its time
    // free to vary.
    EXPECT_EQ(lines[5].rfind("SUMMARY models=1 capabilities=77 solved=77 not_answered=0 crashed=0 figures=187 "
                             "(capabilities with figures 77) figures_not_drawn=0 explained=77 slowest=",
                             0),
              0u)
        << lines[5];
    EXPECT_NE(lines[5].find(" threads=" + std::to_string(threads) + " => PASS"), std::string::npos) << lines[5];
  }
}

TEST(SelfTestRunner, VerboseFromTheEnvironment) {
  for (const bool verbose : {false, true}) {
    if (verbose)
      setenv("QORVEN_SELFTEST_VERBOSE", "", 1);
    else
      unsetenv("QORVEN_SELFTEST_VERBOSE");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_self_test();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, verbose ? "start time_series\n" : "");
    EXPECT_EQ(report.substr(report.size() - 8), "=> PASS\n");
  }
  // The second pass leaves the variable set, and later tests in this process would see it.
  unsetenv("QORVEN_SELFTEST_VERBOSE");
}

TEST(SelfTestChecks, ReadingsCount) {
  Read own;
  own.hit = make_search_hit("time_series", "k", "", "", 1);
  Read alternative;
  alternative.hit = make_search_hit("time_series", "other", "", "", 1);
  alternative.alternatives = {make_search_hit("time_series", "k", "", "", 0)};
  Read elsewhere;
  elsewhere.hit = make_search_hit("another_model", "k", "", "", 1);

  QuestionCheck check;
  // The third reading has the right key under another model, so matching on the key alone would
  // raise read_as_own to 2.
  for (const AskResult& result : std::vector<AskResult>{own, alternative, elsewhere, NotRead{"no", {own.hit}}})
    count_reading(check, "time_series", "k", result);
  EXPECT_EQ(check.read_as_own, 1u);
  EXPECT_EQ(check.own_in_top6, 2u);
}

TEST(SelfTestChecks, FormulasOfOneCapability) {
  const auto tree = [](std::string_view text) { return formula_test::tree(text); };
  CapData text_only;
  text_only.eq = {EqRun{"x = y", 0}};
  text_only.conditions = {nuvo::Json::string("a > 0"), nuvo::Json::string("b")};
  // Entries pair with conditions by position; nullopt leaves the first condition as text, counted
  // but not typeset.
  text_only.cond_math = {std::nullopt, tree(R"(["g", [["i", "b"]]])")};

  CapData broken;
  broken.math = tree(R"(["g"])");
  broken.conditions = {nuvo::Json::string("c")};
  broken.cond_math = {tree(R"(["g", []])")};

  CapData typeset;
  typeset.math = tree(R"(["f", ["n", "1"], ["i", "x"]])");

  FormulaCheck check;
  check_capability_formulas(check, formula_test::fonts(), "m", "text_only", text_only);
  check_capability_formulas(check, formula_test::fonts(), "m", "broken", broken);
  check_capability_formulas(check, formula_test::fonts(), "m", "typeset", typeset);
  check_capability_formulas(check, formula_test::fonts(), "m", "none", CapData{});
  // An equation held only as text still counts as a formula, while the empty capability adds none:
  // 1 + 1 + 1 + 0.
  EXPECT_EQ(check.formulas, 3u);
  EXPECT_EQ(check.typeset, 1u);
  EXPECT_EQ(check.conditions, 3u);
  EXPECT_EQ(check.conditions_typeset, 1u);
  EXPECT_EQ(check.failures,
            (std::vector<std::string>{"m/broken: g: row", "m/broken (condition): empty or not finite: 0 x 0+0"}));
}

TEST(SelfTestChecks, TheFormulaCheckLeavesTheCurrentContextAlone) {
  // Called before the context is noted, so that nothing the fixture does on first use is taken for
  // a change made by check_formulas.
  formula_test::fonts();
  ImGuiContext* before = ImGui::GetCurrentContext();
  const FormulaCheck check = check_formulas();
  EXPECT_EQ(ImGui::GetCurrentContext(), before);
  EXPECT_EQ(check.failures, std::vector<std::string>{});
  EXPECT_EQ(check.typeset, 77u);
}

}  // namespace
}  // namespace qorven
