/*
 * Checks how the inputs of a request become sweep plans, the choices of what a figure may vary.
 * describe_inputs gives the type, unit, limits and choices of each input, and sweep_plans matches
 * the request against them to produce plans for whole numbers, list entries, matrix cells or
 * numbers inside a text. The tests cover which values qualify, which kinds give way to others, and
 * the limit of ten plans. The last one covers keep_sweep_plan, a later filter that drops numbers
 * naming nodes of a graph.
 */
#include "figures/inputs.h"

#include <gtest/gtest.h>

#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::FigureModel;
using figures_fixture::json_input;
using figures_fixture::text_input;

// The indices follow the order in which the model declares its inputs. A boolean is described as a
// choice between true and false, and an unknown key gives an empty list, not an error.
TEST_F(FigureModel, InputDescriptions) {
  const std::vector<InputDescription> d = describe_inputs(model_, "drift_forecast");
  ASSERT_EQ(d.size(), 9u);
  EXPECT_EQ(d[0].label(), "the level");
  EXPECT_EQ(d[0].unit, "");
  EXPECT_EQ(d[1].type, "integer");
  EXPECT_EQ(d[1].min, 1.0);
  EXPECT_EQ(d[2].label(), "load");  // no meaning: the symbol
  EXPECT_EQ(d[2].unit, "kg");
  EXPECT_EQ(d[6].choices, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(d[7].choices, (std::vector<std::string>{"true", "false"}));
  EXPECT_TRUE(describe_inputs(model_, "no_such_key").empty());
}

// The number must come first, and what follows must read as a unit. The Unicode minus sign counts
// as a minus, and the e of 3e is a unit because no exponent digits follow it. Expressions such as
// 2*x and 1-2 are refused whole instead of being cut after the first number, and 1e999 is refused
// because it overflows a double.
TEST(FigureInputs, SplitNumberText) {
  const struct {
    std::string_view text;
    std::optional<std::pair<double, std::string>> split;
  } cases[] = {
      {" 12 kg ", std::pair{12.0, std::string("kg")}},
      {"\u22122.5", std::pair{-2.5, std::string()}},
      {"+1.5e3 m/s", std::pair{1500.0, std::string("m/s")}},
      {"3e", std::pair{3.0, std::string("e")}},
      {".5", std::pair{0.5, std::string()}},
      {"2*x", std::nullopt},
      {"2 (x)", std::nullopt},
      {"1-2", std::nullopt},
      {"kg 12", std::nullopt},
      {"-.", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const auto& [text, split] : cases) EXPECT_EQ(split_number_text(text), split) << text;
}

class FigureSweepPlans : public FigureModel {
 protected:
  std::vector<SweepPlan> plans(std::vector<NamedInput> inputs) {
    return sweep_plans(describe_inputs(model_, "drift_forecast"), inputs);
  }
};

// Plans follow the request, so h comes before x although the model declares x first. The input
// unknown to the model and the choice input are dropped without affecting the others.
TEST_F(FigureSweepPlans, WholeInputsInRequestOrder) {
  const std::vector<SweepPlan> p = plans({json_input("h", "3"), json_input("x", "58"), text_input("load", "12 kg"),
                                          json_input("unknown", "1"), json_input("mode", "\"a\"")});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].name, "h");
  EXPECT_TRUE(p[0].integer);
  EXPECT_EQ(p[0].min, 1.0);
  EXPECT_EQ(p[0].label, "Horizon");
  EXPECT_EQ(p[1].value, 58.0);
  EXPECT_FALSE(p[1].integer);
  EXPECT_EQ(p[2].value, 12.0);
  EXPECT_EQ(p[2].written_unit, "kg");
  EXPECT_EQ(p[2].unit, "kg");
  EXPECT_EQ(plans({json_input("load", "4")})[0].unit, "kg");  // the kind's unit when none is written
  EXPECT_EQ(plans({text_input("x", "\u22124")})[0].value, -4.0);
  // An integer input gives no plan for a fraction, for 2e16, which lies beyond 2^53 where doubles
  // start to skip integers, or for a string with a unit.
  for (std::string_view h : {"3.5", "2e16", "\"3 kg\""}) EXPECT_TRUE(plans({json_input("h", h)}).empty()) << h;
  EXPECT_TRUE(plans({text_input("x", "2*x")}).empty());
}

TEST_F(FigureSweepPlans, ListEntriesCellsAndNumbersInTexts) {
  const std::vector<SweepPlan> entries = plans({json_input("w", "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]")});
  // Only the first six of the ten entries are varied, but each plan keeps all ten values in
  // base_values, so that the list can be put together again with one entry changed.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].label, "the weights, entry 1");
  EXPECT_EQ(entries[5].label, "the weights, entry 6");
  EXPECT_EQ(entries[5].value, 6.0);
  EXPECT_EQ(entries[5].base_values.size(), 10u);
  EXPECT_TRUE(entries[5].element);
  std::string long_list = "[1";
  // The leading 1 and 64 more make 65 entries, which is too long for the list to be varied at all.
  for (int i = 0; i < 64; ++i) long_list += ", 1";
  EXPECT_TRUE(plans({json_input("w", long_list + "]")}).empty());

  const std::vector<SweepPlan> cells = plans({text_input("m", "1 2 3; 4 5 6")});
  // Only the first four of the six cells are taken, row by row. With three columns, index 3 is the
  // first cell of row 2.
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[3].label, "the grid, row 2 column 1");
  EXPECT_EQ(cells[3].value, 4.0);
  EXPECT_EQ(cells[3].columns, 3u);
  EXPECT_TRUE(cells[3].matrix);
  // Cells only when nothing else can vary.
  EXPECT_EQ(plans({text_input("m", "1 2; 3 4"), json_input("x", "1")}).size(), 1u);

  const std::vector<SweepPlan> text = plans({text_input("spec", "AR 3 then 12.5 and 1234567 or 7")});
  // Of the four numbers only 3 and 7 qualify; 12.5 and 1234567 are passed over. The template marks
  // the characters of the number as a half-open range, 3 to 4 here, so a new value can replace
  // exactly those.
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].value, 3.0);
  EXPECT_EQ(text[0].label, "the number 3 in spec (AR 3 then 12.5 and 12...)");
  ASSERT_TRUE(text[0].text_template.has_value());
  EXPECT_EQ(text[0].text_template->start, 3u);
  EXPECT_EQ(text[0].text_template->end, 4u);
  EXPECT_EQ(text[1].value, 7.0);
  EXPECT_TRUE(text[1].integer);
  EXPECT_EQ(text[1].min, 0.0);
  EXPECT_EQ(plans({text_input("spec", "AR 007")})[0].label, "the number 7 in spec (AR 007)");
  // Boolean data keeps its numbers.
  EXPECT_TRUE(plans({text_input("spec", "a = 1, b = 0")}).empty());
  EXPECT_TRUE(plans({text_input("spec", "a and 1")}).empty());
}

TEST_F(FigureSweepPlans, TheValueIsKeptAsTyped) {
  const struct {
    NamedInput input;
    std::size_t plan;
    const char* written;
  } cases[] = {
      {text_input("x", " -1099.980 "), 0, "-1099.980"},
      {text_input("load", "12.50 kg"), 0, "12.50"},
      {text_input("w", "98.6, 98.600001, 9.86e1"), 2, "9.86e1"},
      {json_input("w", "[1.50, 2, 3]"), 0, "1.50"},
      {text_input("m", "1.0 2; 3 4"), 0, ""},  // a matrix cell's text is not kept
  };
  for (const auto& c : cases) {
    const std::vector<SweepPlan> p = plans({c.input});
    // Guards the index used below, since a case may name a later plan than the input gives.
    ASSERT_GT(p.size(), c.plan) << c.input.name;
    EXPECT_EQ(p[c.plan].written, c.written) << c.input.name;
  }
}

// Twelve whole inputs already exceed the limit, so the first ten are kept and no entry of w gets
// in.
TEST_F(FigureSweepPlans, MergingKeepsTenPlans) {
  std::vector<NamedInput> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(json_input("x", std::to_string(i + 1)));
  twelve.push_back(json_input("w", "[1, 2]"));
  const std::vector<SweepPlan> first_ten = plans(twelve);
  ASSERT_EQ(first_ten.size(), 10u);
  EXPECT_EQ(first_ten.back().value, 10.0);
  EXPECT_FALSE(first_ten.back().element);

  std::vector<NamedInput> mixed(twelve.begin(), twelve.begin() + 4);
  mixed.push_back(json_input("w", "[1, 2, 3, 4, 5, 6]"));
  mixed.push_back(text_input("spec", "AR(2) MA(1)"));
  // Four whole inputs and six list entries fill the ten places exactly, so the numbers in spec are
  // left out: whole inputs come first, then entries, then numbers in texts.
  const std::vector<SweepPlan> merged = plans(mixed);
  ASSERT_EQ(merged.size(), 10u);
  EXPECT_EQ(merged[9].label, "the weights, entry 6");
}

// The edges 1-2 and 2-3 name three nodes, each listed once, and the graph text itself gives no
// plan. Changing x = 2 could be mistaken for changing node 2, so that plan is dropped; 2.5 matches
// no node name and is kept.
TEST_F(FigureSweepPlans, NodesOfAGraphAreNotVaried) {
  const std::vector<InputDescription> d = describe_inputs(model_, "drift_forecast");
  const std::vector<NamedInput> inputs{text_input("g", "1-2, 2-3"), json_input("x", "2"), json_input("h", "2")};
  const std::vector<std::string> nodes = edge_node_names(d, inputs);
  EXPECT_EQ(nodes, (std::vector<std::string>{"1", "2", "3"}));
  const std::vector<SweepPlan> p = sweep_plans(d, inputs);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FALSE(keep_sweep_plan(nodes, d, p[0]));  // a number that names a node
  EXPECT_TRUE(keep_sweep_plan(nodes, d, p[1]));   // an integer input is not a node
  SweepPlan fraction = p[0];
  fraction.value = 2.5;
  EXPECT_TRUE(keep_sweep_plan(nodes, d, fraction));
}

}  // namespace
}  // namespace nuvo
