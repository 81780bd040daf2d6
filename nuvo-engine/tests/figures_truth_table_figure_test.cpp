// The truth-table figure: assignment lists and boolean formulas in text inputs.
#include "figures/truth_table_figure.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "figures_drawing_test_support.h"
#include "figures_text_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::solved;
using figures_fixture::text_input;
using figures_fixture::text_of;
using figures_test::count_of;

// The truth of a chain of constants joined by "and" or by "or" ("1 and 0",
// "true or false"); nothing when a word is not a constant or an operator.
std::optional<bool> chain_value(std::string_view text) {
  // Words alternate from index 0: even ones must be constants, odd ones operators. An empty text
  // or a doubled space yields an empty token, which is neither, so the result is nothing.
  std::optional<bool> value;
  bool conjunction = true;
  std::size_t at = 0;
  for (std::size_t word = 0; at <= text.size(); ++word) {
    // Clamping npos to the size lets the last word end at the end of the text. The next start is
    // then size + 1, which stops the loop.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    at = end + 1;
    if (word % 2 == 1) {
      if (token != "and" && token != "or") return std::nullopt;
      conjunction = token == "and";
      continue;
    }
    bool bit = false;
    if (token == "1" || token == "true") {
      bit = true;
    } else if (token != "0" && token != "false") {
      return std::nullopt;
    }
    // The first constant is taken as it stands, so the initial conjunction is never used. Later
    // ones fold strictly left to right with no precedence: "1 or 1 and 0" is (1 or 1) and 0, which
    // is false.
    value = value ? (conjunction ? *value && bit : *value || bit) : bit;
  }
  return value;
}

// Fixture that installs a scripted solver in figures_fixture::answer and then asks for the figure
// directly. The solver logs each text it receives for p, so tests can check which runs were made,
// in which order and how many, as well as what was drawn.
class FigureTruthTableFigure : public figures_fixture::TextFigureModel {
 protected:
  // value from a table of p's texts (other texts refused); the texts asked for
  // are recorded.
  void answer_by_text(std::map<std::string, double> values) {
    // The table is captured by value because the solver runs after this method has returned. The
    // captured fixture pointer limits the solver's use to the current test.
    figures_fixture::answer = [this, values](const NativeInputs& inputs) -> NativeResult {
      const std::string p = text_of(inputs, "p");
      // Logged before the lookup, so refused texts show up in asked_ too.
      asked_.push_back(p);
      const auto it = values.find(p);
      if (it == values.end()) return Rejected{"p: unknown"};
      return solved({{"value", Json::real(it->second)}});
    };
  }

  // holds is the value of the formula p (and of q when `both`), false while
  // the formulas hold variables; value is always 7 and model is the given
  // object. With `digits` false the texts 1 and 0 are refused.
  void answer_by_formulas(bool both, bool digits = true, std::string_view model = "null") {
    // The model text is copied into a string the closure owns, since a view could outlive the
    // characters it points to. It must be valid JSON, because the parse result is dereferenced
    // unchecked.
    figures_fixture::answer = [this, both, digits,
                               model = std::string(model)](const NativeInputs& inputs) -> NativeResult {
      const std::string p = text_of(inputs, "p");
      const std::string q = text_of(inputs, "q");
      asked_.push_back(p);
      if (!digits && (p.find_first_of("01") != std::string::npos || q.find_first_of("01") != std::string::npos))
        return Rejected{"p: no digits"};
      // A formula that still holds variables has no chain value and counts as false. That is what
      // the user's own run yields before any variable is replaced.
      const bool holds = chain_value(p).value_or(false) && (!both || chain_value(q).value_or(false));
      return solved({{"value", Json::real(7)}, {"holds", Json::boolean(holds)}, {"model", *parse_json(model)}});
    };
  }

  // The budget includes the user's own run, so a budget of 4 leaves 3 runs for the figure.
  std::optional<FigureSpec> figure_of(std::vector<NamedInput> inputs, std::optional<std::uint64_t> budget = {}) {
    PlanFront front = front_of(std::move(inputs), budget);
    // The log and the call count are reset after front_of and before the figure is built.
    // Otherwise the user's own run would be counted among the figure's runs.
    asked_.clear();
    new_calls();
    return truth_table_figure(front.budget, front.context);
  }

  // Texts of p in the order they were run, since the last figure_of.
  std::vector<std::string> asked_;
};

TEST_F(FigureTruthTableFigure, AssignmentListIsSolvedForEveryOtherRow) {
  answer_by_text({{"x = T, y = 0", 1}, {"x = F, y = 0", 0}, {"x = F, y = 1", 0}, {"x = T, y = 1", 5}});
  const auto spec = figure_of({text_input("p", "x = T, y = 0")});
  ASSERT_TRUE(spec);
  // Rows go in binary order with x as the high bit: 00, 01, 10, 11. The user's row 10 is absent
  // because its value is already known from the first run.
  EXPECT_EQ(asked_, (std::vector<std::string>{"x = F, y = 0", "x = F, y = 1", "x = T, y = 1"}));
  EXPECT_EQ(spec->title, "Truth table: value for every value of x, y");
  EXPECT_EQ(spec->caption,
            "Score of the text for each of the 4 assignments of 0 and 1 to x, y, each computed with that assignment "
            "as p and your other inputs as entered; 2 of 4 give a nonzero value. Ringed row: your p (x = T, y = 0) "
            "gives value = 1.");
  // The user's row 2 (x true, y false) is ringed: the third row under the headings.
  EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-k\""), 1u);
  // The frame is centred on x = 260 (150 + 220 / 2), as is the wider one in the ringed model test
  // (114 + 292 / 2). A change in the columns' widths moves both numbers.
  EXPECT_NE(spec->body.find("<rect class=\"nuvop-k\" x=\"150.0\" y=\"196.0\" width=\"220.0\" height=\"24.0\"/>"),
            std::string::npos);
  EXPECT_NE(spec->body.find(">value</text>"), std::string::npos);
  // The cell shows the computed number itself, not just whether it is nonzero.
  EXPECT_NE(spec->body.find(">5</text>"), std::string::npos);
}

// Same solver as above, but reached through plan_figure. Checking the first entry shows that the
// truth table comes ahead of any other figure for this input.
TEST_F(FigureTruthTableFigure, ThePlannerDrawsIt) {
  answer_by_text({{"x = T, y = 0", 1}, {"x = F, y = 0", 0}, {"x = F, y = 1", 0}, {"x = T, y = 1", 5}});
  const std::vector<Figure> figures =
      plan_figure(model_, {"text_tools", {text_input("p", "x = T, y = 0")}, {}, {}, {}}, {});
  ASSERT_FALSE(figures.empty());
  EXPECT_EQ(figures[0].title, "Truth table: value for every value of x, y");
}

TEST_F(FigureTruthTableFigure, RowTextsKeepTheUsersWayOfWriting) {
  // The replaced value follows the user's case, word or digit, while names, spacing and
  // punctuation stay untouched. A mixed-case value such as tRUE has no clear counterpart and gets
  // lower-case false.
  const struct {
    std::string_view user, other;
  } cases[] = {
      {"x = True", "x = False"}, {"x = TRUE", "x = FALSE"}, {"x=t", "x=f"},       {"X = F", "X = T"},
      {"a = 1;", "a = 0;"},      {"k: false", "k: true"},   {"fLAG = tRUE", "fLAG = false"},
  };
  for (const auto& [user, other] : cases) {
    answer_by_text({{std::string(user), 1}, {std::string(other), 0}});
    const auto spec = figure_of({text_input("p", std::string(user))});
    EXPECT_TRUE(spec) << user;
    // One variable has two rows, so exactly one other text is run.
    EXPECT_EQ(asked_, std::vector<std::string>{std::string(other)}) << user;
  }
}

TEST_F(FigureTruthTableFigure, AssignmentModeNeedsARunForEveryOtherRow) {
  const std::map<std::string, double> values{
      {"a = 1, b = 1", 1}, {"a = 0, b = 0", 0}, {"a = 0, b = 1", 0}, {"a = 1, b = 0", 0}};
  answer_by_text(values);
  EXPECT_FALSE(figure_of({text_input("p", "a = 1, b = 1")}, 3));  // 2 runs left, 3 needed
  // The shortage is noticed before anything is run, so a figure that cannot be finished costs
  // nothing.
  EXPECT_EQ(new_calls(), 0);
  EXPECT_TRUE(figure_of({text_input("p", "a = 1, b = 1")}, 4));
  EXPECT_EQ(new_calls(), 3);

  // Every re-solve refused: the user's row alone has a value.
  answer_by_text({{"a = 1, b = 1", 1}});
  EXPECT_FALSE(figure_of({text_input("p", "a = 1, b = 1")}));
  // Refused runs still count as calls: all three rows were tried before the figure was given up.
  EXPECT_EQ(new_calls(), 3);
}

TEST_F(FigureTruthTableFigure, FiveAssignmentsMakeAKarnaughMap) {
  // The value is the number of 1 digits in p, so only the all-zero assignment gives 0. That
  // explains 31 of 32 in the caption, and the user's a=1, e=1 gives 2.
  figures_fixture::answer = [](const NativeInputs& inputs) -> NativeResult {
    return solved({{"value", Json::real(static_cast<double>(count_of(text_of(inputs, "p"), "1")))}});
  };
  const auto spec = figure_of({text_input("p", "a=1 b=0 c=0 d=0 e=1")});
  ASSERT_TRUE(spec);
  // 2^5 = 32 assignments less the user's own.
  EXPECT_EQ(new_calls(), 31);
  EXPECT_NE(spec->caption.find("to a, b, c, d, e (cells ordered as a Karnaugh map), each"), std::string::npos);
  EXPECT_NE(spec->caption.find("; 31 of 32 give a nonzero value. Ringed cell: your p (a=1 b=0 c=0 d=0 e=1) gives "
                               "value = 2."),
            std::string::npos)
      << spec->caption;
  // Three variables across give 8 columns and two down give 4 rows, 8 x 4 = 32 cells.
  EXPECT_EQ(count_of(spec->body, "class=\"nuvop-lt\""), 8u + 4u);  // column and row headings
}

TEST_F(FigureTruthTableFigure, AnAssignmentListWinsOverFormulas) {
  // q's list is tried and draws nothing; the formula in p is never read.
  figures_fixture::answer = [](const NativeInputs& inputs) -> NativeResult {
    if (text_of(inputs, "q") != "x = 1") return Rejected{"q: unknown"};
    return solved({{"value", Json::real(1)}, {"holds", Json::boolean(true)}});
  };
  const auto spec = figure_of({text_input("p", "a and b"), text_input("q", "x = 1")});
  EXPECT_FALSE(spec);
  // The solver refuses q = "x = 0", leaving only the user's row. More than one call would mean
  // that the formula in p had been tried after the list failed.
  EXPECT_EQ(new_calls(), 1);  // the row x = 0 only
}

TEST_F(FigureTruthTableFigure, OneLiveFormulaIsItsOwnColumn) {
  answer_by_formulas(false);
  const auto spec = figure_of({text_input("p", "a and b")});
  ASSERT_TRUE(spec);
  // The probe, the live test, then the four rows.
  EXPECT_EQ(asked_, (std::vector<std::string>{"1", "0", "0 and 0", "0 and 1", "1 and 0", "1 and 1"}));
  EXPECT_EQ(spec->title, "Truth table of p over a, b");
  EXPECT_EQ(spec->caption,
            "Every assignment of true (1) and false (0) to a, b (4 rows), each computed with the variables of p "
            "replaced by those values. Column p: the formula's value in that row; 1 of 4 rows make it true.");
  // Here holds is the value of p itself, so its column would repeat column p. The same four row
  // runs serve for both.
  EXPECT_EQ(spec->body.find(">holds</text>"), std::string::npos);
}

TEST_F(FigureTruthTableFigure, FormulasTheAnswerIgnoresGetNoColumn) {
  answer_by_formulas(false, false);
  // The answer does not depend on q, yet q's variable c still adds to the rows: 2^3 = 8. The
  // answer is true for a = b = 1 with c either way, hence 2 of 8.
  const auto spec = figure_of({text_input("p", "a and b"), text_input("q", "c or a")});
  ASSERT_TRUE(spec);
  // 1 is refused, so true and false stand in for the variables.
  EXPECT_EQ(asked_.at(0), "1");
  EXPECT_EQ(asked_.at(1), "true");
  EXPECT_NE(std::ranges::find(asked_, "true and false"), asked_.end());
  EXPECT_EQ(spec->title, "Truth table of p and q over a, b, c");
  EXPECT_EQ(spec->caption,
            "Every assignment of true (1) and false (0) to a, b, c (8 rows), each computed with the variables of p "
            "and q replaced by those values. Columns p: each formula's value in that row; column holds (whether it "
            "holds): the answer for that row's values alone; 2 of 8 rows give true.");
  EXPECT_NE(spec->body.find(">holds</text>"), std::string::npos);
  EXPECT_EQ(spec->body.find(">q</text>"), std::string::npos);
}

TEST_F(FigureTruthTableFigure, FormulasAreTestedWhileTheirColumnsFit) {
  // Both formulas count; the second is tested only when 3 x 4 rows remain.
  answer_by_formulas(true);
  const std::vector<NamedInput> inputs{text_input("p", "a and b"), text_input("q", "a or b")};
  const auto one = figure_of(inputs, 13);  // 12 runs left: 11 after the probe, 10 after p's test
  ASSERT_TRUE(one);
  // The probe, p's test, four rows for column p and four for the answer make 10. Testing q would
  // need 12 runs left, and only 10 remain after p's test.
  EXPECT_EQ(new_calls(), 1 + 1 + 4 + 4);
  EXPECT_NE(one->caption.find(" Columns p: each formula's"), std::string::npos) << one->caption;
  const auto two = figure_of(inputs, 16);
  ASSERT_TRUE(two);
  // All 15 runs left by a budget of 16 are used: the probe, two tests, and three columns of four
  // rows.
  EXPECT_EQ(new_calls(), 1 + 2 + 3 * 4);
  EXPECT_NE(two->caption.find(" Columns p, q: each formula's"), std::string::npos) << two->caption;
}

TEST_F(FigureTruthTableFigure, FiveVariablesMapTheAnswerColumnOnly) {
  answer_by_formulas(true);
  const auto spec = figure_of({text_input("p", "a and b and c"), text_input("q", "d or e")});
  ASSERT_TRUE(spec);
  // Both formula columns are still computed for all 32 assignments, although a map cell has room
  // for one value and shows only the answer.
  EXPECT_EQ(new_calls(), 1 + 2 + 3 * 32);
  // The answer needs a = b = c = 1 and d or e true, which holds for 3 of the 4 settings of d and
  // e.
  EXPECT_EQ(spec->caption,
            "Every assignment of true (1) and false (0) to a, b, c, d, e (32 cells, ordered as a Karnaugh map), "
            "each computed with the variables of p and q replaced by those values. column holds (whether it "
            "holds): the answer for that row's values alone; 3 of 32 rows give true.");
  EXPECT_EQ(count_of(spec->body, "class=\"nuvop-lt\""), 8u + 4u);
}

TEST_F(FigureTruthTableFigure, AnAssignmentInTheAnswerIsRinged) {
  // The model mixes a boolean with a number and leaves out c, which is then read as 0. That gives
  // 1, 0, 0, which is row 4 in binary.
  answer_by_formulas(false, true, R"({"a": true, "b": 0})");
  const auto spec = figure_of({text_input("p", "a and b and c")});
  ASSERT_TRUE(spec);
  EXPECT_TRUE(spec->caption.ends_with(" Ringed: model (a = 1, b = 0, c = 0).")) << spec->caption;
  // Row 4 of the table: its frame starts five rows below the table's top.
  EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-k\""), 1u);
  EXPECT_NE(spec->body.find("<rect class=\"nuvop-k\" x=\"114.0\" y=\"196.0\" width=\"292.0\" height=\"24.0\"/>"),
            std::string::npos);

  // Each of these leaves the table intact but unringed: an unknown name, a repeated name, a value
  // that is not a truth value, an empty object and an array.
  for (const std::string_view model :
       {R"({"z": true})", R"({"a": 1, "b": 1, "c": 0, "a": 0})", R"({"a": "yes"})", R"({})", R"([1, 0])"}) {
    answer_by_formulas(false, true, model);
    const auto unringed = figure_of({text_input("p", "a and b and c")});
    ASSERT_TRUE(unringed) << model;
    EXPECT_EQ(unringed->caption.find("Ringed"), std::string::npos) << model;
    EXPECT_EQ(count_of(unringed->body, "<rect class=\"nuvop-k\""), 0u) << model;
  }
}

TEST_F(FigureTruthTableFigure, OnlyTheFirstThreeFormulasCount) {
  answer_by_formulas(false);
  const auto spec = figure_of({text_input("p", "a and b"), text_input("q", "a or b"), text_input("r", "b and a"),
                               text_input("s", "d and a")});
  ASSERT_TRUE(spec);
  // The fourth formula is dropped along with its variable d, which would otherwise have doubled
  // the rows.
  EXPECT_EQ(spec->title, "Truth table of p and q and r over a, b");
}

TEST_F(FigureTruthTableFigure, NothingToTabulate) {
  // No text input of either kind, no truth-valued output, too few runs.
  answer_by_formulas(false);
  EXPECT_FALSE(figure_of({text_input("p", "hello")}));
  EXPECT_FALSE(figure_of({text_input("p", "a and b")}, 5));  // 4 runs left, 5 needed
  // figure_of restarts the count, so this covers the call with the short budget.
  EXPECT_EQ(new_calls(), 0);
  // The constants 1 and 0 are answered here, so a refused probe is not the reason for drawing
  // nothing. The results hold only a number and no boolean to tabulate.
  answer_by_text({{"a and b", 1}, {"1", 1}, {"0", 0}});
  EXPECT_FALSE(figure_of({text_input("p", "a and b")}));
}

}  // namespace
}  // namespace nuvo
