// The genotype figures: bars per genotype of each gene, and a two-gene heat map.
#include "figures/genotype.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "figures_drawing_test_support.h"
#include "figures_text_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::solved;
using figures_fixture::text_input;
using figures_fixture::text_of;
using figures_test::count_of;

// Counts ASCII capitals only, so spaces and lower case add nothing: both AaBb and " AaBb " give 2.
// The result is a double so that it can go straight into the weighted sum of the answer.
double capitals(std::string_view text) {
  return static_cast<double>(std::ranges::count_if(text, [](char c) { return c >= 'A' && c <= 'Z'; }));
}

// The fill classes of the bars, left to right.
std::vector<std::string> bar_fills(const std::string& body) {
  // Searching for the prefix nuvop-b finds both nuvop-b and nuvop-b4; the text up to the closing
  // quote then tells them apart. The order is that of the rectangles in the body.
  std::vector<std::string> fills;
  const std::string open = "<rect class=\"";
  for (auto at = body.find(open + "nuvop-b"); at != std::string::npos; at = body.find(open + "nuvop-b", at + 1)) {
    const std::size_t start = at + open.size();
    fills.push_back(body.substr(start, body.find('"', start) - start));
  }
  return fills;
}

// Tests of the genotype figures over a solver that scores texts by their capitals. The weights 10,
// 1 and 100 keep p, q and r apart in the value: AaBb for both p and q gives 10 * 2 + 2 = 22. Each
// test sets the solver first, then calls figures_of and compares the figures with the solves they
// cost.
class FigureGenotype : public figures_fixture::TextFigureModel {
 protected:
  // value = 10 x the capitals of p + the capitals of q + 100 x those of r;
  // only the (p, q) pairs in `accepted` are answered when it is not empty.
  void answer_by_capitals(std::set<std::pair<std::string, std::string>> accepted = {}) {
    // The accepted set is captured by value because the solver outlives this call.
    figures_fixture::answer = [this, accepted](const NativeInputs& inputs) -> NativeResult {
      const std::string p = text_of(inputs, "p");
      const std::string q = text_of(inputs, "q");
      // Recorded before the check below, so refused pairs count as asked too.
      asked_.emplace_back(p, q);
      if (!accepted.empty() && !accepted.contains({p, q})) return Rejected{"p: not this cross"};
      const double value = 10 * capitals(p) + capitals(q) + 100 * capitals(text_of(inputs, "r"));
      return solved({{"value", Json::real(value)}});
    };
  }

  // Planning solves the entered inputs once, so both records are reset after front_of: asked_ is
  // cleared and new_calls() is read and dropped. What a test reads afterwards belongs to the
  // figures alone.
  std::vector<FigureSpec> figures_of(std::vector<NamedInput> inputs, std::optional<std::uint64_t> budget = {}) {
    PlanFront front = front_of(std::move(inputs), budget);
    asked_.clear();
    new_calls();
    return genotype_figures(front.context, front.budget);
  }

  // The p and q of each solve exactly as received, surrounding spaces included.
  std::vector<std::pair<std::string, std::string>> asked_;
};

// A genotype is a run of letter pairs, each pair one letter in either case and either order, with
// one to eight genes. AaB has an odd length, Ab mixes two letters, and nine genes are one too
// many. Digits, inner spaces and letters outside ASCII are refused.
TEST_F(FigureGenotype, ReadingGenotypes) {
  const struct {
    std::string_view text;
    std::size_t genes;  // 0: not a genotype
  } cases[] = {
      {"AaBb", 2}, {"aA", 1}, {"AA", 1},  {"aabB", 2}, {"AaBbCcDdEeFfGgHh", 8}, {"AaBbCcDdEeFfGgHhIi", 0},
      {"AaB", 0},  {"Ab", 0}, {"A1", 0},  {"", 0},     {"A\xC3\xA1", 0},        {"Aa Bb", 0},
  };
  for (const auto& [text, genes] : cases) {
    const auto read = read_genotype(text);
    EXPECT_EQ(read ? read->size() : 0u, genes) << text;
  }
  // The two letters of a gene keep the order typed; they are not sorted capital first.
  EXPECT_EQ(*read_genotype("aA"), (std::vector<Gene>{{'a', 'A'}}));
}

TEST_F(FigureGenotype, TwoCrossesGiveBarsAndAMap) {
  answer_by_capitals();
  const auto figures = figures_of({text_input("p", " AaBb "), text_input("q", "AaBb")});
  ASSERT_EQ(figures.size(), 2u);
  // Each of the two genes of q has three genotypes, one of them already answered, so the bars cost
  // 2 * 2 = 4 solves. The map has 3 * 3 = 9 cells less the entered one, which makes 8.
  EXPECT_EQ(asked_.size(), 4u + 8u);
  // The bars vary q, gene by gene; the map rewrites the first gene of both.
  EXPECT_EQ(asked_[0], (std::pair<std::string, std::string>{" AaBb ", "AABb"}));
  // The bar solves run AABb, aaBb, AaBB, Aabb: the entered genotype of each gene is skipped. p is
  // passed on with its spaces, while the map solves below use a rewritten p without them.
  EXPECT_EQ(asked_[3], (std::pair<std::string, std::string>{" AaBb ", "Aabb"}));
  EXPECT_EQ(asked_[4], (std::pair<std::string, std::string>{"AABb", "AABb"}));

  const FigureSpec& bars = figures[0];
  EXPECT_EQ(bars.title, "Score of the text for each genotype of each gene of q");
  EXPECT_EQ(bars.caption,
            "Each bar: score of the text with one gene of q changed to the genotype under it, every other gene and "
            "input as you entered them. Highlighted: your q = AaBb, which gives value = 22.");
  for (const std::string_view label :
       {">AA</text>", ">Aa</text>", ">aa</text>", ">BB</text>", ">Bb</text>", ">bb</text>"})
    EXPECT_EQ(count_of(bars.body, std::string(label)), 1u) << label;
  // The entered genotype, Aa and then Bb, is the middle bar of its group of three and has the
  // plain fill; the others have nuvop-b4.
  EXPECT_EQ(bar_fills(bars.body),
            (std::vector<std::string>{"nuvop-b4", "nuvop-b", "nuvop-b4", "nuvop-b4", "nuvop-b", "nuvop-b4"}));
  EXPECT_NE(bars.body.find(">Genotype of one gene of q</text>"), std::string::npos);

  const FigureSpec& map = figures[1];
  EXPECT_EQ(map.title, "Score of the text for every genotype of the first gene of p and q");
  EXPECT_EQ(map.caption,
            "Each cell: score of the text with the first gene of p (row) and of q (column) as labelled, every other "
            "gene and input as you entered them (your p = AaBb, q = AaBb; value = 22).");
  for (const std::string_view label : {">p AA</text>", ">p Aa</text>", ">p aa</text>", ">q AA</text>"})
    EXPECT_EQ(count_of(map.body, std::string(label)), 1u) << label;
}

// Goes through plan_figure rather than calling genotype_figures directly, so it also checks that
// the planner picks these figures and keeps the bars before the map.
TEST_F(FigureGenotype, ThePlannerDrawsBoth) {
  answer_by_capitals();
  const std::vector<Figure> figures =
      plan_figure(model_, {"text_tools", {text_input("p", "AaBb"), text_input("q", "AaBb")}, {}, {}, {}}, {});
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_TRUE(figures[0].title.ends_with("for each genotype of each gene of q"));
  EXPECT_TRUE(figures[1].title.ends_with("for every genotype of the first gene of p and q"));
}

// The bars stay in the order AA, Aa, aa, so the highlight moves with what was entered. A typed aA
// keeps its spelling under the middle bar; when the entered genotype is AA or aa, the middle label
// is written Aa.
TEST_F(FigureGenotype, TheEnteredGenotypeIsHighlighted) {
  const struct {
    std::string_view entered;
    std::vector<std::string> fills;
    std::string_view heterozygote;
  } cases[] = {
      {"aA", {"nuvop-b4", "nuvop-b", "nuvop-b4"}, ">aA</text>"},
      {"AA", {"nuvop-b", "nuvop-b4", "nuvop-b4"}, ">Aa</text>"},
      {"aa", {"nuvop-b4", "nuvop-b4", "nuvop-b"}, ">Aa</text>"},
  };
  for (const auto& [entered, fills, heterozygote] : cases) {
    answer_by_capitals();
    const auto figures = figures_of({text_input("p", "Aa"), text_input("q", std::string(entered))});
    ASSERT_FALSE(figures.empty()) << entered;
    EXPECT_EQ(bar_fills(figures[0].body), fills) << entered;
    EXPECT_NE(figures[0].body.find(heterozygote), std::string::npos) << entered;
  }
}

// With three crosses the bars vary only the last one, r, and the map takes p and q, so all three
// inputs are covered.
TEST_F(FigureGenotype, ThreeCrossesBarTheLastAndMapTheFirstTwo) {
  answer_by_capitals();
  const auto figures = figures_of({text_input("p", "Aa"), text_input("q", "aa"), text_input("r", "AA")});
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_NE(figures[0].body.find(">Genotype of one gene of r</text>"), std::string::npos);
  EXPECT_TRUE(figures[1].title.ends_with(" of p and q")) << figures[1].title;
}

// Two text inputs with the same gene letters are needed: a lone cross fails, and so do AaBb and
// AaCc, which share only the first gene.
TEST_F(FigureGenotype, NoFiguresWithoutTwoCrossesOfTheSameGenes) {
  answer_by_capitals();
  EXPECT_TRUE(figures_of({text_input("p", "AaBb")}).empty());
  EXPECT_TRUE(figures_of({text_input("p", "AaBb"), text_input("q", "AaCc")}).empty());
  // A choice input is no genotype, whatever its value.
  EXPECT_TRUE(figures_of({json_input("mode", "\"AaBb\""), text_input("p", "AaBb")}).empty());
  // figures_of resets the count, so this covers the last call: the choice input is turned down
  // without a solve.
  EXPECT_EQ(new_calls(), 0);
}

// Bars for eight genes need 8 * 2 = 16 solves, more than the 10 left, so they are left out as a
// whole. The map varies only the first gene of each cross and still fits with its 8.
TEST_F(FigureGenotype, FewRunsLeftSkipTheBarsButNotTheMap) {
  answer_by_capitals();
  const std::string genes = "AaBbCcDdEeFfGgHh";
  const auto figures = figures_of({text_input("p", genes), text_input("q", genes)}, 11);  // 10 runs left
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_TRUE(figures[0].title.starts_with("Score of the text for every genotype of the first gene"));
  EXPECT_EQ(new_calls(), 8);
}

TEST_F(FigureGenotype, TooFewValuesDrawNothing) {
  // Besides the entered AaBb only q = AABb answers: two bars, two cells.
  answer_by_capitals({{"AaBb", "AaBb"}, {"AaBb", "AABb"}});
  std::vector<NamedInput> inputs{text_input("p", "AaBb"), text_input("q", "AaBb")};
  auto figures = figures_of(inputs);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_TRUE(figures[0].title.ends_with("for each genotype of each gene of q"));

  // Without the answer's own value the entered bar is empty too: one bar left.
  PlanFront front = front_of(inputs);
  // Overwrites the entered answer in the context after planning, since the figures take the
  // entered value from there instead of solving for it again.
  front.context.outputs.front().value = Json::string("n/a");
  EXPECT_TRUE(genotype_figures(front.context, front.budget).empty());

  // Three finite cells are not enough for a map.
  answer_by_capitals({{"AaBb", "AaBb"}, {"AaBb", "AABb"}, {"AaBb", "aaBb"}});
  // The three accepted pairs all have p = AaBb, so they fill just one row of the map, while the
  // bars, which vary only q, gain a value.
  figures = figures_of(inputs);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_TRUE(figures[0].title.ends_with("for each genotype of each gene of q"));
}

}  // namespace
}  // namespace nuvo
