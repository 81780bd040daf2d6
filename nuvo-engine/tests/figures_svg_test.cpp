// The SVG figure document: frame, ids, escaping and the number forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "figures/svg.h"
#include "figures_drawing_test_support.h"
#include "panic.h"

namespace {

using figures_test::count_of;
using nuvo::Figure;
using nuvo::FigureSpec;
using nuvo::svg_fixed;
using nuvo::svg_frame;
using nuvo::svg_shortest;

// Both forms write large and small numbers in plain digits, without an exponent. They differ in
// length: svg_fixed pads or rounds to the given decimals, while svg_shortest writes just the
// digits needed to tell the double apart.
TEST(FigureSvgNumbers, FixedAndShortestForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    int decimals;
    const char* fixed;
  };
  // Exact ties go to the even digit: 0.25 gives 0.2 and 0.75 gives 0.8. A negative number that
  // rounds to zero keeps its sign, so -0.04 gives -0.0.
  const Case cases[] = {
      {96, 1, "96.0"},     {-3.5, 1, "-3.5"},  {0.25, 1, "0.2"},  {0.75, 1, "0.8"},   {-0.04, 1, "-0.0"},
      {0.125, 2, "0.12"},  {0.9, 2, "0.90"},   {22.4, 0, "22"},   {2.5, 0, "2"},      {nan, 1, "NaN"},
      {inf, 1, "inf"},     {-inf, 2, "-inf"},  {1e21, 1, "1000000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(svg_fixed(c.x, c.decimals), c.fixed) << c.x;

  EXPECT_EQ(svg_shortest(96.0), "96");
  EXPECT_EQ(svg_shortest(0.1), "0.1");
  EXPECT_EQ(svg_shortest(161.5), "161.5");
  EXPECT_EQ(svg_shortest(1e21), "1000000000000000000000");
  EXPECT_EQ(svg_shortest(1e-7), "0.0000001");
  EXPECT_EQ(svg_shortest(nan), "NaN");
  EXPECT_EQ(svg_shortest(-inf), "-inf");
}

// The input counts as raw text, so an ampersand that already begins an entity is escaped again.
// Apostrophes pass unchanged, which suits text and double-quoted attributes but not single-quoted
// ones.
TEST(FigureSvgEscape, ReplacesMarkupCharactersOnce) {
  EXPECT_EQ(nuvo::xml_escape("a < b & c > \"d\" 'e'"), "a &lt; b &amp; c &gt; &quot;d&quot; 'e'");
  EXPECT_EQ(nuvo::xml_escape("&amp;"), "&amp;amp;");
  EXPECT_EQ(nuvo::xml_escape(""), "");
}

// The text is appended to what out already holds, and an inserted value is not searched again: the
// "{}" given as second value stays as it is.
TEST(FigureSvgFill, ReplacesPlaceholdersInOrder) {
  std::string out = "<";
  nuvo::append_filled(out, "a{}b{}c", {"1", "{}"});
  EXPECT_EQ(out, "<a1b{}c");
  // The number of values must equal the number of placeholders; one too few and one too many both
  // panic.
  EXPECT_THROW(nuvo::append_filled(out, "{}{}", {"1"}), nuvo::Panic);
  EXPECT_THROW(nuvo::append_filled(out, "{}", {"1", "2"}), nuvo::Panic);
}

TEST(FigureSvgFrame, WritesTheWholeDocument) {
  std::vector<Figure> figures;
  svg_frame(" Your inputs: x = 1.", "ar1-forecast", figures,
            FigureSpec{"a < b & c's", "<g clip-path=\"url(#CLIPID)\"/><use href=\"#CLIPID\"/>", "Cap \"q\"."});
  ASSERT_EQ(figures.size(), 1u);
  const Figure& f = figures[0];
  // The number at the end is the figure's place in the list, counted from 1.
  EXPECT_EQ(f.slug, "ar1-forecast-live-1");
  EXPECT_EQ(f.title, "a < b & c's");
  // The Figure keeps title and caption unescaped, with the note on the inputs added after the
  // caption. Escaping happens only in the document, as the title and desc elements below show.
  EXPECT_EQ(f.caption, "Cap \"q\". Your inputs: x = 1.");
  // The ids carry the key and the figure's number, so several figures on one page don't share an
  // id.
  const std::string expected =
      "<svg class=\"nuvop\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"nuvor-ar1-forecast-1-t\" "
      "aria-describedby=\"nuvor-ar1-forecast-1-d\" xmlns=\"http://www.w3.org/2000/svg\" "
      "font-family=\"system-ui, sans-serif\" font-size=\"12\" width=\"520\" height=\"340\"><style>"
      ".nuvop-g{stroke:#8a879455;stroke-width:1}";
  EXPECT_EQ(f.svg.substr(0, expected.size()), expected);
  const std::string tail =
      "</style><title id=\"nuvor-ar1-forecast-1-t\">a &lt; b &amp; c's</title>"
      "<desc id=\"nuvor-ar1-forecast-1-d\">Cap &quot;q&quot;. Your inputs: x = 1.</desc>"
      "<g clip-path=\"url(#nuvor-ar1-forecast-1-k)\"/><use href=\"#nuvor-ar1-forecast-1-k\"/></svg>";
  ASSERT_GE(f.svg.size(), tail.size());
  EXPECT_EQ(f.svg.substr(f.svg.size() - tail.size()), tail);
  EXPECT_EQ(count_of(f.svg, "\n"), 0u);
  EXPECT_EQ(count_of(f.svg, "{"), 31u);  // one per style rule
  EXPECT_NE(f.svg.find(".nuvop-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}</style>"),
            std::string::npos);
}

TEST(FigureSvgFrame, KeepsAtMostFourFiguresAndSkipsAbsentSpecs) {
  std::vector<Figure> figures;
  svg_frame("", "k", figures, std::nullopt);
  EXPECT_TRUE(figures.empty());
  // The fifth call finds four figures and adds none.
  for (int i = 0; i < 5; ++i) svg_frame("", "k", figures, FigureSpec{"T", "CLIPID", "C"});
  ASSERT_EQ(figures.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(figures[i].slug, "k-live-" + n);
    EXPECT_NE(figures[i].svg.find("</desc>nuvor-k-" + n + "-k</svg>"), std::string::npos);
  }
  // A title is never searched for the placeholder.
  std::vector<Figure> one;
  svg_frame("", "k", one, FigureSpec{"CLIPID", "", ""});
  EXPECT_NE(one[0].svg.find(">CLIPID</title>"), std::string::npos);
}

}  // namespace
