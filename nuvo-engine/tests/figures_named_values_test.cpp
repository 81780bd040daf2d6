// Bar figures of plain numbers: an output of named numbers, and the scalar
// outputs of one unit side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/named_values.h"
#include "figures_drawing_test_support.h"

namespace nuvo {
namespace {

using figures_test::count_of;
using figures_test::output;

// Sets just the outputs and the headline and leaves the rest of PlanContext at its defaults, so a
// figure here depends on nothing but these outputs, the headline and the minimum passed beside
// them.
PlanContext context_of(std::vector<OutputEntry> outputs) {
  PlanContext context;
  context.outputs = std::move(outputs);
  context.headline = "the headline";
  return context;
}

// {"k0": 0, "k1": 1, ...} with n numbers.
std::string object_of(std::size_t n) {
  std::string text = "{";
  for (std::size_t i = 0; i < n; ++i)
    text += (i > 0 ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
  return text + "}";
}

// The class name is left open, without its closing quote, so a rect counts whichever class
// starting with nuvop-b it carries.
std::size_t bars_in(const std::string& body) { return count_of(body, "<rect class=\"nuvop-b"); }

// Each case pairs one object with the minimum count of numbers it must hold. An object of exactly
// re and im reads as one complex number and is refused even at a minimum of 1, while re beside
// scale is two ordinary bars. 30 members are drawn and 31 are refused whole, not cut. Texts do not
// count towards the minimum: one number beside a text fails at 2 and gives one bar at 1.
TEST(FigureNamedValues, WhichObjectsCount) {
  struct Case {
    const char* value;
    std::size_t least;
    std::size_t bars;  // 0: no figure
  };
  // The table below keeps c_str() pointers into these two strings, so they must be named locals
  // that outlive it.
  const std::string thirty = object_of(30), thirty_one = object_of(31);
  const Case cases[] = {
      {"{\"re\": 1, \"im\": 2}", 1, 0},
      {"{\"re\": 1, \"scale\": 2}", 2, 2},
      {thirty_one.c_str(), 1, 0},
      {thirty.c_str(), 2, 30},
      {"{\"a\": 1, \"b\": \"text\"}", 2, 0},
      {"{\"a\": 1, \"b\": \"text\"}", 1, 1},
      {"{\"a\": \"x\", \"b\": \"y\"}", 1, 0},
      {"{\"a\": 1, \"b\": 1e999}", 2, 0},
      {"{}", 0, 0},
      {"[1, 2]", 1, 0},
  };
  for (const Case& c : cases) {
    const auto spec = named_values_figure(context_of({output("w", c.value)}), c.least);
    EXPECT_EQ(spec.has_value(), c.bars > 0) << c.value << " with " << c.least;
    if (spec) {
      EXPECT_EQ(bars_in(spec->body), c.bars) << c.value;
    }
  }
}

TEST(FigureNamedValues, FirstQualifyingOutputWithItsTexts) {
  // The first output is a complex pair and the second has one number where two are needed, so the
  // third is the one drawn.
  const auto spec = named_values_figure(
      context_of({output("z", "{\"re\": 1, \"im\": 2}"), output("one", "{\"a\": 1}"),
                  output("weights", "{\"alpha\": 0.25, \"a very long key\": 12345.678}", "kg", "the weights")}),
      2);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The weights, as computed");
  // The caption writes the key in full and rounds 12345.678 to 12346, while the label under the
  // bar is cut to its first six characters.
  EXPECT_EQ(spec->caption, "The weights for your inputs: alpha 0.25, a very long key 12346.");
  EXPECT_NE(spec->body.find(">a very...</text>"), std::string::npos) << spec->body;
  EXPECT_NE(spec->body.find(">The weights (kg)</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">the headline</text>"), std::string::npos);
}

TEST(FigureSideBySide, LargestUnitGroupWins) {
  struct Case {
    std::vector<std::string> units;
    std::size_t least;
    std::vector<std::string> drawn;  // empty: no figure
  };
  // With a minimum of 1 and three different units each group has one member, and the first
  // output's group wins; the same units at 2 give no figure.
  const Case cases[] = {
      {{"kg", "kg", "s"}, 2, {"o0", "o1"}},
      {{"s", "kg", "kg"}, 2, {"o1", "o2"}},
      {{"kg", "s", "m"}, 1, {"o0"}},
      {{"kg", "s", "m"}, 2, {}},
      {{"kg", "s", "s", "kg"}, 2, {"o0", "o3"}},  // a tie keeps the first group
  };
  for (const Case& c : cases) {
    std::vector<OutputEntry> outputs;
    for (std::size_t i = 0; i < c.units.size(); ++i)
      outputs.push_back(output("o" + std::to_string(i), std::to_string(i + 1), c.units[i]));
    const auto spec = side_by_side_figure(context_of(outputs), c.least);
    ASSERT_EQ(spec.has_value(), !c.drawn.empty()) << c.units.size() << " " << c.least;
    if (!spec) continue;
    EXPECT_EQ(bars_in(spec->body), c.drawn.size());
    for (const std::string& name : c.drawn)
      EXPECT_NE(spec->body.find(">" + name + "</text>"), std::string::npos) << name;
  }
}

TEST(FigureSideBySide, OnlyNumbersTakePart) {
  // 1e999 overflows a double, so it is left out like the null, the text and the list. That leaves
  // f and g, just enough for the minimum of 2. Output g has no description here, and the caption
  // repeats its name in the brackets.
  const auto spec = side_by_side_figure(
      context_of({output("none", "null"), output("text", "\"x\""), output("list", "[1, 2]"), output("inf", "1e999"),
                  output("f", "3", "kg", "forecast value"), output("g", "4", "kg")}),
      2);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The computed values side by side");
  EXPECT_EQ(spec->caption, "Every answer of one unit for your inputs: f (forecast value) = 3; g (g) = 4.");
  EXPECT_EQ(bars_in(spec->body), 2u);
  EXPECT_FALSE(side_by_side_figure(context_of({output("none", "null"), output("text", "\"x\"")}), 1));
  // Answers of one level that differ in their 10th digit: the caption
  // tells them apart.
  const auto level = side_by_side_figure(
      context_of({output("f", "1000000001", "kg", "forecast value"), output("g", "1000000002", "kg")}), 2);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->caption,
            "Every answer of one unit for your inputs: f (forecast value) = 1000000001; g (g) = 1000000002.");
}

TEST(FigureSideBySide, OneMember) {
  const auto spec = side_by_side_figure(context_of({output("f", "3.14159", "kg", "forecast value")}), 1);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The computed forecast value");
  EXPECT_EQ(spec->caption, "The answer for your inputs: f (forecast value) = 3.142.");
}

// Of the 15 outputs the first 12, numbers 0 to 11, are kept in both the bars and the caption. The
// full stop after 11 in the searched text proves that the list ends there.
TEST(FigureSideBySide, AtMostTwelve) {
  std::vector<OutputEntry> outputs;
  for (int i = 0; i < 15; ++i) outputs.push_back(output("output_number_" + std::to_string(i), std::to_string(i)));
  const auto spec = side_by_side_figure(context_of(outputs), 2);
  ASSERT_TRUE(spec);
  EXPECT_EQ(bars_in(spec->body), 12u);
  EXPECT_NE(spec->caption.find("output_number_11 (output_number_11) = 11."), std::string::npos) << spec->caption;
  EXPECT_EQ(spec->caption.find("output_number_12"), std::string::npos);
  EXPECT_NE(spec->body.find(">out...</text>"), std::string::npos);  // 12 bars: the chart cuts labels to 6
}

// A unit of "1" or an empty one adds no brackets to the axis title.
TEST(FigureSideBySide, ValueAxisTitle) {
  const std::pair<std::string, std::string> cases[] = {
      {"1", ">Value</text>"}, {"", ">Value</text>"}, {"kg", ">Value (kg)</text>"}};
  for (const auto& [unit, title] : cases) {
    const auto spec = side_by_side_figure(context_of({output("a", "1", unit), output("b", "2", unit)}), 2);
    ASSERT_TRUE(spec);
    EXPECT_NE(spec->body.find(title), std::string::npos) << unit;
  }
}

}  // namespace
}  // namespace nuvo
