// Heat maps: reading a JSON matrix, cell layout, shades, value texts, labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figures/heat_map.h"
#include "figures_drawing_test_support.h"
#include "json.h"

namespace {

using figures_test::count_of;
using nuvo::draw_heat_map;
using nuvo::NumberMatrix;

// JSON text of a table of ones with any number of rows and columns. The comma goes before each
// item but the first, so 2 by 2 gives [[1,1],[1,1]].
std::string square_json(std::size_t rows, std::size_t columns) {
  std::string text = "[";
  for (std::size_t r = 0; r < rows; ++r) {
    text += r ? ",[" : "[";
    for (std::size_t c = 0; c < columns; ++c) text += c ? ",1" : "1";
    text += "]";
  }
  return text + "]";
}

NumberMatrix filled(std::size_t rows, std::size_t columns, double value) {
  return NumberMatrix(rows, std::vector<double>(columns, value));
}

// Tables up to 40 by 40 are read; 41 rows or 41 columns are too many. Empty tables or rows, rows
// of unequal length and entries that are not numbers are refused, with no conversion of the string
// "2". 1e400 is valid JSON but too large for a double, so it is not finite.
TEST(FigureJsonNumberMatrix, AcceptsOnlyRectangularFiniteTables) {
  struct Case {
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"[[1]]", true},
      {"[[1, 2.5], [-3, 4e2]]", true},
      {square_json(40, 40), true},
      {square_json(41, 1), false},
      {square_json(1, 41), false},
      {"[]", false},
      {"[[]]", false},
      {"[[], []]", false},
      {"[[1, 2], 3]", false},
      {"[[1, null]]", false},
      {"[[1, \"2\"]]", false},
      {"[[1e400]]", false},
      {"[[1, 2, 3], [4, 5]]", false},
      {"{\"a\": [1]}", false},
      {"7", false},
  };
  for (const auto& c : cases) {
    const auto json = nuvo::parse_json(c.text);
    // The text must parse, so that a refusal below comes from the matrix reader and not from the
    // JSON parser.
    ASSERT_TRUE(json) << c.text;
    EXPECT_EQ(nuvo::json_number_matrix(*json).has_value(), c.read) << c.text;
  }
  const auto json = nuvo::parse_json("[[1, 2.5], [-3, 4e2]]");
  EXPECT_EQ(*nuvo::json_number_matrix(*json), (NumberMatrix{{1, 2.5}, {-3, 400}}));
}

// Pins the whole output for cells of side 70, drawn 69 wide to leave a gap of one pixel. Opacity
// runs from 0.12 to 0.90 with the size of the value relative to the largest: 1 of 2 gives 0.12 +
// 0.78 * 0.5 = 0.51. The sign picks the class instead. A label of eleven letters is cut to its
// last six behind two dots.
TEST(FigureHeatMap, OneRowOfTwoCells) {
  const std::string body = draw_heat_map({{1, -2}}, {"r"}, {"c", "abcdefghijk"}, "x & y");
  EXPECT_EQ(body,
            "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">x &amp; y</text>"
            "<rect class=\"nuvop-hp\" x=\"237.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" fill-opacity=\"0.51\"/>"
            "<text class=\"nuvop-ht\" x=\"272.0\" y=\"91.9\" text-anchor=\"middle\" font-size=\"14\">1</text>"
            "<rect class=\"nuvop-hn\" x=\"307.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" fill-opacity=\"0.90\"/>"
            "<text class=\"nuvop-ht\" x=\"342.0\" y=\"91.9\" text-anchor=\"middle\" font-size=\"14\">-2</text>"
            "<text class=\"nuvop-lt\" x=\"232.0\" y=\"91.0\" text-anchor=\"end\" font-size=\"12\">r</text>"
            "<text class=\"nuvop-lt\" x=\"272.0\" y=\"137.0\" text-anchor=\"middle\" font-size=\"12\">c</text>"
            "<text class=\"nuvop-lt\" x=\"342.0\" y=\"137.0\" text-anchor=\"middle\" font-size=\"12\">..fghijk</text>");
}

// The limit is on the number of cells, not on the side: 12 x 12 is just 144, while 12 x 13 is 156
// and loses all the texts.
TEST(FigureHeatMap, ValueTextsOnlyUpTo144Cells) {
  EXPECT_EQ(count_of(draw_heat_map(filled(12, 12, 1), {}, {}, ""), "nuvop-ht"), 144u);
  EXPECT_EQ(count_of(draw_heat_map(filled(12, 13, 1), {}, {}, ""), "nuvop-ht"), 0u);
}

TEST(FigureHeatMap, ShadesBySizeAndSign) {
  // With zeros alone there is no largest size to divide by; each cell takes the faintest shade and
  // the class of positive values.
  const std::string zeros = draw_heat_map(filled(2, 2, 0), {}, {}, "");
  EXPECT_EQ(count_of(zeros, "class=\"nuvop-hp\""), 4u);
  EXPECT_EQ(count_of(zeros, "fill-opacity=\"0.12\""), 4u);

  // Both values of size 1e9 get full shade whatever their sign, which is why 0.90 is counted twice
  // below. The second row starts at y = 52 + 70 = 122.
  const std::string mixed = draw_heat_map({{0.123456, NAN}, {-1e9, 1e9}}, {}, {}, "");
  EXPECT_NE(mixed.find(">0.123</text>"), std::string::npos);
  EXPECT_NE(mixed.find("<rect class=\"nuvop-hn\" x=\"237.0\" y=\"122.0\" width=\"69.0\" height=\"69.0\" "
                       "fill-opacity=\"0.90\"/>"),
            std::string::npos)
      << mixed;
  EXPECT_EQ(count_of(mixed, "fill-opacity=\"0.90\""), 2u);
  // A missing value: an outline of the full side, no text, no part in the scale.
  EXPECT_NE(mixed.find("<rect class=\"nuvop-f\" x=\"307.0\" y=\"52.0\" width=\"70.0\" height=\"70.0\"/>"
                       "<rect class=\"nuvop-hn\""),
            std::string::npos);
  EXPECT_EQ(count_of(mixed, "nuvop-ht"), 3u);
}

// Forty cells of side 6.35 leave no room for a label on each row, so only every third is written:
// 0, 3, ..., 39 are 14 labels. Column labels have just one cell's width and shrink to the two
// dots, while row labels keep their full text.
TEST(FigureHeatMap, LargeGridThinsAndShortensLabels) {
  std::vector<std::string> labels;
  for (int i = 0; i < 40; ++i) labels.push_back("name" + std::to_string(i));
  const std::string body = draw_heat_map(filled(40, 40, 1), labels, labels, "");
  EXPECT_EQ(count_of(body, "nuvop-ht"), 0u);
  EXPECT_EQ(count_of(body, "width=\"5.3\""), 1600u);  // side 6.35
  EXPECT_EQ(count_of(body, "text-anchor=\"end\" font-size=\"8\""), 14u);  // rows 0, 3, ..., 39
  EXPECT_EQ(count_of(body, "text-anchor=\"middle\" font-size=\"8\">..</text>"), 14u);
  EXPECT_NE(body.find("font-size=\"8\">name39</text>"), std::string::npos);
  // 38 is not a multiple of 3, so its row has no label.
  EXPECT_EQ(body.find(">name38</text>"), std::string::npos);
}

// Labels may be fewer than rows or columns; those without one stay blank. The short row gives just
// its one cell, so 3 + 1 = 4 cells are drawn. An empty matrix leaves only the title.
TEST(FigureHeatMap, ShortLabelListsAndRaggedRows) {
  const std::string body = draw_heat_map({{1, 2, 3}, {4}}, {"only"}, {}, "");
  EXPECT_EQ(count_of(body, "<rect class=\"nuvop-hp\""), 4u);
  EXPECT_EQ(count_of(body, "nuvop-lt"), 1u);
  EXPECT_EQ(draw_heat_map({}, {"a"}, {}, "n"), "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">n</text>");
}

}  // namespace
