// The choice, matrix and letter-shift figures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "figures/choice_figures.h"
#include "figures_planner_fixture.h"
#include "figures_drawing_test_support.h"

namespace nuvo {
namespace {

using figures_test::count_of;
using figures_test::output;

using figures_fixture::json_input;
using figures_fixture::text_input;

// forecast = the value of the mode's choice, plus 10 when the flag is set.
class FigureChoice : public figures_fixture::FigureModel {
 protected:
  // Sets the answer for later solves, so call it before front_of. A mode missing from the map is
  // rejected, which is how the tests below make a choice without a value; a request that gives no
  // mode is answered as "a". The lambda holds its own copy of the map because it outlives this
  // call.
  void answer_by_mode(std::map<std::string, double> by_mode) {
    figures_fixture::answer = [by_mode](const NativeInputs& inputs) -> NativeResult {
      const auto mode = inputs.find("mode");
      const auto flag = inputs.find("flag");
      const auto value = by_mode.find(mode == inputs.end() ? "a" : mode->second.as_text());
      if (value == by_mode.end()) return Rejected{"mode: no answer for this mode"};
      const double forecast = value->second + (flag != inputs.end() && flag->second.as_boolean() ? 10 : 0);
      return Solved{{{"forecast", Json::real(forecast)}, {"variance", Json::real(0)}}, 0.0};
    };
  }

  // Runs the planner's first stage on the request. The result holds both the context and the
  // budget that figure_of passes on, so one front carries the spending from the request's solve
  // into the figure's solves.
  PlanFront front_of(std::vector<NamedInput> inputs) {
    std::optional<PlanFront> front = plan_front(model_, {"drift_forecast", std::move(inputs), {}, {}, {}}, {});
    EXPECT_TRUE(front.has_value());
    return std::move(*front);
  }

  // The choice figure of the request input at the position, with its own description.
  std::optional<FigureSpec> figure_of(PlanFront& front, std::size_t position) {
    // The position counts the inputs as the request lists them, and the description is then found
    // by name. The front is not const because solving the other choices spends its budget.
    const NamedInput& input = front.context.request_inputs.at(position);
    const InputDescription* description = find_description(front.context.inputs, input.name);
    EXPECT_NE(description, nullptr);
    return choice_figure(front.budget, front.context, input, *description);
  }
};

// The entered " A " still counts as choice a, in spite of its spaces and capital. The flag stays
// true for both bars, hence 2 + 10 = 12 and 5 + 10 = 15.
TEST_F(FigureChoice, UserChoiceIsMarkedAndNotSolvedAgain) {
  answer_by_mode({{"a", 2}, {"b", 5}});
  PlanFront front = front_of({json_input("mode", "\" A \""), json_input("flag", "true")});
  // Read after front_of, so the solves made there are left out of the count.
  const int calls = figures_fixture::calls;
  const auto spec = figure_of(front, 0);
  ASSERT_TRUE(spec);
  EXPECT_EQ(figures_fixture::calls - calls, 1);  // only b
  EXPECT_EQ(spec->title, "Forecast value for each choice of the mode");
  EXPECT_EQ(spec->caption,
            "Forecast value for every choice of mode, every other input as you entered it (highlighted: your "
            "choice). a: 12; b: 15.");
  // The user's bar first in the marked colour, the other in the plain one.
  const auto marked = spec->body.find("<rect class=\"nuvop-b\" ");
  // The closing quote in these patterns matters: without it the search for nuvop-b would also find
  // nuvop-b4.
  const auto plain = spec->body.find("<rect class=\"nuvop-b4\" ");
  ASSERT_NE(marked, std::string::npos);
  ASSERT_NE(plain, std::string::npos);
  EXPECT_LT(marked, plain);
  EXPECT_NE(spec->body.find(">The mode</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">Forecast value (kg)</text>"), std::string::npos);
}

// The request gives no mode, so both solves use the value of "a": 2 + 10 = 12 for true and 2 for
// false. The false bar takes the one extra solve.
TEST_F(FigureChoice, BooleanInputTrueIsTheUsersChoice) {
  answer_by_mode({{"a", 2}});
  PlanFront front = front_of({json_input("flag", "true")});
  const int calls = figures_fixture::calls;
  const auto spec = figure_of(front, 0);
  ASSERT_TRUE(spec);
  EXPECT_EQ(figures_fixture::calls - calls, 1);  // only false
  EXPECT_NE(spec->caption.find("(highlighted: your choice). true: 12; false: 2."), std::string::npos) << spec->caption;
  EXPECT_LT(spec->body.find("<rect class=\"nuvop-b\" "), spec->body.find("<rect class=\"nuvop-b4\" "));
}

TEST_F(FigureChoice, FlatOrSingleValuesGiveNoFigure) {
  struct Case {
    double a, b;
    bool figure;
  };
  // Equal up to rounding counts as flat. At a size of 5 a gap of 1e-12 is still flat and one of
  // 1e-10 is not, so the tolerance lies between the two. Two zeros are flat as well.
  for (const Case& c : {Case{5, 5 + 1e-12, false}, Case{5, 5 + 1e-10, true}, Case{0, 0, false}}) {
    answer_by_mode({{"a", c.a}, {"b", c.b}});
    PlanFront front = front_of({json_input("mode", "\"a\"")});
    EXPECT_EQ(figure_of(front, 0).has_value(), c.figure) << c.b;
  }
  // A choice whose solve fails has no value: one value left, no figure.
  answer_by_mode({{"a", 1}});
  // Mode b is not in the map, so its solve is rejected and a is left alone with a value.
  PlanFront front = front_of({json_input("mode", "\"a\"")});
  EXPECT_FALSE(figure_of(front, 0));
}

TEST_F(FigureChoice, ChoiceWithoutAnswerReadsNoAnswer) {
  answer_by_mode({{"a", 1}, {"b", 2}});
  PlanFront front = front_of({json_input("mode", "\"b\"")});
  // A changed copy of the description goes straight to choice_figure, since figure_of would look
  // up the declared one. The third choice keeps its place in the caption but gets no bar.
  InputDescription description = *find_description(front.context.inputs, "mode");
  description.choices = {"a", "b", "c"};  // c is refused by the input's own rule
  const auto spec = choice_figure(front.budget, front.context, front.context.request_inputs[0], description);
  ASSERT_TRUE(spec);
  EXPECT_TRUE(spec->caption.ends_with("a: 1; b: 2; c: no answer.")) << spec->caption;
  // Left open after nuvop-b, the pattern counts marked and plain bars together: a and b.
  EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-b"), 2u);
}

TEST_F(FigureChoice, SpentBudgetLeavesChoicesWithoutValue) {
  answer_by_mode({{"a", 1}, {"b", 2}});
  PlanFront front = front_of({json_input("mode", "\"a\"")});
  // Setting runs to the cap closes the budget without solving. The user's own value is known from
  // the front, but b can no longer be solved, and one value makes no figure.
  front.budget.runs = run_cap(front.budget);
  const int calls = figures_fixture::calls;
  EXPECT_FALSE(figure_of(front, 0));
  EXPECT_EQ(figures_fixture::calls, calls);
}

TEST(FigureChoiceWanted, ChoicesAndRuns) {
  struct Case {
    const char* type;
    std::size_t choices;
    std::uint64_t runs;
    bool wanted;
  };
  // The user's own choice is already solved, so n choices need n - 1 runs: 3 choices fail with 1
  // run and pass with 2, and 12 pass with 11. The number of choices must lie between 2 and 12, so
  // 13 fail even with 20 runs left.
  const Case cases[] = {
      {"choice", 2, 1, true},    {"boolean", 2, 1, true}, {"choice", 3, 1, false},
      {"choice", 3, 2, true},    {"choice", 1, 9, false}, {"choice", 12, 11, true},
      {"choice", 13, 20, false}, {"text", 2, 9, false},   {"boolean", 2, 0, false},
  };
  for (const Case& c : cases) {
    InputDescription description;
    description.type = c.type;
    description.choices.assign(c.choices, "x");
    EXPECT_EQ(choice_figure_wanted(description, c.runs), c.wanted) << c.type << " " << c.choices << " " << c.runs;
  }
}

// The matrix and letter figures read finished outputs, so a context built by hand is enough: no
// model, no budget and no solve.
PlanContext context_of(std::vector<OutputEntry> outputs) {
  PlanContext context;
  context.outputs = std::move(outputs);
  context.headline = "the headline";
  return context;
}

TEST(FigureMatrix, TitlesAndCaption) {
  // The output's meaning, with its first letter raised, becomes the title. The caption uses the
  // output's name instead, and the title does so too when there is no meaning, as in the second
  // case.
  const auto named = matrix_output_figure(context_of({output("gram", "[[1, 2], [3, 4]]", "", "the Gram matrix")}));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->title, "The Gram matrix, as computed (2 x 2)");
  EXPECT_EQ(named->caption, "Each cell is one entry of gram for your inputs (row by row; shade by size and sign).");
  EXPECT_EQ(count_of(named->body, "class=\"nuvop-lt\""), 4u);  // rows 1, 2 and columns 1, 2
  EXPECT_NE(named->body.find(">the headline</text>"), std::string::npos);

  const auto bare = matrix_output_figure(context_of({output("gram", "[[1, 2], [3, 4]]")}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->title, "The computed gram (2 x 2)");
}

TEST(FigureMatrix, WhichOutputIsDrawn) {
  struct Case {
    std::vector<OutputEntry> outputs;
    const char* drawn;  // empty: no figure
  };
  // The 1 x 1 matrix is passed over for a later 2 x 1 one. Outputs called edges and
  // node_edge_weights give way to weights although they come first, while one called Edges is
  // drawn when it stands alone. Rows of unequal length, a flat list and a single cell give no
  // figure.
  const Case cases[] = {
      {{output("single", "[[7]]"), output("column", "[[1], [2]]")}, "column"},
      {{output("edges", "[[1, 2], [3, 4]]"), output("node_edge_weights", "[[1, 2]]"), output("weights", "[[1, 2]]")},
       "weights"},
      {{output("Edges", "[[1, 2]]")}, "Edges"},
      {{output("ragged", "[[1, 2], [3]]"), output("list", "[1, 2]"), output("single", "[[7]]")}, ""},
  };
  for (const Case& c : cases) {
    const auto spec = matrix_output_figure(context_of(c.outputs));
    ASSERT_EQ(spec.has_value(), *c.drawn != '\0') << c.drawn;
    if (spec) {
      // The caption is where the chosen output can be read off. The " for" behind the name keeps a
      // longer name with the same beginning from matching.
      EXPECT_NE(spec->caption.find(std::string("entry of ") + c.drawn + " for"), std::string::npos) << c.drawn;
    }
  }
}

// One text input "plain" (and a number input "n") against the given outputs.
PlanContext letters_context(std::vector<NamedInput> inputs, std::vector<OutputEntry> outputs) {
  // All three inputs are declared whatever the request gives, so a test picks the candidates
  // through request_inputs alone. The type set here, not the form of the value, decides whether an
  // input counts as text.
  PlanContext context = context_of(std::move(outputs));
  for (const char* symbol : {"plain", "other"}) {
    InputDescription text;
    text.symbol = symbol;
    text.type = "text";
    context.inputs.push_back(text);
  }
  InputDescription number;
  number.symbol = "n";
  number.type = "number";
  context.inputs.push_back(number);
  context.request_inputs = std::move(inputs);
  return context;
}

TEST(FigureLetterShift, CaesarShift) {
  // Several near misses stand before the right pair. The input n holds five letters but is
  // declared a number, list is an array and not a text, and short has three letters against five.
  // In cipher the dashes are skipped, which leaves khoor.
  const auto spec = letter_shift_figure(
      letters_context({json_input("n", "\"abcde\""), text_input("plain", "hello")},
                      {output("list", "[\"khoor\"]"), output("short", "\"abc\""), output("cipher", "\"k-h-o-o-r\"")}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "How far each letter of plain moves");
  EXPECT_EQ(spec->caption,
            "For each letter of plain and the same position of cipher: how many places along the alphabet "
            "(A to Z, wrapping round) it moved.");
  for (const char* label : {">hk</text>", ">eh</text>", ">or</text>"})
    EXPECT_NE(spec->body.find(label), std::string::npos) << label;
  // The letter l occurs twice in hello, so its label does too, and each of the five letters has
  // its own bar with the value 3.
  EXPECT_EQ(count_of(spec->body, ">lo</text>"), 2u);
  EXPECT_EQ(count_of(spec->body, "text-anchor=\"middle\">3</text>"), 5u);
  EXPECT_NE(spec->body.find(">Letter (in, out)</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">Shift in the alphabet</text>"), std::string::npos);
}

TEST(FigureLetterShift, ShiftsWrapAndIgnoreCase) {
  // Shifts are taken modulo 26 and so come out from 0 to 25. With a as 0 and Z as 25, Z to a is 0
  // - 25 + 26 = 1, and a to Z is 25 rather than -1.
  const auto spec = letter_shift_figure(letters_context({text_input("plain", "Za")}, {output("out", "\"aZ\"")}));
  ASSERT_TRUE(spec);
  EXPECT_NE(spec->body.find("text-anchor=\"middle\">1</text>"), std::string::npos);   // Z to a
  EXPECT_NE(spec->body.find("text-anchor=\"middle\">25</text>"), std::string::npos);  // a to Z
}

TEST(FigureLetterShift, NoPair) {
  // These cases all meet the same output of nine letters. In the third, the input "other" would
  // match it exactly, so getting no figure shows that the search stopped at "plain". A wrong
  // letter count does not stop it, as the last check shows.
  const std::vector<std::vector<NamedInput>> cases = {
      {text_input("plain", "HELLO WORLD")},                               // 10 letters, 9 in the output
      {text_input("plain", "a")},                                         // too few letters
      {json_input("plain", "[1, 2]"), text_input("other", "abcdefghi")},  // no text form ends the search
      {json_input("n", "\"abcdefghi\"")},                                 // not a text input
  };
  for (const auto& inputs : cases)
    EXPECT_FALSE(letter_shift_figure(letters_context(inputs, {output("out", "\"abcdefghi\"")}))) << inputs[0].name;
  // A later text input is tried when the first finds no partner.
  EXPECT_TRUE(letter_shift_figure(letters_context(
      {text_input("plain", "HELLO WORLD"), text_input("other", "abcdefghi")}, {output("out", "\"abcdefghi\"")})));
}

TEST(FigureLetterShift, FirstFortyLetters) {
  // Both texts have 45 letters, so they pair by their full length, and the cut to 40 affects just
  // what is drawn.
  const std::string letters(45, 'q');
  const auto spec = letter_shift_figure(
      letters_context({text_input("plain", letters)}, {output("out", "\"" + std::string(45, 'r') + "\"")}));
  ASSERT_TRUE(spec);
  // Rectangles are counted rather than value texts, because a chart with this many bars leaves the
  // texts out.
  EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-b\""), 40u);
  EXPECT_TRUE(spec->caption.ends_with("it moved (first 40 letters).")) << spec->caption;
}

}  // namespace
}  // namespace nuvo
