// Line charts: curve paths with their breaks, the chart's scales, shading,
// dots, legend and marker.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "figures/lines.h"
#include "figures_drawing_test_support.h"
#include "figures/svg.h"
#include "figures/text_width.h"

namespace {

using figures_test::count_of;
using nuvo::AxisScale;
using nuvo::ChartPoint;
using nuvo::ChartSeries;
using nuvo::LineChart;
using nuvo::path_data;
using Points = std::vector<std::optional<ChartPoint>>;

AxisScale x_scale(double lo, double hi) { return AxisScale{lo, hi, 96, 504, false}; }
AxisScale y_scale(double lo, double hi, bool log = false) { return AxisScale{lo, hi, 278, 44, log}; }

// A series with y = i + 1 at x = i.
ChartSeries rising(std::size_t n, std::string name = "") {
  ChartSeries s{std::move(name), {}};
  for (std::size_t i = 0; i < n; ++i) s.points.push_back(ChartPoint{double(i), double(i) + 1});
  return s;
}

TEST(FigurePathData, BreaksAtGapsUnplaceablePointsAndPoles) {
  EXPECT_EQ(path_data({ChartPoint{0, 1}, std::nullopt, ChartPoint{2, 3}}, x_scale(0, 2), y_scale(0, 3)),
            "M96.0,200.0 M504.0,44.0");
  EXPECT_EQ(path_data({ChartPoint{0, 0}, ChartPoint{1, 3}}, x_scale(0, 2), y_scale(0, 3)),
            "M96.0,278.0 L300.0,44.0");
  // A jump of 195 across zero is a pole; one of 19.5 is joined.
  EXPECT_EQ(path_data({ChartPoint{0, 50}, ChartPoint{1, -50}}, x_scale(0, 1), y_scale(-60, 60)),
            "M96.0,63.5 M504.0,258.5");
  EXPECT_EQ(path_data({ChartPoint{0, 5}, ChartPoint{1, -5}}, x_scale(0, 1), y_scale(-60, 60)),
            "M96.0,151.2 L504.0,170.8");
  // A lone point with such a jump on both sides is a narrow peak (an
  // autocorrelation at the user's own value), joined to both neighbours;
  // jumps one point apart each way are two poles.
  EXPECT_EQ(path_data({ChartPoint{0, -5}, ChartPoint{1, 50}, ChartPoint{2, -5}}, x_scale(0, 2), y_scale(-60, 60)),
            "M96.0,170.8 L300.0,63.5 L504.0,170.8");
  EXPECT_EQ(path_data({ChartPoint{0, -50}, ChartPoint{1, 50}, ChartPoint{2, 55}, ChartPoint{3, -50}}, x_scale(0, 3),
                      y_scale(-60, 60)),
            "M96.0,258.5 M232.0,63.5 L368.0,53.8 M504.0,258.5");
  // Between whole numbers there is no pole: the same jump is joined.
  EXPECT_EQ(path_data({ChartPoint{0, 50}, ChartPoint{1, -50}}, x_scale(0, 1), y_scale(-60, 60), false),
            "M96.0,63.5 L504.0,258.5");
  // Not positive on a log axis, or not placeable at all: a gap.
  EXPECT_EQ(path_data({ChartPoint{0, 1}, ChartPoint{1, 0}, ChartPoint{2, 10}}, x_scale(0, 2), y_scale(1, 10, true)),
            "M96.0,278.0 M504.0,44.0");
  EXPECT_EQ(path_data({ChartPoint{0, NAN}, ChartPoint{1, 1}, ChartPoint{2, INFINITY}}, x_scale(0, 2), y_scale(0, 1)),
            "M300.0,44.0");
  EXPECT_EQ(path_data({std::nullopt}, x_scale(0, 1), y_scale(0, 1)), "");
}

TEST(FigureLineScales, XRange) {
  struct Case {
    double lo, hi;
    bool discrete, log_x;
    AxisScale expected;
  };
  const Case cases[] = {
      {0, 10, false, false, {0, 10, 96, 504, false}},
      {0, 10, true, false, {-0.6, 10.6, 96, 504, false}},
      {0, 0, false, false, {-1.12, 1.12, 96, 504, false}},
      {5, 5, false, false, {4.44, 5.56, 96, 504, false}},
      {0, 10, false, true, {0, 10, 96, 504, false}},  // log needs a positive start
      {1, 100, false, true, {1, 100, 96, 504, true}},
      {1.3, 13, true, true, {1, 16.9, 96, 504, true}},
  };
  for (const auto& c : cases) {
    LineChart chart;
    chart.x_lo = c.lo;
    chart.x_hi = c.hi;
    chart.discrete = c.discrete;
    chart.log_x = c.log_x;
    const AxisScale x = nuvo::line_chart_x_scale(chart);
    EXPECT_NEAR(x.lo, c.expected.lo, 1e-12) << c.lo << " " << c.hi;
    EXPECT_NEAR(x.hi, c.expected.hi, 1e-12) << c.lo << " " << c.hi;
    EXPECT_EQ(x.log, c.expected.log) << c.lo << " " << c.hi;
  }
}

TEST(FigureLineScales, YRange) {
  const auto y_of = [](std::vector<double> ys, std::optional<double> marker = std::nullopt) {
    LineChart chart;
    ChartSeries s;
    for (double y : ys) s.points.push_back(ChartPoint{0, y});
    chart.series.push_back(s);
    if (marker) chart.marker = ChartPoint{0, *marker};
    return nuvo::line_chart_y_scale(chart);
  };
  EXPECT_FALSE(y_of({}).has_value());

  const auto log = y_of({0.5, 2000});
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->log);
  EXPECT_DOUBLE_EQ(log->lo, 0.5 / 1.3);
  EXPECT_DOUBLE_EQ(log->hi, 2600);
  EXPECT_FALSE(y_of({0, 2000})->log);

  // Ten values: the far one is not cut.
  const auto ten = y_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 1000});
  EXPECT_DOUBLE_EQ(ten->lo, 1 - 0.06 * 999);
  EXPECT_DOUBLE_EQ(ten->hi, 1000 + 0.06 * 999);
  // Twenty values: the range becomes [1, 35], then the margin; a marker
  // outside it widens it again.
  std::vector<double> twenty;
  for (int i = 1; i <= 19; ++i) twenty.push_back(i);
  twenty.push_back(1000);
  const auto cut = y_of(twenty);
  EXPECT_DOUBLE_EQ(cut->lo, 1 - 0.06 * 34);
  EXPECT_DOUBLE_EQ(cut->hi, 35 + 0.06 * 34);
  const auto with_marker = y_of(twenty, 50.0);
  EXPECT_DOUBLE_EQ(with_marker->hi, 50 + 0.06 * 49);
  // NaN values are ignored and do not upset the cut.
  twenty.push_back(NAN);
  EXPECT_DOUBLE_EQ(y_of(twenty)->hi, 35 + 0.06 * 34);

  const auto flat = y_of({0, 0});
  EXPECT_DOUBLE_EQ(flat->lo, -1.12);
  EXPECT_DOUBLE_EQ(flat->hi, 1.12);
  EXPECT_FALSE(flat->log);
}

TEST(FigureLineChart, DotsOnlyForFewOrSeparatePoints) {
  const auto dots = [](std::size_t n, bool discrete) {
    LineChart chart;
    chart.series.push_back(rising(n));
    chart.x_hi = double(n);
    chart.discrete = discrete;
    return count_of(nuvo::draw_line_chart(chart), "<circle class=\"nuvop-d\"");
  };
  EXPECT_EQ(dots(12, false), 12u);
  EXPECT_EQ(dots(13, false), 0u);
  EXPECT_EQ(dots(13, true), 13u);
  EXPECT_EQ(dots(100, true), 64u);
}

TEST(FigureLineChart, LegendAndClassesPerSeries) {
  LineChart chart;
  chart.x_hi = 20;
  chart.series = {rising(20, "first"), rising(20, "second")};
  const std::string two = nuvo::draw_line_chart(chart);
  EXPECT_EQ(count_of(two, "<path class=\"nuvop-c\" d=\"M96.0,"), 1u);
  EXPECT_EQ(count_of(two, "<path class=\"nuvop-c2\" d=\"M96.0,"), 1u);
  EXPECT_NE(two.find("<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
                     "<g clip-path=\"url(#CLIPID)\"><path"),
            std::string::npos);
  // The legend runs leftwards from the last series.
  EXPECT_NE(two.find("</g><rect class=\"nuvop-b2\""), std::string::npos);
  EXPECT_NE(two.find("<rect class=\"nuvop-b\""), std::string::npos);
  EXPECT_NE(two.find(">second</text>"), std::string::npos);
  chart.series.pop_back();
  EXPECT_EQ(count_of(nuvo::draw_line_chart(chart), "nuvop-lt"), 0u);
}

TEST(FigureLineChart, MarkerLabelPlacement) {
  struct Case {
    double x, y;
    std::size_t length;
    const char* anchor;
    double text_x;
  };
  const Case cases[] = {
      {480, 100, 20, "end", 470},
      {300, 100, 40, "middle", 300},
      {120, 100, 3, "start", 130},
      {120, 220, 3, "start", 130},  // near the top: the text goes below the point
  };
  for (const auto& c : cases) {
    LineChart chart;
    chart.x_lo = 96;
    chart.x_hi = 504;  // x values are their own positions
    // The curve runs up the plot's left edge, clear of every label.
    chart.series.push_back(ChartSeries{"", {ChartPoint{96, 0}, ChartPoint{96, 234}}});
    chart.marker = ChartPoint{c.x, c.y};
    chart.marker_text = std::string(c.length, 'm');
    const double py = nuvo::line_chart_y_scale(chart)->position(c.y);
    const double ty = py < 74 ? py + 22 : py - 10;
    const std::string expected = "<circle class=\"nuvop-m\" cx=\"" + nuvo::svg_fixed(c.x, 1) + "\" cy=\"" +
                                 nuvo::svg_fixed(py, 1) + "\" r=\"6\"/><text class=\"nuvop-mt\" x=\"" +
                                 nuvo::svg_fixed(c.text_x, 1) + "\" y=\"" + nuvo::svg_fixed(ty, 1) +
                                 "\" text-anchor=\"" + c.anchor + "\">" + chart.marker_text + "</text>";
    EXPECT_TRUE(nuvo::draw_line_chart(chart).ends_with(expected)) << c.x << " " << c.y;
  }
  // Low on the left, where the category list stands, the label starts right
  // of the list: "high" at 13 units ends at 148.3, the label at 154.3.
  LineChart shaded;
  shaded.x_lo = 96;
  shaded.x_hi = 504;
  shaded.series.push_back(ChartSeries{"", {ChartPoint{96, 0}, ChartPoint{96, 234}}});
  shaded.shading = {{96, "low"}, {504, "high"}};
  shaded.marker = ChartPoint{120, 20};
  shaded.marker_text = "mmm";
  EXPECT_NE(nuvo::draw_line_chart(shaded).find("x=\"154.3\" y=\"" +
                                               nuvo::svg_fixed(nuvo::line_chart_y_scale(shaded)->position(20) - 10, 1) +
                                               "\" text-anchor=\"start\">mmm</text>"),
            std::string::npos);

  // A marker that a log axis cannot place is not drawn.
  LineChart log_chart;
  log_chart.series.push_back(ChartSeries{"", {ChartPoint{0, 1}, ChartPoint{1, 1e6}}});
  log_chart.marker = ChartPoint{0.5, NAN};
  EXPECT_EQ(count_of(nuvo::draw_line_chart(log_chart), "nuvop-m\""), 0u);
}

// The marker's text box as drawn: 15-unit monospace, 4 units under the baseline.
nuvo::TextBox marker_text_box(const std::string& body, std::size_t length) {
  const std::size_t at = body.find("<text class=\"nuvop-mt");
  const auto number_after = [&](const std::string& key) { return std::stod(body.substr(body.find(key, at) + key.size())); };
  const double x = number_after(" x=\"");
  const double baseline = number_after(" y=\"");
  const double w = nuvo::text_width(std::string(length, 'm'), nuvo::FigureFont::Mono, 15);
  const std::string anchor = body.substr(body.find("text-anchor=\"", at) + 13, 3);
  const double left = anchor == "sta" ? x : anchor == "end" ? x - w : x - w / 2;
  return nuvo::TextBox{left, left + w, baseline - 15, baseline + 4};
}

TEST(FigureLineChart, MarkerTextKeepsOffTheCurves) {
  // A rising line through the marker: the text beside the point would lie
  // on the line, so it goes where no piece of the line crosses it.
  LineChart chart;
  chart.x_lo = 96;
  chart.x_hi = 504;
  std::vector<std::optional<ChartPoint>> points;
  for (int i = 0; i <= 40; ++i) points.push_back(ChartPoint{96 + 10.2 * i, 5.0 * i});
  chart.series.push_back(ChartSeries{"", points});
  chart.marker = ChartPoint{300, 100};
  chart.marker_text = std::string(24, 'm');
  const std::string body = nuvo::draw_line_chart(chart);
  const nuvo::TextBox box = marker_text_box(body, 24);
  const nuvo::AxisScale x = nuvo::line_chart_x_scale(chart);
  const nuvo::AxisScale y = *nuvo::line_chart_y_scale(chart);
  for (const auto& run : nuvo::curve_runs(points, x, y)) {
    for (std::size_t i = 0; i + 1 < run.size(); ++i) EXPECT_FALSE(nuvo::segment_meets_box(run[i], run[i + 1], box));
  }
  EXPECT_EQ(count_of(body, "nuvop-mh"), 0u) << body;

  // Curves that leave no free place: the text crosses the fewest pieces,
  // over a halo of the page.
  for (int k = 1; k <= 12; ++k) {
    std::vector<std::optional<ChartPoint>> zigzag;
    for (int i = 0; i <= 80; ++i) zigzag.push_back(ChartPoint{96 + 5.1 * i, (i + k) % 2 == 0 ? 0.0 : 200.0});
    chart.series.push_back(ChartSeries{"", zigzag});
  }
  EXPECT_EQ(count_of(nuvo::draw_line_chart(chart), "class=\"nuvop-mt nuvop-mh\""), 1u);
}

TEST(FigureLineChart, MarkerTextIsNeverShortened) {
  // The marker's text and where its value was found: on one line where it
  // meets no curve and is at most 40 characters long, else on two lines,
  // each whole, clear of the curves.
  struct Case {
    const char* what;
    std::string text;
    std::string where;
    bool walls;  // curves run up the plot at x 236 and 376, 140 units apart
    std::size_t lines;
  };
  const Case cases[] = {
      {"room for one line", "y = 1.5", "at x = 140.5", false, 1},
      {"one line would meet a curve", "y = 1.5", "at x = 140.5", true, 2},
      {"one line too long", "forecast_sd = 1000000035.5", "at x[1] = 1000000000", false, 2},
  };
  for (const Case& c : cases) {
    LineChart chart;
    chart.x_lo = 96;
    chart.x_hi = 504;  // x values are their own positions
    if (c.walls) {
      chart.series.push_back(
          ChartSeries{"", {ChartPoint{236, 0}, ChartPoint{236, 234}, ChartPoint{376, 234}, ChartPoint{376, 0}}});
    } else {
      chart.series.push_back(ChartSeries{"", {ChartPoint{96, 0}, ChartPoint{96, 234}}});
    }
    chart.marker = ChartPoint{236, 117};
    chart.marker_text = c.text;
    chart.marker_where = c.where;
    const std::string body = nuvo::draw_line_chart(chart);
    EXPECT_EQ(count_of(body, "<text class=\"nuvop-mt\""), c.lines) << c.what << body;
    EXPECT_EQ(count_of(body, "nuvop-mh"), 0u) << c.what;
    EXPECT_EQ(body.find("..."), std::string::npos) << c.what;
    if (c.lines == 1) {
      EXPECT_NE(body.find(">" + c.text + " " + c.where + "</text>"), std::string::npos) << c.what;
    } else {
      EXPECT_LT(body.find(">" + c.text + "</text>"), body.find(">" + c.where + "</text>")) << c.what;
    }
  }
}

TEST(FigureLineChart, ShadedBandsAndCategoryLegend) {
  LineChart chart;
  chart.x_hi = 4;
  for (const char* label : {"A", "A", "", "A", "B"}) {
    const double x = double(chart.shading.size());
    chart.shading.push_back(nuvo::ShadeSample{x, *label ? std::optional<std::string>(label) : std::nullopt});
  }
  const std::string body = nuvo::draw_line_chart(chart);
  // No values: only the bands, their legend, the axes and the frame.
  EXPECT_TRUE(body.starts_with(
      "<rect class=\"nuvop-s\" x=\"96.0\" y=\"44\" width=\"153.0\" height=\"234\"/>"
      "<rect class=\"nuvop-s\" x=\"351.0\" y=\"44\" width=\"102.0\" height=\"234\"/>"
      "<rect class=\"nuvop-s2\" x=\"453.0\" y=\"44\" width=\"51.0\" height=\"234\"/>"
      "<rect fill=\"#ffffff\" stroke=\"#8a8794\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/>"
      "<rect class=\"nuvop-s\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/>"
      "<text class=\"nuvop-lt\" x=\"120\" y=\"254.0\">A</text>"
      "<rect fill=\"#ffffff\" stroke=\"#8a8794\" x=\"104\" y=\"261.0\" width=\"12\" height=\"10\"/>"
      "<rect class=\"nuvop-s2\" x=\"104\" y=\"261.0\" width=\"12\" height=\"10\"/>"
      "<text class=\"nuvop-lt\" x=\"120\" y=\"270.0\">B</text><line"))
      << body;
  EXPECT_EQ(count_of(body, "clipPath"), 0u);
  EXPECT_TRUE(body.ends_with("height=\"234\"/>"));
}

TEST(FigureLineChart, CategoryListTakesACornerNoCurveCrosses) {
  // The plot spans 0..10 both ways; each curve is a straight piece. The
  // list "yes"/"no" takes the first corner, lower left, upper left, lower
  // right, upper right, that no piece crosses, else the least crossed.
  const struct {
    std::vector<std::vector<ChartPoint>> curves;
    const char* first_swatch;  // where the first swatch stands
  } cases[] = {
      {{{{0, 5}, {10, 5}}}, "x=\"104\" y=\"245.0\""},                      // across the middle
      {{{{0, 0}, {10, 10}}}, "x=\"104\" y=\"56.0\""},                      // rising through the lower left
      {{{{0, 0}, {10, 10}}, {{0, 10}, {2, 10}}}, "x=\"457\" y=\"245.0\""},  // and along the top left
      {{{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}, "x=\"104\" y=\"245.0\""},    // every corner: the first
  };
  for (const auto& c : cases) {
    LineChart chart;
    chart.x_hi = 10;
    for (const auto& piece : c.curves) {
      ChartSeries series;
      for (const ChartPoint& p : piece) series.points.push_back(p);
      chart.series.push_back(series);
    }
    for (int i = 0; i <= 10; ++i) chart.shading.push_back(nuvo::ShadeSample{double(i), i < 5 ? "yes" : "no"});
    const std::string body = nuvo::draw_line_chart(chart);
    EXPECT_NE(body.find("<rect class=\"nuvop-s\" " + std::string(c.first_swatch)), std::string::npos) << body;
  }
}

TEST(FigureSeriesLabel, CountsEntriesFromOne) {
  EXPECT_EQ(nuvo::series_label(nuvo::SeriesSelector{"forecast", std::nullopt}), "forecast");
  EXPECT_EQ(nuvo::series_label(nuvo::SeriesSelector{"forecast", 0}), "forecast[1]");
}

}  // namespace
