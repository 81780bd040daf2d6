// The prefix figures of text inputs: which texts qualify, the prefix lengths
// and labels, the line chart of one text and the heat map of two.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "figures/prefix_figures.h"
#include "figures/prefix_inputs.h"
#include "figures_drawing_test_support.h"
#include "figures_text_fixture.h"
#include "text.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::solved;
using figures_fixture::text_input;
using figures_fixture::text_of;
using figures_test::count_of;

// Counts distinct bytes, which equal letters only for ASCII texts: "hello" gives 4.
double distinct_letters(std::string_view text) {
  return static_cast<double>(std::set<char>(text.begin(), text.end()).size());
}

class FigurePrefix : public figures_fixture::TextFigureModel {
 protected:
  // value = the distinct characters of p, plus 10 x those of q; the texts of
  // p asked for are recorded.
  void answer_by_letters() {
    // The function captures this and stays in a global, so it may only be called while this test's
    // fixture is alive.
    figures_fixture::answer = [this](const NativeInputs& inputs) -> NativeResult {
      asked_.push_back(text_of(inputs, "p"));
      return solved({{"value", Json::real(distinct_letters(text_of(inputs, "p")) +
                                          10 * distinct_letters(text_of(inputs, "q")))}});
    };
  }

  // front_of solves the full input first and spends one run of the budget on it. The record and
  // the call count are cleared afterwards, so what a test sees are the solves of the prefix figure
  // alone.
  std::optional<FigureSpec> figure_of(std::vector<NamedInput> inputs, std::optional<std::uint64_t> budget = {}) {
    PlanFront front = front_of(std::move(inputs), budget);
    asked_.clear();
    new_calls();
    return prefix_figure(front.budget, front.context);
  }

  std::vector<std::string> asked_;
};

// A text qualifies with 3 to 400 characters, all of them letters or blanks. Digits, an apostrophe
// and a tab rule it out, while an accented letter in UTF-8 counts as a letter. The last two cases
// sit on either side of the upper limit: 401 characters fail, and the same text less one passes.
TEST_F(FigurePrefix, WordsAndPhrasesQualify) {
  const std::string long_text(401, 'a');
  const struct {
    std::string_view text;
    bool qualifies;
  } cases[] = {
      {"Hello World", true}, {"\xC3\xA9lan", true}, {"abc", true},  {"R2D2", false},          {"hi", false},
      {"a\tb c", false},     {"it's", false},       {"", false},    {std::string_view(long_text), false},
      {std::string_view(long_text).substr(1), true},
  };
  for (const auto& [text, qualifies] : cases) {
    const std::vector<NamedInput> inputs{text_input("p", std::string(text))};
    const std::vector<InputDescription> descriptions = describe_inputs(model_, "text_tools");
    EXPECT_EQ(prefix_text_inputs(inputs, descriptions, 2).size(), qualifies ? 1u : 0u) << text;
  }
  // Another declared type does not qualify, and the limit keeps the first texts.
  const std::vector<InputDescription> descriptions = describe_inputs(model_, "text_tools");
  // The value of mode would pass as a text, but mode is declared as another type. Of the remaining
  // three, the request's order decides, not the declared one, so r and p are kept and q is cut.
  const std::vector<NamedInput> inputs{json_input("mode", "\"aa bb\""), text_input("r", "one"),
                                       text_input("p", "two"), text_input("q", "three")};
  const std::vector<TextInput> texts = prefix_text_inputs(inputs, descriptions, 2);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].name, "r");
  EXPECT_EQ(texts[1].text, "two");
}

// Lengths are spread evenly and include both 1 and the full length. More runs than letters give
// each length once, with no duplicates; one run or none leaves just the full length, and an empty
// text gives no lengths.
TEST_F(FigurePrefix, LengthsAndLabels) {
  const struct {
    std::size_t length;
    std::uint64_t n;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {5, 8, {1, 2, 3, 4, 5}}, {100, 5, {1, 25, 50, 75, 100}}, {3, 2, {1, 3}}, {10, 1, {10}},
      {10, 0, {10}},           {5, 4, {1, 2, 3, 5}},           {0, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(prefix_lengths(c.length, c.n), c.lengths) << c.length << " " << c.n;

  // Four characters still fit a label whole; a longer prefix shows its last four after two dots.
  const std::vector<std::size_t> lengths{1, 4, 8};
  EXPECT_EQ(prefix_labels(lengths, collect_chars("alphabet")), (std::vector<std::string>{"a", "alph", "..abet"}));
  // Lengths count characters, not bytes: the first two characters here take three bytes, and a cut
  // by bytes would lose the t.
  const std::vector<std::size_t> accented{2, 7};
  EXPECT_EQ(prefix_labels(accented, collect_chars("\xC3\xA9tudiant")),
            (std::vector<std::string>{"\xC3\xA9t", "..dian"}));
}

TEST_F(FigurePrefix, OneTextGrowsLetterByLetter) {
  answer_by_letters();
  const auto spec = figure_of({text_input("p", "hello")});
  ASSERT_TRUE(spec);
  // The full text is missing from the list because its point reuses the answer already solved in
  // front.
  EXPECT_EQ(asked_, (std::vector<std::string>{"h", "he", "hel", "hell"}));
  EXPECT_EQ(spec->title, "Score of the text for growing prefixes of p");
  EXPECT_EQ(spec->caption,
            "Score of the text for the first 1, 2, ... letters of p; the last point is your full input (value = 4).");
  EXPECT_NE(spec->body.find(">Length of the prefix of p</text>"), std::string::npos);
  EXPECT_NE(spec->body.find("your full input"), std::string::npos);
  for (const std::string_view tick : {">1</text>", ">5</text>"})
    EXPECT_NE(spec->body.find(tick), std::string::npos) << tick;

  // Two runs left: lengths 1 and 5 only, two values at most.
  EXPECT_FALSE(figure_of({text_input("p", "hello")}, 3));
  // Length 5 again came from the answer in front, so one solve was made before the chart was given
  // up for too few distinct values.
  EXPECT_EQ(asked_, std::vector<std::string>{"h"});
}

// Goes through the whole planner instead of calling prefix_figure directly, which shows that the
// figure is offered for such a request and is the only one returned.
TEST_F(FigurePrefix, ThePlannerDrawsIt) {
  answer_by_letters();
  const std::vector<Figure> figures = plan_figure(model_, {"text_tools", {text_input("p", "hello")}, {}, {}, {}}, {});
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].title, "Score of the text for growing prefixes of p");
}

TEST_F(FigurePrefix, FlatOrUnplottableAnswersGiveNoChart) {
  figures_fixture::answer = [](const NativeInputs&) -> NativeResult { return solved({{"value", Json::real(3)}}); };
  EXPECT_FALSE(figure_of({text_input("p", "hello")}));

  // An answer series that is one entry of a list output.
  figures_fixture::answer = [](const NativeInputs& inputs) -> NativeResult {
    // The values do change with the prefix here, so it is the list form that rules the chart out,
    // not flatness.
    const double n = distinct_letters(text_of(inputs, "p"));
    return solved({{"value", Json::array({Json::real(n), Json::real(n + 1)})}});
  };
  EXPECT_FALSE(figure_of({text_input("p", "hello")}));
  // The list is recognised from the answer in front, before any run is spent on prefixes.
  EXPECT_EQ(new_calls(), 0);

  // No text of letters and blanks.
  answer_by_letters();
  EXPECT_FALSE(figure_of({text_input("p", "h3llo")}));
}

TEST_F(FigurePrefix, TwoTextsMapEveryPairOfPrefixes) {
  answer_by_letters();
  EXPECT_FALSE(figure_of({text_input("p", "abcd"), text_input("q", "wxyz")}, 9));  // 8 runs: a side of 2
  // A side of 2 is too small for a map, and that is settled from the budget before the first
  // solve.
  EXPECT_EQ(new_calls(), 0);

  const auto spec = figure_of({text_input("p", "abcd"), text_input("q", "wxyz")}, 17);  // 16 runs: 4 x 4
  ASSERT_TRUE(spec);
  // 4 x 4 = 16 cells less the bottom-right one, whose value is the answer in front.
  EXPECT_EQ(new_calls(), 15);
  EXPECT_EQ(spec->title, "Score of the text for the prefixes of p and q");
  EXPECT_EQ(spec->caption,
            "Each cell: score of the text for the first letters of p (row, its last letters shown) and of q "
            "(column); the bottom-right cell is your full input.");
  for (const std::string_view label : {">abc</text>", ">wxyz</text>"})
    EXPECT_EQ(count_of(spec->body, std::string(label)), 1u) << label;
  EXPECT_NE(spec->body.find(">44</text>"), std::string::npos);  // 4 + 10 x 4, bottom right

  // Three cells with a value are too few.
  figures_fixture::answer = [](const NativeInputs& inputs) -> NativeResult {
    // Only the length pairs (3, 4), (4, 3) and (4, 4) reach a sum of 7. Their values 3, 4 and 4
    // differ, so the map is refused for the number of its filled cells and not for being flat.
    if (text_of(inputs, "p").size() + text_of(inputs, "q").size() < 7) return Rejected{"q: too short"};
    return solved({{"value", Json::real(distinct_letters(text_of(inputs, "p")))}});
  };
  EXPECT_FALSE(figure_of({text_input("p", "abcd"), text_input("q", "wxyz")}, 17));
}

}  // namespace
}  // namespace nuvo
