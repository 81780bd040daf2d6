// Value texts of bar charts: full size when they fit, smaller, or at
// alternating heights when they would crowd; always every one, inside the
// plot, or the room they lack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/bar_values.h"
#include "figures/text_width.h"

namespace {

using nuvo::BarValue;
using nuvo::BarValueLayout;
using nuvo::place_bar_values;
using nuvo::TextBox;

constexpr TextBox kPlot{96, 504, 44, 278};

// Bars of 0.78 of their slot side by side over the plot, rising from a zero line at
// 200 to the given tops (a top below 200 hangs).
std::vector<BarValue> bars(const std::vector<std::string>& texts, const std::vector<double>& tops) {
  const double slot = 408.0 / static_cast<double>(texts.size());
  std::vector<BarValue> values;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const bool hangs = tops[i] > 200;
    const double centre = 96 + (static_cast<double>(i) + 0.5) * slot;
    values.push_back(BarValue{centre, hangs ? 200 : tops[i], hangs ? tops[i] - 200 : 200 - tops[i], hangs, texts[i],
                              centre - 0.39 * slot, centre + 0.39 * slot});
  }
  return values;
}

TextBox bar_of(const BarValue& value) { return TextBox{value.left, value.right, value.top, value.top + value.height}; }

// The shown texts keep their size apart side by side and a unit one above
// the other, stay inside the plot, lie over no other bar and not across
// their own bar's top or bottom, and stand over their own bar's middle.
void expect_apart_and_inside(const std::vector<BarValue>& values, const BarValueLayout& layout) {
  std::vector<TextBox> boxes;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!layout.placed[i].shown) continue;
    const TextBox box = nuvo::centred_text_box(values[i].text, nuvo::FigureFont::SansBold, layout.size,
                                               layout.placed[i].x, layout.placed[i].baseline);
    EXPECT_TRUE(box.within(kPlot)) << values[i].text;
    for (std::size_t j = 0; j < values.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(box.overlaps(bar_of(values[j]))) << values[i].text << " over bar " << j;
      }
    }
    const TextBox own = bar_of(values[i]);
    for (const double end : {own.top, own.bottom}) EXPECT_FALSE(box.top < end && end < box.bottom) << values[i].text;
    const double middle = (box.left + box.right) / 2;
    EXPECT_TRUE(own.left <= middle && middle <= own.right) << values[i].text << " stands off its bar " << i;
    const TextBox room{box.left - layout.size, box.right + layout.size, box.top - 1, box.bottom + 1};
    for (const TextBox& other : boxes) EXPECT_FALSE(room.overlaps(other)) << values[i].text;
    boxes.push_back(box);
  }
}

std::size_t shown(const BarValueLayout& layout) {
  std::size_t n = 0;
  for (const auto& placed : layout.placed) n += placed.shown;
  return n;
}

TEST(FigureBarValues, FewShortTextsStayWholeAboveOrUnderTheirBars) {
  const auto values = bars({"1", "-2", "3"}, {150, 240, 100});
  const BarValueLayout layout = place_bar_values(values);
  EXPECT_EQ(layout.size, 13);
  ASSERT_EQ(shown(layout), 3u);
  EXPECT_EQ(layout.placed[0].x, values[0].centre);
  EXPECT_EQ(layout.placed[0].baseline, 146);  // 4 over the bar
  EXPECT_EQ(layout.placed[1].baseline, 253);  // one size under the bar
  EXPECT_TRUE(place_bar_values({}).placed.empty());
}

// Whether some shown texts of one row of equal bars stand higher than others.
bool heights_alternate(const BarValueLayout& layout) {
  for (const auto& placed : layout.placed) {
    if (placed.shown && placed.baseline != layout.placed.front().baseline) return true;
  }
  return false;
}

TEST(FigureBarValues, CrowdedTextsGetSmallerOrAlternateInHeight) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    double size;
    bool alternate;
  };
  const Case cases[] = {
      {"twelve short values", std::vector<std::string>(12, "2.4"), 12, false},
      {"twelve monthly values", std::vector<std::string>(12, "27.45"), 13, true},
      {"twelve long indices", std::vector<std::string>(12, "-0.02194"), 9, true},
      {"sixteen weights", std::vector<std::string>(16, "0.072"), 10, true},
  };
  const std::vector<double> level(16, 120);
  for (const Case& c : cases) {
    const auto values = bars(c.texts, level);
    const BarValueLayout layout = place_bar_values(values);
    EXPECT_EQ(shown(layout), c.texts.size()) << c.what;
    EXPECT_EQ(layout.size, c.size) << c.what;
    EXPECT_EQ(heights_alternate(layout), c.alternate) << c.what;
    EXPECT_FALSE(layout.lacking.any()) << c.what;
    expect_apart_and_inside(values, layout);
  }
}

TEST(FigureBarValues, TextsThatCannotFitTellTheRoomTheyLack) {
  // Texts wider than the outer bars' share of the plot cannot stand over
  // them: the layout says how far the row must be set in from each side.
  const auto wide = bars(std::vector<std::string>(12, "-1.23456e+300"), std::vector<double>(12, 120));
  const BarValueLayout layout = place_bar_values(wide);
  EXPECT_LT(shown(layout), 12u);
  EXPECT_GT(layout.lacking.left, 0);
  EXPECT_GT(layout.lacking.right, 0);
  expect_apart_and_inside(wide, layout);

  // A staircase of hanging bars down to the bottom: the deepest texts lack
  // room under the plot.
  std::vector<double> depths;
  for (int i = 0; i < 12; ++i) depths.push_back(230 + 4.0 * i);
  const auto stairs = bars(std::vector<std::string>(12, "-47.83"), depths);
  const BarValueLayout deep = place_bar_values(stairs);
  EXPECT_GT(deep.lacking.below, 0);
  expect_apart_and_inside(stairs, deep);

  // A bar near the top too short to hold its text inside: the text lacks
  // room over it rather than lying across the bar's foot.
  const BarValue low{300, 50, 10, false, "0.1305", 280, 320};
  const BarValueLayout short_bar = place_bar_values({low});
  EXPECT_EQ(shown(short_bar), 0u);
  EXPECT_GT(short_bar.lacking.above, 0);
}

TEST(FigureBarValues, TextsOfDifferentHeightsNeedNoRoomSideBySide) {
  // A staircase: each text stands well above its left neighbour.
  std::vector<double> tops;
  for (int i = 0; i < 12; ++i) tops.push_back(260 - 18.0 * i);
  const auto values = bars(std::vector<std::string>(12, "27.45"), tops);
  const BarValueLayout layout = place_bar_values(values);
  EXPECT_EQ(layout.size, 13);
  EXPECT_EQ(shown(layout), 12u);
  expect_apart_and_inside(values, layout);
}

TEST(FigureBarValues, TextsNearTheFrameMoveInside) {
  // A wide text over the first bar moves right; one under a bar that hangs to
  // the bottom moves up; one over a bar that reaches the top stays under it.
  const auto values = bars({"-0.02194", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "-5.5"},
                           {60, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 277});
  const BarValueLayout layout = place_bar_values(values);
  ASSERT_EQ(shown(layout), 12u);
  EXPECT_GT(layout.placed[0].x, values[0].centre);
  EXPECT_LT(layout.placed[11].baseline, 277);
  EXPECT_EQ(place_bar_values(bars({"5"}, {40})).placed[0].baseline, 55);
  expect_apart_and_inside(values, layout);
}

TEST(FigureBarValues, TextsClearTheBarsTheySpan) {
  // Falling weights with texts wider than a bar (the psi weights of 15
  // lags): a text rises over its taller left neighbour or is left out.
  std::vector<std::string> texts;
  std::vector<double> tops;
  for (int i = 0; i < 15; ++i) {
    texts.push_back(i % 2 == 0 ? "0.0008789" : "5.493e-05");
    tops.push_back(60 + 13.0 * i);
  }
  const auto falling = bars(texts, tops);
  const BarValueLayout layout = place_bar_values(falling);
  EXPECT_GT(shown(layout), 0u);
  expect_apart_and_inside(falling, layout);

  // Twelve seasonal indices around zero: texts under hanging bars clear the
  // deeper neighbours too.
  const auto seasonal = bars({"-11.33", "4.1", "0.1866", "-9.7", "12.5", "-0.4", "7.7", "-12.6", "3.3", "-5.1",
                              "10.9", "-2.2"},
                             {260, 170, 199, 255, 140, 203, 165, 265, 185, 225, 150, 210});
  expect_apart_and_inside(seasonal, place_bar_values(seasonal));
}

}  // namespace
