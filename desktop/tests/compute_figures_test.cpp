/*
 * Feeds JSON texts to read_figures and checks the list it gives back: one entry for each element
 * of the array, with an image where the drawing succeeds, or nothing at all when the text as a
 * whole is refused. The first test builds its document with nuvo::Json, so quotes and line breaks
 * are escaped by the library; the second writes raw text, because it needs malformed input.
 */
#include "compute/figures.h"

#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace qorven {
namespace {

constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";

TEST(FigureReader, KeepsTextsAndOrderAndDrawsWhatItCan) {
  using nuvo::Json;
  const Json document = Json::array({Json::object({{"slug", Json::string("a")},
                                                   {"title", Json::string("T \"q\"")},
                                                   {"svg", Json::string(std::string(kSquare))},
                                                   {"caption", Json::string("line\nbreak")}}),
                                     Json::object({{"slug", Json::string("b")},
                                                   {"title", Json::real(7)},
                                                   {"svg", Json::string("not svg")}}),
                                     Json::real(5)});
  // White space after the closing bracket is accepted, while the " x" in the next test makes the
  // whole text fail.
  const std::vector<FigureImage> figures = read_figures(nuvo::json_text(document) + " \r\n\t", false, 1.0F);
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[0].slug, "a");
  EXPECT_EQ(figures[0].title, "T \"q\"");
  EXPECT_EQ(figures[0].caption, "line\nbreak");
  EXPECT_EQ(figures[0].svg, kSquare);
  ASSERT_NE(figures[0].image, nullptr);
  EXPECT_EQ(figures[0].image->width, 8u);
  // A member that is missing or not a string reads as empty; a figure that
  // cannot be drawn keeps its texts.
  EXPECT_EQ(figures[1].slug, "b");
  EXPECT_EQ(figures[1].title, "");
  EXPECT_EQ(figures[1].caption, "");
  EXPECT_EQ(figures[1].image, nullptr);
  // The bare number 5 still takes a place, so entries keep the positions of their elements.
  EXPECT_EQ(figures[2].slug, "");
}

TEST(FigureReader, WhatIsNotAFiguresDocumentGivesNoFigures) {
  // The third text begins with a usable figure, yet nothing of it is kept: a fault anywhere
  // empties the result.
  for (std::string_view document : {"[]", "", "[{\"slug\":\"a\"}] x", "{\"slug\":\"a\"}", "[{\"slug\":"})
    EXPECT_TRUE(read_figures(document, false, 1.0F).empty()) << document;
  // At most 128 levels of nesting.
  const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The outermost array holds one element, itself an array, which counts as one figure with empty
  // texts.
  EXPECT_EQ(read_figures(nested(128), false, 1.0F).size(), 1u);
  EXPECT_TRUE(read_figures(nested(129), false, 1.0F).empty());
}

}  // namespace
}  // namespace qorven
