/*
 * Checks the figure that draws pairs of numbers from a request and its answer as arrows from the
 * origin, together with the unit comparison and the equal-scale window behind it. The fixture
 * loads a small model, but the tests fill the planning context by hand, so each figure follows
 * from the given inputs and outputs without a solve. Names the model does not declare have to be
 * added with declare_vectors before they can count as vector inputs. Coordinates, classes and
 * captions are compared as literal text, so a change of layout or wording fails here.
 */
#include "figures/plane_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figures/inputs.h"
#include "figures_planner_fixture.h"
#include "figures_drawing_test_support.h"

namespace nuvo {
namespace {

using figures_test::count_of;
using figures_test::output;

using figures_fixture::json_input;
using figures_fixture::text_input;

// The declared inputs of the fixture's procedure, and a context of the
// user's inputs and the answer's outputs built by hand.
class FigurePlaneVectors : public figures_fixture::FigureModel {
 protected:
  PlanContext context_of(std::vector<NamedInput> inputs, std::vector<OutputEntry> outputs) {
    PlanContext context;
    context.inputs = describe_inputs(model_, "drift_forecast");
    context.request_inputs = std::move(inputs);
    context.outputs = std::move(outputs);
    context.headline = "forecast = 3 kg";
    return context;
  }

  // Further vector inputs named v1, v2, ... declared like w.
  static void declare_vectors(PlanContext& context, int n) {
    // A copy, not a reference: push_back below may move the elements of context.inputs.
    const InputDescription w = *find_description(context.inputs, "w");
    for (int i = 1; i <= n; ++i) {
      InputDescription v = w;
      v.symbol = "v" + std::to_string(i);
      // The symbol is held twice, in the description and in its spec, and both must name the new
      // input.
      v.spec->symbol = v.symbol;
      context.inputs.push_back(std::move(v));
    }
  }
};

// The larger range is 1.2, so the window is 1.16 x 1.2 = 1.392 units high over 234 pixels, about
// 168.1 pixels a unit. The data's centre (0.6, 0.4) lands on the plot's centre (300, 161), which
// puts the origin at 300 - 0.6 x 168.1 = 199.1 and 161 + 0.4 x 168.1 = 228.2.
TEST_F(FigurePlaneVectors, InputAndAnswerArrows) {
  const PlanContext context = context_of({json_input("w", "[0.5, 0.3]"), json_input("x", "2")},
                                         {output("path", "[1.2, 0.8]"), output("forecast", "3")});
  const std::optional<FigureSpec> spec = plane_vectors_figure(context);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->title, "The vectors in the plane");
  EXPECT_EQ(spec->caption,
            "Each vector drawn from the origin: w = (0.5, 0.3), path = (1.2, 0.8) (answers drawn bold).");
  // The window spans 1.16 times the larger range (1.2) up, centred on the data.
  EXPECT_NE(spec->body.find("<line class=\"nuvop-c4\" x1=\"199.1\" y1=\"228.2\" x2=\"283.2\" y2=\"177.8\"/>"
                            "<circle class=\"nuvop-d4\" cx=\"283.2\" cy=\"177.8\" r=\"4.5\"/>"),
            std::string::npos)
      << spec->body;
  // An answer's class follows its place among the drawn pairs: path comes second, after w, hence
  // c2, while inputs take c4. The label would start 7 pixels right of the tip, at 407.9, and end
  // at 513.4; it is moved back to 504 - 105.5 = 398.5.
  EXPECT_NE(spec->body.find("<line class=\"nuvop-c2\" x1=\"199.1\" y1=\"228.2\" x2=\"400.9\" y2=\"93.8\"/>"
                            "<circle class=\"nuvop-d2\" cx=\"400.9\" cy=\"93.8\" r=\"4.5\"/>"
                            "<text class=\"nuvop-bt\" x=\"398.5\" y=\"86.8\">path (1.2, 0.8)</text>"),
            std::string::npos)
      << "the label, 105.5 wide, ends at the plot's right edge instead of 513.4: " << spec->body;
  EXPECT_NE(spec->body.find(">First entry<"), std::string::npos);
  EXPECT_NE(spec->body.find(">Second entry<"), std::string::npos);
  EXPECT_NE(spec->body.find(">forecast = 3 kg<"), std::string::npos);
  EXPECT_EQ(spec->body.find("clipPath"), std::string::npos);
}

TEST_F(FigurePlaneVectors, AnswerPairsTakeTheCurveClassesInOrder) {
  const PlanContext context = context_of(
      {}, {output("a", "[1, 2]"), output("b", "[-1, 0.5]"), output("c", "[2, -3]")});
  const std::optional<FigureSpec> spec = plane_vectors_figure(context);
  ASSERT_TRUE(spec.has_value());
  // The closing quote matters: without it this search would also match c2 and c3.
  const std::size_t a = spec->body.find("<line class=\"nuvop-c\"");
  const std::size_t b = spec->body.find("<line class=\"nuvop-c2\"");
  const std::size_t c = spec->body.find("<line class=\"nuvop-c3\"");
  // npos is the largest size_t, so once c is found the two comparisons below also prove that a and
  // b were found.
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// A figure needs at least two drawable pairs in one unit, an answer pair among them, and no graph
// input. Most cases lose a pair to one rule and are left with a single arrow; in the last one the
// distance 2e308 overflows a double.
TEST_F(FigurePlaneVectors, NoFigure) {
  struct Case {
    const char* what;
    std::vector<NamedInput> inputs;
    std::vector<OutputEntry> outputs;
  };
  const std::vector<Case> cases = {
      {"input pairs only", {json_input("w", "[1, 2]"), json_input("v1", "[3, 4]")}, {}},
      {"one answer pair alone", {}, {output("path", "[1, 2]")}},
      {"the other pair is zero", {json_input("w", "[1, 2]")}, {output("path", "[0, 0]")}},
      {"a graph input", {json_input("w", "[1, 2]"), text_input("g", "a-b")}, {output("path", "[3, 4]")}},
      {"a list of three and a text entry",
       {json_input("w", "[1, 2]")},
       {output("path", "[1, 2, 3]"), output("label", "[1, \"a\"]")}},
      {"an input in another unit", {json_input("w", "[1, 2]")}, {output("path", "[3, 4]", "kg")}},
      {"a pair that does not coerce", {json_input("w", "[1, \"x\"]")}, {output("path", "[3, 4]")}},
      {"pairs too far apart to place on doubles", {}, {output("a", "[1e308, 1]"), output("b", "[-1e308, 1]")}},
  };
  for (const Case& c : cases) {
    PlanContext context = context_of(c.inputs, c.outputs);
    // The first case needs v1 declared, so that it fails for want of an answer and not for an
    // unknown input.
    declare_vectors(context, 1);
    EXPECT_FALSE(plane_vectors_figure(context).has_value()) << c.what;
  }
}

// w has no unit while the answers are in kg, so w is dropped without a mention; zero pairs in the
// right unit are named in the caption instead. Only a and b are kept, as first and second, which
// gives them c and c2 although path precedes them in the outputs.
TEST_F(FigurePlaneVectors, ZeroPairsAndOtherUnitsAreLeftOut) {
  const PlanContext context =
      context_of({json_input("w", "[1, 2]")}, {output("path", "[0, 0]", "kg"), output("a", "[1, 1]", "kg"),
                                               output("b", "[2, -1]", "kg"), output("c", "[0, 0]", "kg")});
  const std::optional<FigureSpec> spec = plane_vectors_figure(context);
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->caption,
            "Each vector drawn from the origin: a = (1, 1), b = (2, -1) (answers drawn bold)."
            " Zero (not drawn): path, c.");
  // The answers keep their positions in the kept list.
  EXPECT_NE(spec->body.find("<line class=\"nuvop-c\""), std::string::npos);
  EXPECT_NE(spec->body.find("<line class=\"nuvop-c2\""), std::string::npos);
}

TEST_F(FigurePlaneVectors, AtMostFiveArrows) {
  std::vector<OutputEntry> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back(output("p" + std::to_string(i), "[1, " + std::to_string(i) + "]"));
  const std::optional<FigureSpec> answers = plane_vectors_figure(context_of({}, seven));
  ASSERT_TRUE(answers.has_value());
  EXPECT_EQ(answers->caption,
            "Each vector drawn from the origin: p1 = (1, 1), p2 = (1, 2), p3 = (1, 3), p4 = (1, 4), p5 = (1, 5)"
            " (answers drawn bold).");
  // The class name is left open here so that the count takes in every curve class.
  EXPECT_EQ(count_of(answers->body, "<line class=\"nuvop-c"), 5u);

  // The only answer is the sixth candidate: the five inputs are drawn.
  std::vector<NamedInput> inputs;
  for (int i = 1; i <= 5; ++i) inputs.push_back(json_input("v" + std::to_string(i), "[2, " + std::to_string(i) + "]"));
  // Inputs come before answers among the candidates, so v1 to v5 fill the five places and path is
  // cut. The figure is still drawn, unlike the case with input pairs only: the answer pair has to
  // be a candidate, not an arrow.
  PlanContext context = context_of(inputs, {output("path", "[1, 1]")});
  declare_vectors(context, 5);
  const std::optional<FigureSpec> inputs_only = plane_vectors_figure(context);
  ASSERT_TRUE(inputs_only.has_value());
  EXPECT_EQ(count_of(inputs_only->body, "<line class=\"nuvop-c4\""), 5u);
  EXPECT_EQ(inputs_only->caption.find("path"), std::string::npos);
}

// The last member of PlaneVector tells where the unit is looked up: true among the outputs, false
// among the declared inputs. An output that is not found matches the empty unit, and so does w,
// whose kind has the unit 1; load is in kg and does not.
TEST_F(FigurePlaneVectors, SameUnitLooksAtTheSource) {
  const PlanContext context = context_of({}, {output("path", "[1, 2]", "kg")});
  EXPECT_TRUE(same_unit(context, PlaneVector{"path", 1, 2, true}, "kg"));
  EXPECT_FALSE(same_unit(context, PlaneVector{"path", 1, 2, false}, "kg"));  // the input path is not declared
  EXPECT_TRUE(same_unit(context, PlaneVector{"nothing", 1, 2, true}, ""));
  EXPECT_TRUE(same_unit(context, PlaneVector{"w", 1, 2, false}, ""));
  EXPECT_FALSE(same_unit(context, PlaneVector{"load", 1, 2, false}, ""));
}

TEST(FigureEqualAspectWindow, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The plot is 504 - 96 = 408 pixels wide and 278 - 44 = 234 high, so at equal scale the half
  // height 1.16 widens to about 2.02.
  const double w = 1.16 * 408 / 234;  // half width for a range of 2
  struct Case {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ys;
    double x_lo, x_hi, y_lo, y_hi;
  };
  // A single point has no range to scale by and gets half a unit on every side, so that window
  // alone is not of equal aspect.
  const std::vector<Case> cases = {
      {"tips on the x axis", {0, 2}, {0, 0}, 1 - w, 1 + w, -1.16, 1.16},
      {"the taller range decides", {0, 1}, {-1, 1}, 0.5 - w, 0.5 + w, -1.16, 1.16},
      {"NaN left out", {nan, 0, 2}, {0, nan}, 1 - w, 1 + w, -1.16, 1.16},
      {"one point", {5}, {5}, 4.5, 5.5, 4.5, 5.5},
  };
  for (const Case& c : cases) {
    const auto window = equal_aspect_window(c.xs, c.ys);
    ASSERT_TRUE(window.has_value()) << c.what;
    const auto& [x, y] = *window;
    EXPECT_DOUBLE_EQ(x.lo, c.x_lo) << c.what;
    EXPECT_DOUBLE_EQ(x.hi, c.x_hi) << c.what;
    EXPECT_DOUBLE_EQ(y.lo, c.y_lo) << c.what;
    EXPECT_DOUBLE_EQ(y.hi, c.y_hi) << c.what;
    EXPECT_EQ(x.from, 96);
    EXPECT_EQ(x.to, 504);
    // The y axis runs from the larger pixel to the smaller, since SVG counts pixels downwards.
    EXPECT_EQ(y.from, 278);
    EXPECT_EQ(y.to, 44);
  }
  // One unit covers the same pixels across and up.
  const auto [x, y] = *equal_aspect_window(std::vector<double>{0, 3}, std::vector<double>{1, 2});
  EXPECT_NEAR(x.position(1) - x.position(0), y.position(0) - y.position(1), 1e-9);
  // A range past the largest double leaves no width to place points on.
  EXPECT_FALSE(equal_aspect_window(std::vector<double>{-1e308, 1e308}, std::vector<double>{0}).has_value());
  EXPECT_FALSE(equal_aspect_window(std::vector<double>{0}, std::vector<double>{-1e308, 1e308}).has_value());
}

}  // namespace
}  // namespace nuvo
