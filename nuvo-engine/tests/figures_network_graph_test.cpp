// The network graph of an edge-list input or an answer's node pairs.
#include "figures/network_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures_drawing_test_support.h"
#include "figures_text_fixture.h"

namespace nuvo {
namespace {

using figures_fixture::json_input;
using figures_fixture::solved;
using figures_fixture::text_input;
using figures_test::count_of;

// "n0-n1 1, n1-n2 1, ...": a path of `edges` weighted edges.
std::string path_edges(std::size_t edges) {
  // A path of n edges has n + 1 nodes: path_edges(2) is "n0-n1 1, n1-n2 1". The size limits below
  // count both.
  std::string text;
  for (std::size_t i = 0; i < edges; ++i) {
    if (i > 0) text += ", ";
    text += "n" + std::to_string(i) + "-n" + std::to_string(i + 1) + " 1";
  }
  return text;
}

// The same edge A-B, `edges` times.
std::string repeated_edge(std::size_t edges) {
  std::string text = "A-B";
  for (std::size_t i = 1; i < edges; ++i) text += ", A-B";
  return text;
}

// answer_with replaces the shared figures_fixture::answer, so a test calls it before figure_of,
// which plans the inputs and hands the resulting context to network_figure. A later answer_with in
// the same test affects only the figures made after it.
class FigureNetwork : public figures_fixture::TextFigureModel {
 protected:
  // The answer: value 1 and the given outputs.
  void answer_with(std::vector<NativeOutput> outputs) {
    // The value goes in front, so the given outputs are never the first of the answer. The lambda
    // below copies the vector, because it is called after this method has returned.
    outputs.insert(outputs.begin(), NativeOutput{"value", Json::real(1)});
    figures_fixture::answer = [outputs](const NativeInputs&) -> NativeResult { return solved(outputs); };
  }

  std::optional<FigureSpec> figure_of(std::vector<NamedInput> inputs) {
    PlanFront front = front_of(std::move(inputs));
    return network_figure(front.context);
  }
};

// The text must be valid JSON, since the parsed result is dereferenced without a check.
NativeOutput native_output(std::string name, std::string_view json) { return {std::move(name), *parse_json(json)}; }

TEST_F(FigureNetwork, EdgesOfAnInputOnACircle) {
  answer_with({});
  const auto spec = figure_of({text_input("g", "A-B 4, B-C 2")});
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The network of g (3 nodes, 2 edges)");
  EXPECT_EQ(spec->caption, "The 2 edges as given (weights written on them), drawn with the nodes on a circle.");
  // The nodes are spaced evenly clockwise from the top, on a ring centred at (300, 165) that is
  // 109 high and 136.25 wide from its centre. B is 120 degrees on from A: x = 300 + 136.25 * 0.866
  // = 418.0 and y = 165 + 109 * 0.5 = 219.5. C mirrors it at x = 182.0.
  EXPECT_NE(spec->body.find("<line class=\"nuvop-k\" x1=\"300.0\" y1=\"56.0\" x2=\"418.0\" y2=\"219.5\"/>"),
            std::string::npos);
  EXPECT_NE(spec->body.find("<circle class=\"nuvop-d4\" cx=\"300.0\" cy=\"56.0\" r=\"13\"/>"
                            "<text class=\"nuvop-bt\" x=\"300.0\" y=\"60.5\" text-anchor=\"middle\">A</text>"),
            std::string::npos);
  EXPECT_NE(spec->body.find("<circle class=\"nuvop-d4\" cx=\"182.0\" cy=\"219.5\" r=\"13\"/>"), std::string::npos);
  EXPECT_EQ(count_of(spec->body, "<text class=\"nuvop-vt\""), 2u);
  EXPECT_NE(spec->body.find("text-anchor=\"middle\">4</text>"), std::string::npos);
}

TEST_F(FigureNetwork, ThePlannerDrawsIt) {
  answer_with({});
  const std::vector<Figure> figures =
      plan_figure(model_, {"text_tools", {text_input("g", "A-B 4, B-C 2")}, {}, {}, {}}, {});
  ASSERT_FALSE(figures.empty());
  EXPECT_EQ(figures[0].title, "The network of g (3 nodes, 2 edges)");
}

// Several limits meet here. Weights are written up to 30 edges and dropped at 31. Nodes have
// radius 13 up to 16 nodes (15 path edges) and 9 from 17. A path of 31 edges has 32 nodes and is
// drawn, one of 32 edges has 33 and is not. Repeating A-B keeps two nodes, which isolates the edge
// limit: 60 are drawn, 61 are not.
TEST_F(FigureNetwork, SizesAndLimits) {
  answer_with({});
  const struct {
    std::string edges;
    bool figure;
    std::size_t weights;      // weight labels written
    std::string_view radius;  // of the nodes
  } cases[] = {
      {path_edges(30), true, 30, "r=\"9\""},  {path_edges(31), true, 0, "r=\"9\""},
      {path_edges(15), true, 15, "r=\"13\""}, {path_edges(16), true, 16, "r=\"9\""},
      {path_edges(32), false, 0, ""},         {"A-A", true, 0, "r=\"13\""},
      {repeated_edge(60), true, 0, "r=\"13\""}, {repeated_edge(61), false, 0, ""},
  };
  for (const auto& c : cases) {
    const auto spec = figure_of({text_input("g", c.edges)});
    ASSERT_EQ(spec.has_value(), c.figure) << c.edges;
    if (!spec) continue;
    EXPECT_EQ(count_of(spec->body, "<text class=\"nuvop-vt\""), c.weights) << c.edges;
    // The caption may speak of weights only when the labels are really written, so 31 weighted
    // edges lose both.
    EXPECT_EQ(spec->caption.find("weights") != std::string::npos, c.weights > 0) << c.edges;
    EXPECT_NE(spec->body.find(std::string(c.radius)), std::string::npos) << c.edges;
  }
  // A self-loop: one node, one line of no length.
  const auto loop = figure_of({text_input("g", "A-A")});
  EXPECT_EQ(loop->title, "The network of g (1 nodes, 1 edges)");
  EXPECT_NE(loop->body.find("x1=\"300.0\" y1=\"56.0\" x2=\"300.0\" y2=\"56.0\""), std::string::npos);
  // A long name shows its first character.
  const auto named = figure_of({text_input("g", "Alpha-Bee")});
  // Five characters are too many for a node and three fit, so Alpha is shortened and Bee is not.
  EXPECT_NE(named->body.find(">A...</text>"), std::string::npos);
  EXPECT_NE(named->body.find(">Bee</text>"), std::string::npos);
}

TEST_F(FigureNetwork, NumberedNodesGoToTheMatrixCoordinates) {
  answer_with({});
  // A node's number is its row in coords, counted from 0, so node 2 lies at (5, 5). One scale of
  // about 20.18 pixels per unit serves both axes: 10 across is 400.9 - 199.1 = 201.8 pixels, and 5
  // up is half of that, from 211.4 to 110.6.
  const auto placed = figure_of({text_input("g", "0 1, 1 2"), text_input("coords", "0 0; 10 0; 5 5")});
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->caption, "The 2 edges as given, drawn at the given coordinates.");
  // Equal units on both axes: the span of 10 across x and 5 up y.
  EXPECT_NE(placed->body.find("<line class=\"nuvop-k\" x1=\"199.1\" y1=\"211.4\" x2=\"400.9\" y2=\"211.4\"/>"),
            std::string::npos);
  EXPECT_NE(placed->body.find("cx=\"300.0\" cy=\"110.6\""), std::string::npos);

  // Names that are no row numbers, a row that does not exist, or places too
  // far apart to scale: the circle.
  const struct {
    std::string_view edges, coordinates;
  } circled_cases[] = {
      {"A B, B C", "0 0; 10 0; 5 5"}, {"0 1, 1 3", "0 0; 10 0; 5 5"}, {"0 1, 1 2", "1e308 0; -1e308 0; 0 0"},
      {"0 1, 1 2", "0 0 1; 10 0 1; 5 5 1"},
  };
  // Coordinates that cannot be used cost the placement, not the figure. In the second case the
  // rows are 0 to 2, so node 3 has none. In the third the span of 2e308 overflows to infinity,
  // which could turn positions into NaN. The last matrix has three columns instead of two.
  for (const auto& [edges, coordinates] : circled_cases) {
    const auto circled =
        figure_of({text_input("g", std::string(edges)), text_input("coords", std::string(coordinates))});
    ASSERT_TRUE(circled) << edges;
    EXPECT_TRUE(circled->caption.ends_with("drawn with the nodes on a circle.")) << coordinates;
    EXPECT_EQ(circled->body.find("NaN"), std::string::npos) << coordinates;
  }
}

// Whether nodes are filled depends on the output's name and on how many nodes it picks out:
// best_node fills C, but the same text under the name answer does not. A path of A and B is marked
// among three nodes and not in a graph of just those two, where it would single out nothing. The
// number 2 matches the node written 2. A list with one number per node, such as degrees, is
// written under the nodes instead.
TEST_F(FigureNetwork, NodesTheAnswerNames) {
  const struct {
    std::vector<NativeOutput> outputs;
    std::string_view edges;
    std::string_view caption_end;
    std::size_t filled;
  } cases[] = {
      {{native_output("best_node", "\"C\"")}, "A-B, B-C", " Filled: nodes named by the answer (C).", 1},
      {{native_output("answer", "\"C\"")}, "A-B, B-C", "drawn with the nodes on a circle.", 0},
      {{native_output("path", "[\"A\", \"B\"]")}, "A-B, B-C", " Filled: nodes named by the answer (A, B).", 2},
      {{native_output("path", "[\"A\", \"B\"]")}, "A-B", "drawn with the nodes on a circle.", 0},
      {{native_output("nearest", "2")}, "1-2 5", " Filled: nodes named by the answer (2).", 1},
      {{native_output("degrees", "[2, 1, 1]")}, "A-B, B-C", " Under each node: its degrees.", 0},
  };
  for (const auto& c : cases) {
    answer_with(c.outputs);
    const auto spec = figure_of({text_input("g", std::string(c.edges))});
    ASSERT_TRUE(spec) << c.caption_end;
    EXPECT_TRUE(spec->caption.ends_with(c.caption_end)) << spec->caption;
    // The closing quote keeps the ordinary nodes, of class nuvop-d4, out of this count.
    EXPECT_EQ(count_of(spec->body, "<circle class=\"nuvop-d\""), c.filled) << c.caption_end;
  }
  answer_with({native_output("degrees", "[2, 1, 1.23456]")});
  const auto spec = figure_of({text_input("g", "A-B, B-C")});
  // A is at y = 56, and its degree is written 28 below the centre, clear of the circle of radius
  // 13.
  EXPECT_NE(spec->body.find("<text class=\"nuvop-vt\" x=\"300.0\" y=\"84.0\" text-anchor=\"middle\">2</text>"),
            std::string::npos);
  EXPECT_NE(spec->body.find(">1.23</text>"), std::string::npos);
}

TEST_F(FigureNetwork, NodesTheInputsName) {
  answer_with({});
  // Input n is a plain number that equals a node's name, so that node gets a ring of radius 18, 5
  // more than the node's own 13.
  const auto numbered = figure_of({text_input("g", "0 1, 1 2, 2 3, 3 4"), json_input("n", "2")});
  ASSERT_TRUE(numbered);
  EXPECT_TRUE(numbered->caption.ends_with(" Ringed: nodes named in the inputs (2).")) << numbered->caption;
  EXPECT_EQ(count_of(numbered->body, "<circle class=\"nuvop-k\""), 1u);
  EXPECT_NE(numbered->body.find("r=\"18.0\"/>"), std::string::npos);

  // The text is split at commas and semicolons alike, and the repeated A is named once in the
  // caption.
  const auto lettered = figure_of({text_input("g", "A-B, B-C, C-D"), text_input("p", "A, C; A")});
  EXPECT_TRUE(lettered->caption.ends_with(" Ringed: nodes named in the inputs (A, C).")) << lettered->caption;
  // As many pieces as nodes, or a piece that is no node: no ring.
  for (const std::string_view text : {"A B C A", "A E"}) {
    const auto unringed = figure_of({text_input("g", "A-B, B-C, C-D"), text_input("p", std::string(text))});
    EXPECT_EQ(count_of(unringed->body, "<circle class=\"nuvop-k\""), 0u) << text;
  }
}

TEST_F(FigureNetwork, EdgesOfTheAnswer) {
  // The input x holds no edges, so the pairs come from the answer. A pair may mix texts and
  // numbers: 3 becomes a node named 3.
  answer_with({native_output("edges", R"([["A", "B"], ["B", 3]])")});
  const auto spec = figure_of({json_input("x", "1")});
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The computed edges as a graph");
  EXPECT_EQ(spec->caption, "The 2 edges as given, drawn with the nodes on a circle.");
  EXPECT_NE(spec->body.find(">3</text>"), std::string::npos);

  // One item that is not a pair refuses the whole list; the good pair before it is not drawn
  // alone.
  for (const std::string_view edges : {R"([["A", "B"], ["B"]])", R"([["A", "B"], "B"])"}) {
    answer_with({native_output("edges", edges)});
    EXPECT_FALSE(figure_of({json_input("x", "1")})) << edges;
  }
  // A well-formed list of pairs under the name weights is not taken for edges.
  answer_with({native_output("weights", R"([["A", "B"]])")});
  EXPECT_FALSE(figure_of({json_input("x", "1")}));

  // A longer list than a graph shows is not cut to its first 60 pairs.
  for (const std::size_t pairs : {60, 61}) {
    // The remainder by 20 keeps the graph at 21 nodes, A and 0 to 19, well within the node limit,
    // so only the number of pairs decides between 60 and 61.
    Json edges = Json::array();
    for (std::size_t i = 0; i < pairs; ++i)
      edges.push_back(Json::array({Json::string("A"), Json::integer(static_cast<std::int64_t>(i % 20))}));
    answer_with({NativeOutput{"edges", edges}});
    EXPECT_EQ(figure_of({json_input("x", "1")}).has_value(), pairs == 60) << pairs;
  }
}

}  // namespace
}  // namespace nuvo
