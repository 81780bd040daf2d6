// The figure of the answer's number lists: which lists count, the against
// and entries layouts, their texts, and the shared title and companion rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "figures/vector_output.h"
#include "figures_drawing_test_support.h"

namespace nuvo {
namespace {

using figures_test::count_of;
using figures_test::output;

// "[f(0), f(1), ...]" with n entries.
std::string list_of(std::size_t n, double (*f)(std::size_t)) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "," : "") + json_text(Json::real(f(i)));
  return text + "]";
}
double counting(std::size_t i) { return static_cast<double>(i + 1); }
double fraction(std::size_t i) { return 0.5 + static_cast<double>(i) / 7; }

// Stems: lines from the zero line to a point, both ends off the grid's
// whole-number edges (the grid runs from y 44 or from x 96).
std::size_t stems_in(const std::string& body) {
  static const std::regex stem(R"(<line class="nuvop-g" x1="-?[0-9]+\.[0-9]" y1="-?[0-9]+\.[0-9]")");
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(body.begin(), body.end(), stem), std::sregex_iterator()));
}

PlanContext context_of(std::vector<OutputEntry> outputs) {
  PlanContext context;
  context.outputs = std::move(outputs);
  context.headline = "forecast = 3";
  return context;
}

TEST(FigureVectorOutput, NoUsableList) {
  const std::vector<std::vector<OutputEntry>> cases = {
      {output("one", "[4]")},          {output("long", list_of(401, counting))},
      {output("gap", "[1, null, 3]")}, {output("names", "[\"a\", \"b\"]"), output("x", "2.5")},
      {output("huge", "[1, 1e999]")},  {},
  };
  for (const auto& outputs : cases) EXPECT_FALSE(vector_figure(context_of(outputs))) << outputs.size();
  EXPECT_TRUE(vector_figure(context_of({output("most", list_of(400, counting))})));
}

TEST(FigureVectorOutput, AutocorrelationAgainstLags) {
  const auto spec =
      vector_figure(context_of({output("lag", "[1, 2, 3, 4, 5]", "", "Lag"),
                                output("acf", "[1, 0.62, 0.41, 0.2, 0.08]", "1", "the autocorrelation")}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "The autocorrelation against lag");
  EXPECT_EQ(spec->caption, "The computed acf plotted against lag (5 points, from your inputs).");
  EXPECT_EQ(count_of(spec->body, "<path class=\"nuvop-c\""), 1u);
  EXPECT_EQ(stems_in(spec->body), 5u);
  EXPECT_EQ(count_of(spec->body, "<circle class=\"nuvop-d\""), 5u);
  // x: 1..5 with a margin of 0.24; y: 0..1 with a margin of 0.06. The first
  // stem runs from the zero line up to acf = 1.
  EXPECT_NE(spec->body.find("<line class=\"nuvop-g\" x1=\"117.9\" y1=\"265.5\" x2=\"117.9\" y2=\"56.5\"/>"
                            "<circle class=\"nuvop-d\" cx=\"117.9\" cy=\"56.5\" r=\"3.5\"/>"),
            std::string::npos)
      << spec->body;
  EXPECT_NE(spec->body.find("forecast = 3"), std::string::npos);
  EXPECT_EQ(spec->body.find("nuvop-b"), std::string::npos);  // one series: no legend
}

TEST(FigureVectorOutput, LayoutChoice) {
  struct Case {
    const char* what;
    std::vector<OutputEntry> outputs;
    bool against;
  };
  const Case cases[] = {
      {"axis of 3 entries", {output("t", "[1, 2, 3]"), output("y", "[0.5, 0.25, 0.125]")}, false},
      {"whole partner", {output("t", "[1, 2, 3, 4]"), output("y", "[5, 1, 2, 3]")}, false},
      {"axis not increasing", {output("t", "[1, 2, 2, 4]"), output("y", "[0.5, 1, 2, 3]")}, false},
      {"partner of another length", {output("t", "[1, 2, 3, 4]"), output("y", "[0.5, 1, 2]")}, false},
      {"partner before the axis", {output("y", "[0.5, 1, 2, 3]"), output("t", "[1, 2, 3, 4]")}, true},
      {"second candidate axis",
       {output("y", "[9, 1, 2, 3]"), output("t", "[1, 2, 3, 4]"), output("w", "[0.5, 1, 1, 1]")},
       true},
  };
  for (const Case& c : cases) {
    const auto spec = vector_figure(context_of(c.outputs));
    ASSERT_TRUE(spec) << c.what;
    EXPECT_EQ(spec->caption.find("plotted against") != std::string::npos, c.against) << c.what << ": " << spec->caption;
  }
}

TEST(FigureVectorOutput, AgainstLayoutDrawsThreeSeriesWithLegend) {
  const auto spec = vector_figure(
      context_of({output("step", "[0, 1, 2, 3]"), output("a", "[0.5, 1, 1, 1]"), output("b", "[1.5, 1, 1, 1]"),
                  output("c", "[2.5, 1, 1, 1]"), output("d", "[3.5, 1, 1, 1]")}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "Value against step");
  EXPECT_EQ(spec->caption, "The computed a and b and c plotted against step (4 points, from your inputs).");
  for (const char* drawn : {"nuvop-c\"", "nuvop-c2\"", "nuvop-c3\""})
    EXPECT_EQ(count_of(spec->body, std::string("<path class=\"") + drawn), 1u) << drawn;
  EXPECT_EQ(count_of(spec->body, "<path class="), 3u);
  EXPECT_EQ(count_of(spec->body, "<circle class=\"nuvop-d3\""), 4u);
  for (const char* legend : {">a</text>", ">b</text>", ">c</text>"})
    EXPECT_NE(spec->body.find(legend), std::string::npos);
  EXPECT_EQ(spec->body.find(">d</text>"), std::string::npos);
}

TEST(FigureVectorOutput, ZeroIsInsideTheValueRange) {
  // y -0.5 only: the range -0.5..0, -0.53..0.03 after the margin; the stems
  // hang from the zero line near the top down to the points.
  const auto spec =
      vector_figure(context_of({output("lag", "[1, 2, 3, 4]"), output("acf", "[-0.5, -0.5, -0.5, -0.5]")}));
  ASSERT_TRUE(spec);
  EXPECT_NE(spec->body.find("<line class=\"nuvop-g\" x1=\"117.9\" y1=\"56.5\" x2=\"117.9\" y2=\"265.5\"/>"),
            std::string::npos)
      << spec->body;
}

TEST(FigureVectorOutput, RangeTooWideForDoublesPlacesNoPoint) {
  const auto spec =
      vector_figure(context_of({output("lag", "[1, 2, 3, 4]"), output("y", "[-1e308, 1e308, 0.5, 0.5]")}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(count_of(spec->body, "<circle "), 0u);
  EXPECT_EQ(stems_in(spec->body), 0u);
  EXPECT_NE(spec->body.find("<path class=\"nuvop-c\" d=\"\"/>"), std::string::npos);
}

TEST(FigureVectorOutput, LongAgainstSeriesKeepsItsPathButFewerMarks) {
  const auto spec =
      vector_figure(context_of({output("t", list_of(250, counting)), output("y", list_of(250, fraction))}));
  ASSERT_TRUE(spec);
  EXPECT_EQ(count_of(spec->body, "<path class=\"nuvop-c\""), 1u);
  EXPECT_EQ(count_of(spec->body, " L"), 249u);  // the whole path
  EXPECT_EQ(count_of(spec->body, "<circle "), 200u);
  EXPECT_EQ(stems_in(spec->body), 0u);
}

TEST(FigureVectorOutput, EntriesAsBarsThenAsLines) {
  const auto bars = vector_figure(context_of({output("w", list_of(40, fraction), "", "the weights")}));
  ASSERT_TRUE(bars);
  EXPECT_EQ(count_of(bars->body, "<rect class=\"nuvop-b\""), 40u);
  EXPECT_EQ(bars->title, "The weights, as computed");
  EXPECT_NE(bars->body.find(">Entry</text>"), std::string::npos);

  const auto lines = vector_figure(context_of({output("w", list_of(41, fraction))}));
  ASSERT_TRUE(lines);
  EXPECT_EQ(count_of(lines->body, "<rect class=\"nuvop-b\""), 0u);
  // x from 1 to 41 with the 6 percent margin of separate values: entry 1 at
  // 96 + 408 * 2.4 / 44.8.
  EXPECT_NE(lines->body.find("d=\"M117.9,"), std::string::npos) << lines->body;
  EXPECT_EQ(lines->title, "The computed w");  // a symbol keeps its case
}

TEST(FigureVectorOutput, EntriesCaptionQuotesEightValues) {
  const auto nine = vector_figure(context_of({output("f", "[1, 2, 3, 4, 5, 6, 7, 8, 9.123456]")}));
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine->caption, "Every entry of f as computed for your inputs (9 entries: 1, 2, 3, 4, 5, 6, 7, 8, ...).");
  const auto eight = vector_figure(context_of({output("f", "[1.23456, 2, 3, 4, 5, 6, 7, 8]")}));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->caption, "Every entry of f as computed for your inputs (8 entries: 1.235, 2, 3, 4, 5, 6, 7, 8).");
}

// The texts of the body's text elements whose attributes begin as given:
// the y title's lines, the value texts, the y axis's scale text.
std::vector<std::string> texts_of(const std::string& body, const std::string& attributes) {
  const std::regex text("<text " + attributes + "[^>]*>([^<]*)</text>");
  std::vector<std::string> texts;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), text); it != std::sregex_iterator(); ++it)
    texts.push_back((*it)[1]);
  return texts;
}

template <typename T>
std::size_t distinct(std::vector<T> items) {
  std::ranges::sort(items);
  return static_cast<std::size_t>(std::ranges::unique(items).begin() - items.begin());
}

// The numbers a caption lists after "entries: ", up to ", ..." or ")".
std::vector<std::string> listed_entries(const std::string& caption) {
  std::vector<std::string> listed;
  std::size_t at = caption.find("entries: ") + 9;
  for (std::size_t end = at; caption[end] != ')'; at = end + 2) {
    end = std::min(caption.find(", ", at), caption.find(')', at));
    if (caption.compare(at, end - at, "...") != 0) listed.push_back(caption.substr(at, end - at));
  }
  return listed;
}

TEST(FigureVectorOutput, ListsOnALevelKeepTheirNameAndTellTheirEntriesApart) {
  // Entries that differ in their 7th to 10th digit: the y title keeps the
  // list's name whole; the caption and the value texts give each different
  // entry its own text (the bars' values all differ; three bars have room
  // for theirs); a line chart's axis names its offset at its top.
  const struct {
    double level;
    double step;
    const char* scale;  // of the line chart
  } levels[] = {{1e9, 1, "+ 1000000004"}, {-1100, 0.01, "- 1099.96"}, {98.6, 1e-6, "×1e-06 + 98.600004"}};
  for (const auto& [level, step, scale] : levels) {
    for (const std::size_t n : {3u, 8u, 45u}) {
      std::vector<double> values;
      for (std::size_t i = 0; i < n; ++i) values.push_back(level + step * static_cast<double>(i * 3 % 11));
      std::string list = "[";
      for (const double v : values) list += (list.size() > 1 ? "," : "") + json_text(Json::real(v));
      const auto spec = vector_figure(
          context_of({output("sma", list + "]", "", "the moving averages, one per window of k values")}));
      ASSERT_TRUE(spec);
      const std::string where = std::to_string(level) + " x" + std::to_string(n);
      EXPECT_EQ(texts_of(spec->body, "class=\"nuvop-l\" transform"),
                (std::vector<std::string>{"The moving averages, one", "per window of k values"}))
          << where;
      if (n > 40) {
        EXPECT_EQ(texts_of(spec->body, "class=\"nuvop-t\" x=\"96\" y=\"38\""), std::vector<std::string>{scale})
            << where;
      }
      const std::vector<double> shown(values.begin(), values.begin() + std::min<std::ptrdiff_t>(n, 8));
      const std::vector<std::string> listed = listed_entries(spec->caption);
      EXPECT_EQ(listed.size(), shown.size()) << spec->caption;
      EXPECT_EQ(distinct(listed), distinct(shown)) << spec->caption;
      const std::vector<std::string> value_texts = texts_of(spec->body, "class=\"nuvop-bt\"");
      EXPECT_EQ(distinct(value_texts), value_texts.size()) << where;  // the bars' values all differ
      if (n == 3) {
        EXPECT_EQ(value_texts.size(), 3u) << where;
      }
    }
  }
}

TEST(FigureVectorOutput, EntriesWithCompanions) {
  struct Case {
    std::string unit;
    std::string y_title;
  };
  for (const Case& c : {Case{"kg", "Value (kg)"}, Case{"1", "Value"}, Case{"", "Value"}}) {
    const auto spec = vector_figure(
        context_of({output("forecasts", "[1.5, 2.5, 3.5]", c.unit, "the forecasts"),
                    output("forecast_sd", "[0.1, 0.2, 0.3]", c.unit), output("steps", "[1, 2, 3]", c.unit)}));
    ASSERT_TRUE(spec) << c.unit;
    EXPECT_EQ(spec->title, "The computed forecasts, forecast_sd");
    EXPECT_EQ(spec->caption,
              "Every entry of forecasts, forecast_sd as computed for your inputs (3 entries, forecasts first: 1.5, "
              "2.5, 3.5).");
    EXPECT_NE(spec->body.find(">" + c.y_title + "</text>"), std::string::npos) << spec->body;
    EXPECT_EQ(count_of(spec->body, "<rect class=\"nuvop-b2\""), 4u);  // three bars and the legend swatch
  }
}

TEST(FigureVectorOutput, EntryLabelsFromATextList) {
  const auto spec =
      vector_figure(context_of({output("w", "[0.25, 0.75]"), output("names", "[\"short\", \"a rather long name\"]")}));
  ASSERT_TRUE(spec);
  EXPECT_NE(spec->body.find(">short</text>"), std::string::npos);
  EXPECT_NE(spec->body.find(">a rathe...</text>"), std::string::npos) << spec->body;
}

TEST(FigureVectorOutput, CompanionRules) {
  struct Case {
    const char* name;
    const char* unit;
    const char* values;
    bool joins;
  };
  const OutputEntry reference_output = output("forecast", "[0.5, 1.5]", "kg");
  const NumericVector reference{&reference_output, {0.5, 1.5}};
  const Case cases[] = {
      {"forecast_sd", "kg", "[1.5, 2.5]", true},   // common prefix
      {"the_forecast", "kg", "[1.5, 2.5]", true},  // common suffix
      {"forecast", "kg", "[1.5, 2.5]", true},      // the same name
      {"fore", "kg", "[1.5, 2.5, 3.5]", false},    // another length
      {"forecast_sd", "g", "[1.5, 2.5]", false},   // another unit
      {"forecast_sd", "kg", "[1, 2]", false},      // whole numbers only
      {"level", "kg", "[1.5, 2.5]", false},        // unrelated names
      {"fo", "kg", "[1.5, 2.5]", false},           // a common prefix of 2 is not enough
  };
  for (const Case& c : cases) {
    const OutputEntry candidate_output = output(c.name, c.values, c.unit);
    const NumericVector candidate{&candidate_output, *json_finite_numbers(candidate_output.value.items())};
    EXPECT_EQ(companion_series(reference, candidate), c.joins) << c.name << " " << c.values;
  }
  // Names shorter than 3 bytes on both sides are related; in code points,
  // "été" and "étés" share a prefix of 3 characters.
  const OutputEntry a = output("a", "[1, 2]"), b = output("b", "[3, 4]");
  EXPECT_TRUE(companion_series({&a, {1, 2}}, {&b, {3, 4}}));
  const OutputEntry e1 = output("\u00e9t\u00e9", "[1, 2]"), e2 = output("\u00e9t\u00e9s", "[3, 4]");
  EXPECT_TRUE(companion_series({&e1, {1, 2}}, {&e2, {3, 4}}));
  const OutputEntry e3 = output("\u00e9tx", "[3, 4]");
  EXPECT_FALSE(companion_series({&e1, {1, 2}}, {&e3, {3, 4}}));
}

TEST(FigureVectorOutput, ComputedTitle) {
  const std::pair<std::string, std::string> cases[] = {
      {"the Gram matrix", "The Gram matrix, as computed"},
      {"THE WEIGHTS", "THE WEIGHTS, as computed"},
      {"Forecast value", "The computed forecast value"},
      {"AR coefficient", "The computed AR coefficient"},
      {"the", "The computed the"},
      {"thematic", "The computed thematic"},
      {std::string(80, 'x'), "The computed " + std::string(80, 'x')},  // whole: the window wraps titles
  };
  for (const auto& [label, title] : cases) EXPECT_EQ(computed_title(label), title) << label;
}

}  // namespace
}  // namespace nuvo
