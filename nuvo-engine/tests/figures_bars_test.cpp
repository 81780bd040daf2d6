// Bar chart bodies: value axis, bar geometry, marks, value texts, labels, legend.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "figures/bars.h"
#include "figures_drawing_test_support.h"

namespace {

using figures_test::count_of;
using nuvo::BarSeries;
using nuvo::draw_bar_chart;

BarSeries series_of(std::vector<double> values, std::string name = "") {
  BarSeries s{std::move(name), {}};
  for (double v : values) s.values.push_back(v);
  return s;
}

std::vector<std::string> labels_of(std::size_t n) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < n; ++i) labels.push_back("label" + std::to_string(i) + "-abcdefghijk");
  return labels;
}

TEST(FigureBarChart, NothingToDraw) {
  EXPECT_EQ(draw_bar_chart({}, {series_of({1})}, {}, "", "", ""), "");
  EXPECT_EQ(draw_bar_chart({"a"}, {BarSeries{"", {std::nullopt}}}, {}, "", "", ""), "");
  EXPECT_EQ(draw_bar_chart({"a"}, {}, {}, "", "", ""), "");
}

TEST(FigureBarChart, ValueScale) {
  struct Case {
    std::vector<double> values;
    double lo, hi;
    bool log;
  };
  const Case cases[] = {
      {{1, 2, 3}, -0.18, 3.18, false},
      {{0.5, 10000}, 0.5 / 1.3, 13000, true},
      {{1, 10000}, -600, 10600, false},
      {{-2, -2}, -2.12, 0.12, false},
      {{0, 0}, -1.12, 1.12, false},
  };
  for (const auto& c : cases) {
    const nuvo::AxisScale scale = nuvo::bar_value_scale(c.values);
    EXPECT_NEAR(scale.lo, c.lo, 1e-9) << c.values[0];
    EXPECT_NEAR(scale.hi, c.hi, 1e-9) << c.values[0];
    EXPECT_EQ(scale.log, c.log) << c.values[0];
    EXPECT_EQ(scale.from, 278);
    EXPECT_EQ(scale.to, 44);
  }
}

TEST(FigureBarChart, BarsRiseFromZeroWithValuesAbove) {
  const std::string body = draw_bar_chart({"a", "b", "c<"}, {series_of({1, 2, 3})}, {}, "", "Mass", "note");
  EXPECT_NE(body.find("<rect class=\"nuvop-f\""), std::string::npos);
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"134.0\" y=\"195.8\" width=\"59.0\" height=\"69.6\"/>"
                      "<text class=\"nuvop-bt\" x=\"164.0\" y=\"191.8\" text-anchor=\"middle\">1</text>"
                      "<text class=\"nuvop-t\" x=\"164.0\" y=\"298\" text-anchor=\"middle\">a</text>"
                      "<rect class=\"nuvop-b\" x=\"270.0\""),
            std::string::npos)
      << body;
  EXPECT_TRUE(body.ends_with("<text class=\"nuvop-t\" x=\"436.0\" y=\"298\" text-anchor=\"middle\">c&lt;</text>"));
  EXPECT_EQ(count_of(body, "x1=\"96\""), 7u);  // y grid only: 0, 0.5, ..., 3
}

TEST(FigureBarChart, NegativeBarsHangWithValuesBelow) {
  // Under a bar that reaches the bottom the text has no room: it stands
  // inside the bar's end, clear of the frame and of the end itself.
  const std::string body = draw_bar_chart({"a"}, {series_of({-2})}, {}, "", "", "");
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"270.0\" y=\"56.5\" width=\"59.0\" height=\"208.9\"/>"
                      "<text class=\"nuvop-bt\" x=\"300.0\" y=\"258.3\" text-anchor=\"middle\">-2</text>"),
            std::string::npos)
      << body;
  // A zero bar keeps a visible height, and a value text over a bar that
  // reaches the top goes inside its end.
  EXPECT_NE(draw_bar_chart({"a"}, {series_of({0})}, {}, "", "", "").find("height=\"0.5\"/><text class=\"nuvop-bt\" x=\"300.0\" y=\"157.0\""),
            std::string::npos);
  EXPECT_NE(draw_bar_chart({"a"}, {series_of({5})}, {}, "", "", "").find("y=\"70.4\" text-anchor=\"middle\">5<"),
            std::string::npos);
}

TEST(FigureBarChart, LogAxisBarsRiseFromTheBottom) {
  const std::string body =
      draw_bar_chart({"a", "b", "c"}, {BarSeries{"", {0.5, std::nullopt, 10000}}}, {}, "", "", "");
  EXPECT_EQ(count_of(body, "<rect class=\"nuvop-b\""), 2u);
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"134.0\" y=\"272.1\" width=\"59.0\" height=\"5.9\"/>"
                      "<text class=\"nuvop-bt\" x=\"164.0\" y=\"268.1\" text-anchor=\"middle\">0.5</text>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"406.0\" y=\"49.9\" width=\"59.0\" height=\"228.1\"/>"),
            std::string::npos);
  EXPECT_NE(body.find(">1e+04</text>"), std::string::npos);
}

TEST(FigureBarChart, ValueTextsAndLabelsThinOut) {
  struct Case {
    std::size_t labels, series, value_texts, entry_labels;
    std::size_t label_chars;
  };
  // Long labels are cut to what every step-th slot holds, 6 characters at
  // least (else fewer are written), 6 at most from nine labels on, 12 below;
  // five labels cut to "label..." would read alike, so every other one is
  // written with 12 characters.
  const Case cases[] = {
      {16, 1, 16, 6, 6}, {17, 1, 0, 6, 6}, {15, 2, 0, 5, 6}, {30, 1, 0, 6, 6}, {8, 2, 16, 4, 11}, {5, 1, 5, 3, 12},
  };
  for (const auto& c : cases) {
    std::vector<BarSeries> series(c.series, series_of(std::vector<double>(c.labels, 1.0)));
    const std::string body = draw_bar_chart(labels_of(c.labels), series, {}, "", "", "");
    EXPECT_EQ(count_of(body, "nuvop-bt"), c.value_texts) << c.labels << " x " << c.series;
    EXPECT_EQ(count_of(body, "text-anchor=\"middle\">lab"), c.entry_labels) << c.labels;
    const std::string first = ">" + std::string("label0-abcdefghij").substr(0, c.label_chars - 3) + "...<";
    EXPECT_NE(body.find(first), std::string::npos) << c.labels;
  }
  // With 30 labels every fifth one is written: 0, 5, ..., 25.
  const std::string thirty = draw_bar_chart(labels_of(30), {series_of(std::vector<double>(30, 1.0))}, {}, "", "", "");
  EXPECT_NE(thirty.find("x=\"170.8\" y=\"298\""), std::string::npos);
  EXPECT_EQ(thirty.find("x=\"143.6\" y=\"298\""), std::string::npos);
}

TEST(FigureBarChart, EveryBarKeepsItsValueText) {
  struct Case {
    const char* what;
    std::vector<double> values;
  };
  std::vector<double> weights;  // the pi weights of 16 lags, alternating in sign and falling
  for (int i = 0; i < 16; ++i) weights.push_back((i % 2 == 0 ? 0.8 : -0.24) * std::pow(0.3, i / 2));
  const Case cases[] = {
      // The adjusted values of a short quarterly series: at full size each
      // text would run into the next.
      {"rising values", {23.52, 27.45, 28.83, 31.2, 33.52, 36.45, 38.83, 41.2, 43.52, 45.45, 47.83, 51.2}},
      // Texts under bars that hang to the plot's bottom get room under them.
      {"falling below zero",
       {-23.52, -27.45, -28.83, -31.2, -33.52, -36.45, -38.83, -41.2, -43.52, -45.45, -47.83, -51.2}},
      // Texts wider than the outer bars' share of the plot: the row of bars
      // is set in from the sides.
      {"huge values", std::vector<double>(12, -1.23456e300)},
      {"tiny weights", weights},
      // A short bar at the top beside a deep one (season effects of 36
      // values): its text gets room over it.
      {"short bar over a deep one", {0, 0.1305, -2.671, -0.01461}},
  };
  for (const Case& c : cases) {
    const std::string body = draw_bar_chart(labels_of(c.values.size()), {series_of(c.values)}, {}, "", "", "");
    EXPECT_EQ(count_of(body, "<text class=\"nuvop-bt\""), c.values.size()) << c.what << body;
  }
}

TEST(FigureBarChart, MarksClassesAndLegend) {
  const std::vector<std::string> labels{"a", "b", "c", "d"};
  const std::string marked = draw_bar_chart(labels, {series_of({1, 2, 3, 4})}, {0, 2}, "", "", "");
  EXPECT_EQ(count_of(marked, "<rect class=\"nuvop-b\""), 2u);
  EXPECT_EQ(count_of(marked, "<rect class=\"nuvop-b4\""), 2u);
  EXPECT_LT(marked.find("nuvop-b4"), marked.find("x=\"300.0\" y=\"298\""));  // entry 1 is not marked

  std::vector<BarSeries> five;
  for (int k = 0; k < 5; ++k) five.push_back(series_of({1, 2, 3, 4}, "s" + std::to_string(k)));
  const std::string body = draw_bar_chart(labels, five, {0, 2}, "", "", "");
  EXPECT_EQ(count_of(body, "<rect class=\"nuvop-b\" x"), 8u + 1u);  // series 1 and 5, and the legend of s4
  EXPECT_EQ(count_of(body, "<rect class=\"nuvop-b4\""), 4u + 1u);
  EXPECT_EQ(count_of(body, "nuvop-lt"), 4u);
  EXPECT_EQ(body.find(">s0</text>"), std::string::npos);
}

TEST(FigureBarChart, OneWideBarIsCapped) {
  const std::string body = draw_bar_chart({"only"}, {series_of({1})}, {}, "", "", "");
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"270.0\" y=\"56.5\" width=\"59.0\""), std::string::npos) << body;
}

}  // namespace
