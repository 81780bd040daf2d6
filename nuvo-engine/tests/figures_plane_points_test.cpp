/*
 * Checks how plane_vectors_figure turns matrix rows into points of the plane, and what it adds to
 * them: colours from labels, squares from further matrices, stars from vectors and a dashed line
 * from w and b. Each test builds a PlanContext by hand through context_of, with no solve, and then
 * reads the title, the caption and the SVG text of the result. Expected pixel positions come from
 * equal_aspect_window given the same points, so they follow the scale instead of fixed numbers. A
 * last test covers the number texts on their own.
 */
#include "figures/plane_points.h"

#include <gtest/gtest.h>

#include <regex>

#include "figures/inputs.h"
#include "figures/svg.h"
#include "figures_drawing_test_support.h"
#include "figures_planner_fixture.h"

namespace nuvo {
namespace {

using figures_test::count_of;
using figures_test::output;

using figures_fixture::json_input;

// A JSON matrix of n rows (i, i mod 3).
std::string rows_json(int n, int columns = 2) {
  // rows_json(4) gives [[0, 0], [1, 1], [2, 2], [3, 0]]. Columns after the second repeat i mod 3,
  // and n = 0 gives an empty array.
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    text += i == 0 ? "[" : ", [";
    for (int c = 0; c < columns; ++c) text += (c == 0 ? "" : ", ") + std::to_string(c == 0 ? i : i % 3);
    text += "]";
  }
  return text + "]";
}

// Matrix inputs X and Y and vector inputs v and y declared like the
// fixture's m and w; the answer's outputs are given by hand.
class FigurePlanePoints : public figures_fixture::FigureModel {
 protected:
  // Starts from the inputs described for drift_forecast and appends four more, X and Y modelled on
  // m, v and y on w. The described inputs only say what may be given; the values a test really
  // gives go into request_inputs.
  PlanContext context_of(std::vector<NamedInput> inputs, std::vector<OutputEntry> outputs = {}) {
    PlanContext context;
    context.inputs = describe_inputs(model_, "drift_forecast");
    for (const auto& [name, like] : {std::pair{"X", "m"}, {"Y", "m"}, {"v", "w"}, {"y", "w"}}) {
      // This must be a copy: the push_back below may move the vector's elements, which would leave
      // a reference to one of them dangling. The inputs m and w must exist, as the lookup is
      // dereferenced unchecked.
      InputDescription d = *find_description(context.inputs, like);
      // The name is held both in the description and in its spec, and the two have to agree.
      d.symbol = name;
      d.spec->symbol = name;
      context.inputs.push_back(std::move(d));
    }
    context.request_inputs = std::move(inputs);
    context.outputs = std::move(outputs);
    context.headline = "forecast = 3 kg";
    return context;
  }
};

TEST_F(FigurePlanePoints, RowsColouredByTheAnswersLabels) {
  // The last label is 1.0 and must fall in the same group as 1, which gives two groups of five.
  // The vector v has two entries, so it becomes a star.
  const PlanContext context = context_of({json_input("X", rows_json(10)), json_input("v", "[0.5, 0.3]")},
                                         {output("labels", "[0, 1, 0, 1, 0, 1, 0, 1, 0, 1.0]")});
  const std::optional<FigureSpec> spec = plane_vectors_figure(context);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "The points of X in the plane");
  EXPECT_EQ(spec->caption,
            "The 10 rows of X as points (first column across, second up), coloured by labels."
            " Star: v = (0.5, 0.3).");
  EXPECT_EQ(count_of(spec->body, "<circle class=\"nuvop-d\" "), 5u);
  EXPECT_EQ(count_of(spec->body, "<circle class=\"nuvop-d2\" "), 5u);
  EXPECT_NE(spec->body.find(">labels 0</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">labels 1</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">First column<"), std::string::npos);
  EXPECT_NE(spec->body.find(">Second column<"), std::string::npos);
  // Dots, squares and stars lie inside the clip group; the legend after it.
  const std::size_t clip = spec->body.find("<g clip-path=\"url(#CLIPID)\">");
  // These checks compare where each text first occurs in the body, so they rely on the clip group
  // being the first group that closes.
  EXPECT_LT(clip, spec->body.find("<circle"));
  EXPECT_LT(spec->body.find("<path class=\"nuvop-m\""), spec->body.find("</g>"));
  EXPECT_LT(spec->body.find("</g>"), spec->body.find(">labels 0<"));
}

TEST_F(FigurePlanePoints, LabelSources) {
  struct Case {
    const char* what;
    std::vector<NamedInput> inputs;
    std::vector<OutputEntry> outputs;
    std::string coloured;  // the caption's first sentence after the rows
    std::vector<std::size_t> classes;  // dots of nuvop-d, -d2, -d3, -d4
    bool legend;
  };
  // The labels come from an output with one entry per row, else from an input list of that length,
  // else the points share one colour. There are four dot classes, given out in the order the
  // labels appear: with six labels the fifth and sixth reuse the first two, so the counts are 2,
  // 2, 1, 1. A legend could not tell those apart and is left out. In the third case two labels do
  // not fit three rows, and y takes over.
  const std::vector<Case> cases = {
      {"texts of an output",
       {json_input("X", rows_json(4))},
       {output("cluster", R"(["a", "b", "c", "a"])")},
       ", coloured by cluster",
       {2, 1, 1, 0},
       true},
      {"six labels cycle and have no legend",
       {json_input("X", rows_json(6))},
       {output("cluster", "[1, 2, 3, 4, 5, 6]")},
       ", coloured by cluster",
       {2, 2, 1, 1},
       false},
      {"an output of another length, then an input list",
       {json_input("X", rows_json(3)), json_input("y", "[7, 7, 8]")},
       {output("cluster", "[1, 2]")},
       ", coloured by y",
       {2, 1, 0, 0},
       true},
      {"no labels", {json_input("X", rows_json(3)), json_input("y", "[7, 8]")}, {}, "", {3, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const std::optional<FigureSpec> spec = plane_vectors_figure(context_of(c.inputs, c.outputs));
    ASSERT_TRUE(spec.has_value()) << c.what;
    // The full stop is part of the searched text, so an empty coloured demands that the sentence
    // ends right after the brackets.
    EXPECT_NE(spec->caption.find("(first column across, second up)" + c.coloured + "."), std::string::npos)
        << c.what << ": " << spec->caption;
    const std::vector<std::size_t> classes = {
        count_of(spec->body, "<circle class=\"nuvop-d\" "), count_of(spec->body, "<circle class=\"nuvop-d2\" "),
        count_of(spec->body, "<circle class=\"nuvop-d3\" "), count_of(spec->body, "<circle class=\"nuvop-d4\" ")};
    EXPECT_EQ(classes, c.classes) << c.what;
    EXPECT_EQ(spec->body.find("nuvop-lt") != std::string::npos, c.legend) << c.what;
  }
}

TEST_F(FigurePlanePoints, WhichMatricesArePoints) {
  struct Case {
    const char* what;
    std::vector<NamedInput> inputs;
    std::string title;
    std::string squares;
  };
  // A matrix gives points when it has two columns and a suitable number of rows: 3 are enough, 2
  // are too few and 401 too many. When none qualifies, the figure falls back to plain vectors.
  // After the first qualifying matrix, a second one of 20 rows is drawn as squares, while one of
  // 25 is left out.
  const std::vector<Case> cases = {
      {"401 rows: the vector figure", {json_input("X", rows_json(401)), json_input("w", "[1, 2]")},
       "The vectors in the plane", ""},
      {"three columns: the vector figure", {json_input("X", rows_json(5, 3)), json_input("w", "[1, 2]")},
       "The vectors in the plane", ""},
      {"two rows: the vector figure", {json_input("X", rows_json(2)), json_input("w", "[1, 2]")},
       "The vectors in the plane", ""},
      {"the first qualifying matrix", {json_input("X", rows_json(2)), json_input("Y", rows_json(3))},
       "The points of Y in the plane", ""},
      {"a second matrix of 25 rows is neither", {json_input("X", rows_json(3)), json_input("Y", rows_json(25))},
       "The points of X in the plane", ""},
      {"a second matrix of 20 rows gives squares", {json_input("X", rows_json(3)), json_input("Y", rows_json(20))},
       "The points of X in the plane", " Squares: centres (2 points). Squares: Y (20 points)."},
  };
  for (const Case& c : cases) {
    // The same outputs go with every case, so centres is there even where the case expects no
    // particular squares; an empty squares means only the title is checked.
    const std::optional<FigureSpec> spec =
        plane_vectors_figure(context_of(c.inputs, {output("path", "[3, 4]"), output("centres", "[[0, 0], [1, 1]]")}));
    ASSERT_TRUE(spec.has_value()) << c.what;
    EXPECT_EQ(spec->title, c.title) << c.what;
    if (!c.squares.empty()) {
      EXPECT_NE(spec->caption.find(c.squares), std::string::npos) << c.what << ": " << spec->caption;
      // 2 squares from centres and 20 from Y.
      EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-k\""), 22u);
    }
  }
}

TEST_F(FigurePlanePoints, RowsTooFarApartToPlaceGiveNoFigure) {
  // The first column spans 1e308 - (-1e308) = 2e308, which overflows a double, so no finite scale
  // exists.
  EXPECT_FALSE(plane_vectors_figure(context_of({json_input("X", "[[1e308, 0], [-1e308, 0], [0, 1]]")})).has_value());
}

TEST_F(FigurePlanePoints, SeparatingLine) {
  // The four groups capture x1, y1, x2 and y2. They accept only digits, points and minus signs, so
  // a line with an infinite or NaN end does not match.
  const std::regex dashed("<line class=\"nuvop-c4\" stroke-dasharray=\"6 4\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\""
                          " x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"/>");
  const std::string sentence = " Line: where w.x + b = 0.";

  // w = (1, 0), b = -2: the upright line x = 2 over the whole window.
  const PlanContext upright =
      context_of({json_input("X", rows_json(5)), json_input("w", "[1, 0]"), json_input("b", "-2")});
  const std::optional<FigureSpec> spec = plane_vectors_figure(upright);
  ASSERT_TRUE(spec.has_value());
  std::smatch line;
  ASSERT_TRUE(std::regex_search(spec->body, line, dashed));
  // The two lists are the columns of rows_json(5), written out; they must change together with it,
  // or the expected position of x = 2 shifts.
  const auto [x, y] = *equal_aspect_window(std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{0, 1, 2, 0, 1});
  EXPECT_EQ(line[1], svg_fixed(x.position(2), 1));
  EXPECT_EQ(line[3], line[1]);
  // 278 is the bottom edge of the plot and 44 the top, since y grows downwards in SVG. The line
  // therefore crosses the full height.
  EXPECT_EQ(line[2], "278.0");
  EXPECT_EQ(line[4], "44.0");
  EXPECT_TRUE(spec->caption.ends_with(sentence)) << spec->caption;
  EXPECT_EQ(spec->caption.find("Star"), std::string::npos);  // w is no star

  // w = (0, 0): nothing to draw, but the sentence stays; b as text with a unit reads too.
  const std::optional<FigureSpec> zero = plane_vectors_figure(
      context_of({json_input("X", rows_json(5)), json_input("w", "[0, 0]"), json_input("b", "\"3 kg\"")}));
  ASSERT_TRUE(zero.has_value());
  // With w = (0, 0) and b = 3 the equation becomes 3 = 0, which no point satisfies.
  EXPECT_FALSE(std::regex_search(zero->body, dashed));
  EXPECT_TRUE(zero->caption.ends_with(sentence));

  // A line so steep that its ends lie past the largest double: not drawn, the sentence stays.
  const std::optional<FigureSpec> steep = plane_vectors_figure(
      context_of({json_input("X", rows_json(5)), json_input("w", "[1e10, 1e-299]"), json_input("b", "0")}));
  ASSERT_TRUE(steep.has_value());
  // Solved for y, the line is y = -1e309 x, beyond the largest double of about 1.8e308 already at
  // x = 1. The plain attribute is searched here because the regex above would miss a line with an
  // infinite end.
  EXPECT_EQ(steep->body.find("stroke-dasharray"), std::string::npos) << steep->body;
  EXPECT_EQ(steep->body.find("inf"), std::string::npos);
  EXPECT_TRUE(steep->caption.ends_with(sentence));

  // w without b: no line, no sentence, no star.
  const std::optional<FigureSpec> alone =
      plane_vectors_figure(context_of({json_input("X", rows_json(5)), json_input("w", "[1, 1]")}));
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->caption, "The 5 rows of X as points (first column across, second up).");
  EXPECT_EQ(alone->body.find("stroke-dasharray"), std::string::npos);
}

TEST_F(FigurePlanePoints, TheWindowHoldsTheStars) {
  const std::optional<FigureSpec> spec =
      plane_vectors_figure(context_of({json_input("X", rows_json(3)), json_input("v", "[10, -10]")}));
  ASSERT_TRUE(spec.has_value());
  EXPECT_TRUE(spec->caption.ends_with(" Star: v = (10, -10).")) << spec->caption;
  // The window is fitted to the three rows and the star together. From the rows alone it would end
  // near 2, and the star at (10, -10) would be clipped away.
  const auto [x, y] = *equal_aspect_window(std::vector<double>{0, 1, 2, 10}, std::vector<double>{0, 1, 2, -10});
  const double px = x.position(10);
  const double py = y.position(-10);
  EXPECT_GT(py, 44);
  EXPECT_LT(py, 278);
  // The star is one closed stroke through five corners around its centre: top (0, -9), lower right
  // (8, 6), left (-8, -3), right (8, -3) and lower left (-8, 6). Minus is up.
  EXPECT_NE(spec->body.find("<path class=\"nuvop-m\" d=\"M" + svg_fixed(px, 1) + "," + svg_fixed(py - 9, 1) + " L" +
                            svg_fixed(px + 8, 1) + "," + svg_fixed(py + 6, 1) + " L" + svg_fixed(px - 8, 1) + "," +
                            svg_fixed(py - 3, 1) + " L" + svg_fixed(px + 8, 1) + "," + svg_fixed(py - 3, 1) + " L" +
                            svg_fixed(px - 8, 1) + "," + svg_fixed(py + 6, 1) + " Z\"/>"),
            std::string::npos)
      << spec->body;
}

TEST(FigureNumberTexts, FourSignificantDigits) {
  // Equal values keep an entry each, in the order given. A whole number keeps all its digits, so
  // 1234567 is not shortened to four.
  EXPECT_EQ(number_texts(std::vector<double>{1, 1.0, 2.5, 1234567, 0.000012345}),
            (std::vector<std::string>{"1", "1", "2.5", "1234567", "1.234e-05"}));
}

}  // namespace
}  // namespace nuvo
