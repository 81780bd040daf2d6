// Truth tables and Karnaugh maps: geometry, cells, headings and rings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/truth_table_drawing.h"
#include "figures_drawing_test_support.h"
#include "panic.h"

namespace {

using figures_test::count_of;
using nuvo::bit_string;
using nuvo::draw_karnaugh_map;
using nuvo::draw_truth_table;
using nuvo::TruthCell;
using nuvo::TruthColumn;

// Builds an output column whose cells all hold the same value, for tests where only layout or cell
// counts matter. The flag true marks a cell as having a value.
TruthColumn column(std::string name, std::size_t rows, double value = 1) {
  return TruthColumn{std::move(name), std::vector<TruthCell>(rows, TruthCell{true, value})};
}

// The width decides how many low bits are written: 5 in five bits gets leading zeros, 6 (110) in
// two bits loses its top bit, and zero bits give an empty string.
TEST(FigureBitString, MostSignificantFirst) {
  EXPECT_EQ(bit_string(5, 3), "101");
  EXPECT_EQ(bit_string(5, 5), "00101");
  EXPECT_EQ(bit_string(6, 2), "10");
  EXPECT_EQ(bit_string(7, 0), "");
}

// The whole body is compared, so the order of the elements counts too. Two columns of 72 and three
// rows of 24, heading included, are centred on x = 260 and y = 184, giving 188 to 332 across and
// 148 to 220 down. The ring around row 1 reaches 2 units past the table on each side.
TEST(FigureTruthTable, OneVariableWholeBody) {
  // Negative zero is drawn with the zero class nuvop-b4 but keeps its sign in the text; 0.5 gets
  // the class nuvop-b.
  TruthColumn out{"out", {TruthCell{true, -0.0}, TruthCell{true, 0.5}}};
  EXPECT_EQ(draw_truth_table({"a"}, {out}, 1, "n"),
            "<text class=\"nuvop-mt\" x=\"96\" y=\"20\">n</text>"
            "<text class=\"nuvop-bt\" x=\"224.0\" y=\"165.3\" text-anchor=\"middle\" font-size=\"14\">a</text>"
            "<text class=\"nuvop-bt\" x=\"296.0\" y=\"165.3\" text-anchor=\"middle\" font-size=\"14\">out</text>"
            "<line class=\"nuvop-g\" x1=\"260.0\" y1=\"148.0\" x2=\"260.0\" y2=\"220.0\"/>"
            "<line class=\"nuvop-g\" x1=\"188.0\" y1=\"172.0\" x2=\"332.0\" y2=\"172.0\"/>"
            "<text class=\"nuvop-t\" x=\"224.0\" y=\"189.3\" text-anchor=\"middle\" font-size=\"14\">0</text>"
            "<rect class=\"nuvop-b4\" x=\"263.0\" y=\"173.0\" width=\"66.0\" height=\"22.0\"/>"
            "<text class=\"nuvop-bt\" x=\"296.0\" y=\"189.3\" text-anchor=\"middle\" font-size=\"14\">-0</text>"
            "<text class=\"nuvop-t\" x=\"224.0\" y=\"213.3\" text-anchor=\"middle\" font-size=\"14\">1</text>"
            "<rect class=\"nuvop-b\" x=\"263.0\" y=\"197.0\" width=\"66.0\" height=\"22.0\"/>"
            "<text class=\"nuvop-bt\" x=\"296.0\" y=\"213.3\" text-anchor=\"middle\" font-size=\"14\">0.5</text>"
            "<rect class=\"nuvop-k\" x=\"186.0\" y=\"196.0\" width=\"148.0\" height=\"24.0\"/>");
}

// Five columns of 72 take 360 units, from 80 to 440, and the line between variables and output
// stands after four of them, at 80 + 4 x 72 = 368.
TEST(FigureTruthTable, FourVariablesFillTheBand) {
  const std::string body = draw_truth_table({"a", "b", "c", "d"}, {column("f", 16)}, std::nullopt, "");
  // Rows 300 / 17 high from y 34 to 334; the font size is written without decimals.
  EXPECT_NE(body.find("<line class=\"nuvop-g\" x1=\"368.0\" y1=\"34.0\" x2=\"368.0\" y2=\"334.0\"/>"
                      "<line class=\"nuvop-g\" x1=\"80.0\" y1=\"51.6\" x2=\"440.0\" y2=\"51.6\"/>"),
            std::string::npos)
      << body;
  // Five headings, then sixteen rows of five cells.
  EXPECT_EQ(count_of(body, "font-size=\"13\""), 5u + 16u * 5u);
  EXPECT_EQ(count_of(body, "nuvop-k"), 0u);
  // Row 10 is 1010: the first variable is the most significant bit.
  EXPECT_NE(body.find(">1</text><text class=\"nuvop-t\" x=\"188.0\" y=\"240.8\" text-anchor=\"middle\" "
                      "font-size=\"13\">0</text><text class=\"nuvop-t\" x=\"260.0\" y=\"240.8\" "
                      "text-anchor=\"middle\" font-size=\"13\">1</text><text class=\"nuvop-t\" x=\"332.0\" "
                      "y=\"240.8\" text-anchor=\"middle\" font-size=\"13\">0</text>"),
            std::string::npos);
}

TEST(FigureTruthTable, NarrowColumnsCutHeadingsAndShowMissingCells) {
  // The second cell's flag is false, so its 3 must not appear. The column also ends after two of
  // sixteen rows.
  TruthColumn partial{"value", {TruthCell{true, 20000}, TruthCell{false, 3}}};
  const std::string body = draw_truth_table({"a", "b", "c", "d"}, {column("abcdefghijkl", 16), partial, column("x", 16)},
                                            std::nullopt, "");
  // Seven columns of 72 would need 504 units, so they shrink to 440 / 7, about 62.9 each. The
  // first is then centred at 260 - 3 x 62.86 = 71.4.
  EXPECT_NE(body.find("x=\"71.4\" y=\"46.7\" text-anchor=\"middle\" font-size=\"13\">a</text>"), std::string::npos)
      << body.substr(0, 300);
  EXPECT_NE(body.find(">abcdef...</text>"), std::string::npos);
  EXPECT_NE(body.find(">20000</text>"), std::string::npos);
  // One cell without a value and fourteen rows past the column's end are drawn as dashes.
  EXPECT_EQ(count_of(body, ">-</text>"), 15u);
}

// Five variables split into two for the rows and three for the columns, giving four rows of eight
// cells. Cells are passed in the order of their binary number, and the drawing moves each to its
// place on the map.
TEST(FigureKarnaughMap, FiveVariables) {
  std::vector<TruthCell> cells(32);
  cells[26] = TruthCell{true, 1};
  const std::string body = draw_karnaugh_map({"a", "b", "c", "d", "e"}, cells, 26, "");
  EXPECT_TRUE(body.starts_with("<text class=\"nuvop-l\" x=\"310.0\" y=\"48\" text-anchor=\"middle\">c d e</text>"
                               "<text class=\"nuvop-l\" x=\"80.0\" y=\"68.0\" text-anchor=\"end\">a b</text>"
                               "<text class=\"nuvop-lt\" x=\"143.8\" y=\"68.0\" text-anchor=\"middle\">000</text>"));
  // Neighbouring columns differ in one bit, as a Karnaugh map needs: 010 is followed by 110, not
  // by 100.
  std::string columns;
  for (const char* bits : {"000", "001", "011", "010", "110", "111", "101", "100"}) {
    columns += std::string(">") + bits + "</text>";
  }
  // Gathers the centred texts in drawing order. The offset 20 stops just before the closing
  // bracket of the tag, so each piece has the same form as those in columns; searching from at + 1
  // moves on to the next text.
  std::string headings;
  for (auto at = body.find("text-anchor=\"middle\">"); at != std::string::npos;
       at = body.find("text-anchor=\"middle\">", at + 1)) {
    headings += body.substr(at + 20, body.find("</text>", at) + 7 - at - 20);
  }
  // Starting at 000 skips the variable names, which are centred as well.
  EXPECT_EQ(headings.substr(headings.find(">000"), columns.size()), columns);
  for (const char* bits : {"00", "01", "11", "10"}) {
    EXPECT_NE(body.find(std::string("text-anchor=\"end\">") + bits + "</text>"), std::string::npos) << bits;
  }
  // Row group 2 (11) and column 3 (010) hold row 26 (11010).
  EXPECT_NE(body.find("<rect class=\"nuvop-b\" x=\"262.5\" y=\"169.0\" width=\"45.5\" height=\"45.5\"/>"
                      "<text class=\"nuvop-bt\" x=\"285.2\" y=\"197.7\" text-anchor=\"middle\" font-size=\"14\">1</text>"
                      "<rect class=\"nuvop-k\" x=\"260.5\" y=\"167.0\" width=\"49.5\" height=\"49.5\"/>"),
            std::string::npos)
      << body;
  // Every cell but number 26 was left without a value.
  EXPECT_EQ(count_of(body, "nuvop-f"), 31u);
}

// Eight rows of 30 start at y = 74 and end at 314. The last cell begins at 74 + 7 x 30 = 284 and
// is drawn 28 wide, which leaves a gap of 2.
TEST(FigureKarnaughMap, SixVariablesReachDownTo314) {
  std::vector<TruthCell> cells(64, TruthCell{true, 0});
  const std::string body = draw_karnaugh_map({"a", "b", "c", "d", "e", "f"}, cells, 99, "");
  EXPECT_EQ(count_of(body, "class=\"nuvop-b4\""), 64u);
  EXPECT_EQ(count_of(body, "font-size=\"12\""), 64u);
  EXPECT_NE(body.find("<rect class=\"nuvop-b4\" x=\"400.0\" y=\"284.0\" width=\"28.0\" height=\"28.0\"/>"),
            std::string::npos);
  EXPECT_EQ(count_of(body, "nuvop-k"), 0u);  // no such cell
  // Seven variable names with these 64 cells are refused with a panic, not drawn in part.
  EXPECT_THROW(draw_karnaugh_map(std::vector<std::string>(7, "v"), cells, std::nullopt, ""), nuvo::Panic);
}

}  // namespace
