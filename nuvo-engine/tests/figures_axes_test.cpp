// Axes of the charts: tick ladders, grid and labels, titles, note, legend.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "figures/axes.h"
#include "figures/tick_labels.h"
#include "figures_drawing_test_support.h"

namespace {

using figures_test::count_of;
using nuvo::AxisScale;
using nuvo::LegendEntry;
using nuvo::tick_values;

AxisScale x_scale(double lo, double hi, bool log = false) { return AxisScale{lo, hi, 96, 504, log}; }
AxisScale y_scale(double lo, double hi) { return AxisScale{lo, hi, 278, 44, false}; }

TEST(FigureAxisScale, PositionsAreLinearOrLogarithmicAndUnclamped) {
  EXPECT_DOUBLE_EQ(x_scale(0, 10).position(5), 300);
  EXPECT_DOUBLE_EQ(x_scale(0, 10).position(20), 912);
  EXPECT_DOUBLE_EQ(y_scale(0, 10).position(10), 44);
  EXPECT_DOUBLE_EQ(x_scale(1, 100, true).position(10), 300);
}

TEST(FigureTicks, LinearLadders) {
  struct Case {
    double lo, hi;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {0, 1, {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}},
      {0, 7, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 7.5, {0, 2, 4, 6}},
      {0.5, 35.5, {10, 20, 30}},
      {-0.3, 0.3, {-0.2, -0.1, 0, 0.1, 0.2, 0.30000000000000004}},
      {0, 1 - 1e-11, {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}},  // within step * 1e-9 of 1
      {3, 3, {3}},
      {5, 1, {5}},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_values(x_scale(c.lo, c.hi)), c.ticks) << c.lo << " " << c.hi;
}

TEST(FigureTicks, WholeNumberScalesStepByOneAtLeast) {
  AxisScale orders = x_scale(0.88, 3.12);
  EXPECT_EQ(tick_values(orders), (std::vector<double>{1, 1.5, 2, 2.5, 3}));
  orders.whole_numbers = true;
  EXPECT_EQ(tick_values(orders), (std::vector<double>{1, 2, 3}));
  AxisScale lags = x_scale(-8, 32);
  lags.whole_numbers = true;
  EXPECT_EQ(tick_values(lags), (std::vector<double>{0, 10, 20, 30}));
}

TEST(FigureTicks, RunningSumNearZeroIsExactlyZero) {
  const auto ticks = tick_values(x_scale(-0.7, 0.7));
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_EQ(ticks[3], 0.0);
  EXPECT_FALSE(std::signbit(ticks[3]));
}

TEST(FigureTicks, LogLadders) {
  EXPECT_EQ(tick_values(x_scale(1, 1000, true)), (std::vector<double>{1, 10, 100, 1000}));
  EXPECT_EQ(tick_values(x_scale(1e-6, 1e6, true)), (std::vector<double>{1e-6, 0.001, 1, 1000, 1e6}));
  EXPECT_EQ(tick_values(x_scale(2, 8, true)), (std::vector<double>{4}));
  EXPECT_EQ(tick_values(x_scale(5, 50, true)), (std::vector<double>{10}));
}

TEST(FigureAxes, WritesGridLabelsFrameTitlesAndNote) {
  std::string body;
  nuvo::draw_axes(body, x_scale(0, 10000), y_scale(0, 1), "Time & <date>", "Value", "y = 2");
  EXPECT_TRUE(body.starts_with("<line class=\"nuvop-g\" x1=\"96.0\" y1=\"44\" x2=\"96.0\" y2=\"278\"/>"
                               "<text class=\"nuvop-t\" x=\"96.0\" y=\"298\" text-anchor=\"middle\">0</text>"));
  // The last label, centred on the plot's right edge, would leave the document.
  EXPECT_NE(body.find(">8000</text>"), std::string::npos);
  EXPECT_EQ(body.find(">1e+04</text>"), std::string::npos);
  EXPECT_NE(body.find("<line class=\"nuvop-g\" x1=\"96\" y1=\"231.2\" x2=\"504\" y2=\"231.2\"/>"
                      "<text class=\"nuvop-t\" x=\"90\" y=\"236.2\" text-anchor=\"end\">0.2</text>"),
            std::string::npos);
  const std::string tail =
      "<rect class=\"nuvop-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>"
      "<text class=\"nuvop-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Time &amp; &lt;date&gt;</text>"
      "<text class=\"nuvop-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">Value</text>"
      "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">y = 2</text>";
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  EXPECT_EQ(count_of(body, "class=\"nuvop-g\""), 6u + 6u);
}

TEST(FigureAxes, WithoutXScaleOrTextsDrawsOnlyTheRest) {
  std::string body;
  nuvo::draw_axes(body, std::nullopt, y_scale(0, 1), "", "", "");
  EXPECT_EQ(count_of(body, "y1=\"44\""), 0u);
  EXPECT_EQ(count_of(body, "x1=\"96\""), 6u);
  EXPECT_EQ(count_of(body, "nuvop-l"), 0u);
  EXPECT_EQ(count_of(body, "nuvop-mt"), 0u);
  EXPECT_TRUE(body.ends_with("height=\"234\"/>"));
}

TEST(FigureAxes, TicksThatCannotBePlacedAreLeftOut) {
  // A range too wide for doubles, and one of no width: no coordinate is NaN.
  for (const auto& [lo, hi] : {std::pair{-1.5e308, 1.5e308}, std::pair{3.0, 3.0}}) {
    std::string body;
    nuvo::draw_axes(body, x_scale(lo, hi), y_scale(lo, hi), "", "", "");
    EXPECT_EQ(body.find("NaN"), std::string::npos) << body;
    EXPECT_NE(body.find("height=\"234\"/>"), std::string::npos);
  }
}

TEST(FigureAxes, ExponentLabelsShareTheirPowerOfTenAtTheAxisEnd) {
  // Ticks -1.6e+300, -1.4e+300, ..., -4e+299: seven grid lines, each labelled
  // as a multiple of 1e+300, which the x axis names once at its right end
  // under the labels, its title whole at the middle.
  std::string body;
  nuvo::draw_axes(body, x_scale(-1.7e300, -2.6e299), std::nullopt, "Level", "", "");
  EXPECT_EQ(count_of(body, "y1=\"44\" x2="), 7u);
  EXPECT_EQ(count_of(body, "y=\"298\" text-anchor=\"middle\""), 7u) << body;
  for (const char* label : {">-1.6</text>", ">-1.0</text>", ">-0.4</text>",
                            "<text class=\"nuvop-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Level</text>",
                            "<text class=\"nuvop-t\" x=\"504\" y=\"326\" text-anchor=\"end\">×1e+300</text>"})
    EXPECT_NE(body.find(label), std::string::npos) << label;

  // The y axis names it above its top left corner; the title stays whole
  // and every y label is written.
  body.clear();
  nuvo::draw_axes(body, std::nullopt, y_scale(-1.3e300, 0), "", "The forecast h periods ahead", "");
  EXPECT_EQ(count_of(body, "x1=\"96\""), 7u);
  EXPECT_EQ(count_of(body, "text-anchor=\"end\""), 7u) << body;
  EXPECT_NE(body.find(">The forecast h periods ahead</text>"), std::string::npos) << body;
  EXPECT_NE(body.find("<text class=\"nuvop-t\" x=\"96\" y=\"38\">×1e+300</text>"), std::string::npos) << body;
}

TEST(FigureAxes, EveryLabelWithRoomIsWritten) {
  // Labels of 7 characters 82 units apart: each keeps its room.
  std::string body;
  nuvo::draw_axes(body, x_scale(-1136.5, -1135.5), std::nullopt, "", "", "");
  EXPECT_EQ(count_of(body, "y=\"298\" text-anchor=\"middle\""), count_of(body, "y1=\"44\" x2=")) << body;
  // 0.0002 apart at 11 digits: short differences from an offset, each
  // written, the offset and the factor named once at the axis's end.
  body.clear();
  nuvo::draw_axes(body, x_scale(1000000.0001, 1000000.0009), std::nullopt, "Level", "", "");
  EXPECT_EQ(count_of(body, "y=\"298\" text-anchor=\"middle\""), count_of(body, "y1=\"44\" x2=")) << body;
  EXPECT_NE(body.find(">Level</text><text class=\"nuvop-t\" x=\"504\" y=\"326\" text-anchor=\"end\">"
                      "×1e-04 + 1000000.0004</text>"),
            std::string::npos)
      << body;
  // A y axis near -1100 stepped by 0.005 beside a long title: every grid
  // line has its number, and the title is whole, on two lines.
  body.clear();
  nuvo::draw_axes(body, std::nullopt, y_scale(-1099.99, -1099.97), "", "The h-step-ahead forecast of the series", "");
  EXPECT_EQ(count_of(body, "text-anchor=\"end\""), count_of(body, "x1=\"96\"")) << body;
  EXPECT_NE(body.find(">The h-step-ahead</text>"), std::string::npos) << body;
  EXPECT_NE(body.find(">forecast of the series</text>"), std::string::npos) << body;
  EXPECT_NE(body.find("y=\"38\">- 1099.980</text>"), std::string::npos) << body;
}

TEST(FigureAxes, AnXTitleMakesWayForTheScaleText) {
  // A title whose middle at 300 would reach the scale text moves left of it,
  // whole; one too long for the room left is cut to it.
  const std::string title = "Observations in the window";
  std::string body;
  nuvo::draw_axes(body, x_scale(1000000.0001, 1000000.0009), std::nullopt, title, "", "");
  EXPECT_EQ(body.find("x=\"300.0\" y=\"326\""), std::string::npos) << body;
  EXPECT_NE(body.find("text-anchor=\"middle\">" + title + "</text>"), std::string::npos) << body;
  body.clear();
  nuvo::draw_axes(body, x_scale(1000000.0001, 1000000.0009), std::nullopt, "The number of " + title, "", "");
  EXPECT_NE(body.find("...</text><text class=\"nuvop-t\" x=\"504\""), std::string::npos) << body;
}

TEST(FigureAxes, LongYTitlesTakeTwoLinesWhereTheLabelsLeaveRoom) {
  const std::string title = "The moving averages, one per window of k values";  // 47 characters
  std::string body;
  nuvo::draw_axes(body, std::nullopt, y_scale(0, 1), "", title, "");
  EXPECT_NE(body.find("translate(13,161.0) rotate(-90)\" text-anchor=\"middle\">The moving averages, one</text>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("translate(29,161.0) rotate(-90)\" text-anchor=\"middle\">per window of k values</text>"),
            std::string::npos)
      << body;
  EXPECT_EQ(count_of(body, "text-anchor=\"end\""), count_of(body, "x1=\"96\"")) << body;
  // Past 52 characters the title is cut; labels of 7 characters leave no
  // room for a second line, so the title is cut to one.
  body.clear();
  nuvo::draw_axes(body, std::nullopt, y_scale(0, 1), "", title + " over the series", "");
  EXPECT_NE(body.find(">per window of k values o...</text>"), std::string::npos) << body;
  body.clear();
  nuvo::draw_axes(body, std::nullopt, y_scale(-1136.5, -1135.5), "", title, "");
  EXPECT_EQ(count_of(body, "rotate(-90)"), 1u) << body;
  EXPECT_NE(body.find("translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">The moving averages, one per win..."),
            std::string::npos)
      << body;
  EXPECT_EQ(count_of(body, "text-anchor=\"end\""), count_of(body, "x1=\"96\"")) << body;
}

TEST(FigureTickLabels, NeighboursNeverReadTheSame) {
  struct Case {
    std::vector<double> values;
    bool log;
    std::vector<std::string> texts;
    std::string factor, offset;
    int digits;
  };
  const std::vector<Case> cases = {
      // One form for the labels of an axis: the decimals of its step.
      {{0, 0.2, 0.4}, false, {"0.0", "0.2", "0.4"}, "", "", 4},
      // An exponential moving average near 105.5 swept over a step of 0.002.
      {{105.496, 105.498, 105.5, 105.502}, false, {"105.496", "105.498", "105.500", "105.502"}, "", "", 6},
      {{-1136.4, -1136.2, -1136, -1135.8}, false, {"-1136.4", "-1136.2", "-1136.0", "-1135.8"}, "", "", 5},
      // Whole numbers under a million are written out.
      {{0, 5000, 10000, 15000}, false, {"0", "5000", "10000", "15000"}, "", "", 4},
      {{0, 5e298, 1e299, 1.5e299}, false, {"0.0", "0.5", "1.0", "1.5"}, "×1e+299", "", 4},
      {{-2e-300, -1e-300, 0, 1e-300}, false, {"-2", "-1", "0", "1"}, "×1e-300", "", 4},
      {{9.8e299, 9.85e299, 9.9e299}, false, {"9.80", "9.85", "9.90"}, "×1e+299", "", 4},
      // A log axis keeps its powers of ten.
      {{1e-5, 1e-3, 0.1}, true, {"1e-05", "0.001", "0.1"}, "", "", 4},
      // Seven digits and more: differences from the middle tick.
      {{-1099.976, -1099.975, -1099.974}, false, {"-0.001", "0.000", "0.001"}, "", "-1099.975", 7},
      {{98.623856, 98.623858, 98.62386, 98.623862}, false, {"-2", "0", "2", "4"}, "×1e-06", "98.623858", 8},
      // A level of 1e9 with unit steps: its values are read to the unit.
      {{999999998, 1e9, 1000000002}, false, {"-2", "0", "2"}, "", "1000000000", 10},
      // Six digits longer than the room beside the y title.
      {{-105.5, -105.498, -105.496}, false, {"-0.002", "0.000", "0.002"}, "", "-105.498", 6},
      // Neighbours 1 ulp apart at 1.
      {{1, 1.0000000000000002}, false, {"0", "2"}, "×1e-16", "1.0000000000000000", 17},
  };
  for (const Case& c : cases) {
    const nuvo::TickLabels labels = nuvo::tick_labels(c.values, c.log);
    EXPECT_EQ(labels.texts, c.texts) << c.texts.back();
    EXPECT_EQ(labels.factor, c.factor) << c.texts.back();
    EXPECT_EQ(labels.offset, c.offset) << c.texts.back();
    EXPECT_EQ(labels.digits, c.digits) << c.texts.back();
  }
}

TEST(FigureAxes, TitlesAreCutToTheirLengthsAndToTheDocument) {
  std::string body;
  nuvo::draw_axes(body, std::nullopt, std::nullopt, "Lag", "Value", "");
  EXPECT_NE(body.find(">Lag</text>"), std::string::npos);
  EXPECT_NE(body.find(">Value</text>"), std::string::npos);
  // 15 units bold: 42 x and the ellipsis span 432 units about x 300, 30 y
  // and the ellipsis 314 units about y 161.
  body.clear();
  nuvo::draw_axes(body, std::nullopt, std::nullopt, std::string(70, 'x'), std::string(34, 'y'), "");
  EXPECT_NE(body.find(">" + std::string(42, 'x') + "...</text>"), std::string::npos) << body;
  EXPECT_NE(body.find(">" + std::string(30, 'y') + "...</text>"), std::string::npos) << body;
}

TEST(FigureLegend, RightAlignedLastFourLabelledEntries) {
  std::string body;
  nuvo::draw_legend(body, {{"a", "nuvop-b"}, {"bb", "nuvop-b2"}, {"", "nuvop-b3"}, {"c", "nuvop-b4"},
                           {"d", "nuvop-b"}, {"e&", "nuvop-b2"}});
  // From the right, each label's width at 13 units and 22 for the swatch
  // and gaps: e& (40.1), d (30.3), c (29.1), bb (38.5); "a" is not drawn.
  EXPECT_EQ(body,
            "<rect class=\"nuvop-b2\" x=\"463.9\" y=\"28\" width=\"12\" height=\"10\"/>"
            "<text class=\"nuvop-lt\" x=\"479.9\" y=\"37\">e&amp;</text>"
            "<rect class=\"nuvop-b\" x=\"433.6\" y=\"28\" width=\"12\" height=\"10\"/>"
            "<text class=\"nuvop-lt\" x=\"449.6\" y=\"37\">d</text>"
            "<rect class=\"nuvop-b4\" x=\"404.5\" y=\"28\" width=\"12\" height=\"10\"/>"
            "<text class=\"nuvop-lt\" x=\"420.5\" y=\"37\">c</text>"
            "<rect class=\"nuvop-b2\" x=\"366.0\" y=\"28\" width=\"12\" height=\"10\"/>"
            "<text class=\"nuvop-lt\" x=\"382.0\" y=\"37\">bb</text>");
  // The y axis's scale text holds the band above the plot up to x 420:
  // only the entries right of it are drawn.
  body.clear();
  nuvo::draw_legend(body, {{"c", "nuvop-b4"}, {"d", "nuvop-b"}, {"e&", "nuvop-b2"}}, 420);
  EXPECT_EQ(count_of(body, "<rect"), 2u) << body;
  EXPECT_EQ(body.find(">c</text>"), std::string::npos) << body;
}

TEST(FigureLegend, KeepsClearOfTheYAxisScaleText) {
  // draw_axes gives the legend the room right of the y axis's scale text.
  std::string body;
  const double free_from = nuvo::draw_axes(body, std::nullopt, y_scale(1000000.0001, 1000000.0009), "", "", "");
  EXPECT_NE(body.find("y=\"38\">×1e-04 + 1000000.0004</text>"), std::string::npos) << body;
  EXPECT_GT(free_from, 96 + 21 * 8);  // 21 characters of the monospaced face at 14 units
  std::string none;
  EXPECT_EQ(nuvo::draw_axes(none, std::nullopt, y_scale(0, 1), "", "", ""), 0);
}

TEST(FigureShortenLeft, KeepsTheEnd) {
  EXPECT_EQ(nuvo::shorten_left("abcdefghij", 6), "..ghij");
  EXPECT_EQ(nuvo::shorten_left("abc", 6), "abc");
  EXPECT_EQ(nuvo::shorten_left("abc", 2), "..");
  EXPECT_EQ(nuvo::shorten_left("ab", 2), "ab");
  EXPECT_EQ(nuvo::shorten_left("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3), "..\xc3\xa9");
}

}  // namespace
