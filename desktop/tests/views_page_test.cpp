/*
 * Checks how a question's answer travels to the page, together with the page's own texts and the
 * search panel's helpers. Answer JSON goes through read_ask_answer and comes out as a Read or a
 * NotRead. fill_from_question writes a Read into a form and says whether to compute or which row
 * to focus, while apply_question puts a NotRead on the app as a card. The expected names, counts
 * and example values are those of the time-series model, so a change to its catalogue shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/ask_bar.h"
#include "app/views/capability_page.h"
#include "search/ask.h"
#include "search/cache.h"
#include "app/views/search_panel.h"
#include "data.h"

namespace qorven {
namespace {

// An unknown capability key is still shown, with its underscores turned into blanks, while its
// topic is empty. A model key missing from the catalogue is shown as it stands, and no topic is
// found under it, even for a capability that exists elsewhere.
TEST(CapabilityPageTexts, TitleTopicBreadcrumbAndCounts) {
  EXPECT_EQ(capability_title(model_data(0), "ar1_forecast"), "AR(1) forecast towards the mean");
  EXPECT_EQ(capability_title(model_data(0), "no_such_thing"), "no such thing");
  EXPECT_EQ(capability_topic(catalogue(), "time_series", "ar1_forecast"), "ARIMA models");
  EXPECT_EQ(capability_topic(catalogue(), "time_series", "no_such_thing"), "");
  EXPECT_EQ(capability_topic(catalogue(), "energy", "ar1_forecast"), "");
  EXPECT_EQ(breadcrumb(model_display(catalogue(), "time_series"), "ARIMA models"), "TIME SERIES · ARIMA MODELS");
  EXPECT_EQ(model_display(catalogue(), "energy"), "energy");
  ASSERT_EQ(catalogue().size(), 1u);
  EXPECT_EQ(model_counts_line(catalogue()[0]), "77 capabilities in 14 topics · version 1.0.3");
  EXPECT_EQ(overview_link_text(capability_count(catalogue()[0])), "Overview · 77 capabilities");
  // The widths sit on both sides of the step to three columns: 1079 still gives two and 1080 gives
  // three, and 3000 adds no fourth.
  const std::vector<std::pair<float, std::size_t>> columns = {{359, 1}, {720, 2}, {1079, 2}, {1080, 3}, {3000, 3}};
  for (const auto& [width, count] : columns) EXPECT_EQ(overview_columns(width), count) << width;
}

// The unit follows its value after a blank, and an empty unit leaves no trailing blank before the
// comma.
TEST(CapabilityPageTexts, ReadFromTheQuestion) {
  EXPECT_EQ(read_from_question_line({{"x", "58", ""}, {"v", "4", "m/s"}}), "Read from the question: x = 58, v = 4 m/s.");
}

// The form of ar1_forecast and what a question does to it.
class QuestionFillTest : public ::testing::Test {
 protected:
  // Built anew for each test, holding the example values 58, 0.7, 50, 3 and an empty last row. The
  // result is dereferenced unchecked, so the key must exist in the model.
  CapabilityForm form = *build_capability_form("ar1_forecast");
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const FormRow& row : form.rows) out.push_back(row.text);
    return out;
  }
};

// Inputs are placed by name and not by position: phi is stated first but lands in the second row,
// after x. The example's 50 and 3 are cleared, so no example value passes for one the question
// gave. The empty mu row does not stop the computation, because the reading was answered.
TEST_F(QuestionFillTest, AReadQuestionEmptiesWhatItDoesNotState) {
  Read result;
  result.inputs = {{"phi", "0.5", ""}, {"x", "10", "kg"}};
  result.answered = true;
  const QuestionFill fill = fill_from_question(form, result, true);
  EXPECT_TRUE(fill.compute);
  EXPECT_EQ(texts(), (std::vector<std::string>{"10", "0.5", "", "", ""}));
  EXPECT_EQ(form.rows[0].unit, "1");  // a row without a unit keeps its unit text
}

// The focus follows the order of the needs and not that of the rows: mu is named first and wins,
// although x stands above it in the form.
TEST_F(QuestionFillTest, AnUnansweredReadingFocusesWhatItNeeds) {
  Read result;
  result.inputs = {{"phi", "0.5", ""}};
  result.needs = {"mu", "x"};
  QuestionFill fill = fill_from_question(form, result, true);
  EXPECT_FALSE(fill.compute);
  EXPECT_EQ(fill.focus, "mu");
  // The first fill has already rewritten the rows, so the second case starts from a fresh form.
  // With no needs listed, phi gets 0.5 and x is the first required row left empty.
  form = *build_capability_form("ar1_forecast");
  result.needs.clear();  // then the first required row left empty
  fill = fill_from_question(form, result, true);
  EXPECT_FALSE(fill.compute);
  EXPECT_EQ(fill.focus, "x");
}

TEST_F(QuestionFillTest, AReadingThatStatesNothingEmptiesEveryRow) {
  const QuestionFill fill = fill_from_question(form, Read{}, true);
  EXPECT_FALSE(fill.compute);
  EXPECT_EQ(texts(), (std::vector<std::string>(5, "")));
  EXPECT_EQ(fill.focus, "x");
}

// With false as the last argument, the example is replaced only if a stated name belongs to the
// form. No row is called alpha, so all five rows keep their example and it is computed.
TEST_F(QuestionFillTest, AChosenReadingKeepsItsExampleUnlessTheQuestionFitsIt) {
  Read result;
  result.inputs = {{"alpha", "0.3", ""}};
  QuestionFill fill = fill_from_question(form, result, false);
  EXPECT_TRUE(fill.compute);
  EXPECT_EQ(texts(), (std::vector<std::string>{"58", "0.7", "50", "3", ""}));
  // One stated value of its own: the rest empties and a required row is missing.
  result.inputs = {{"mu", "7", ""}};
  // The form still holds its example here, since the fill before changed nothing. mu matches a
  // row, so 7 is placed, the others are emptied and x, now missing, takes the focus.
  fill = fill_from_question(form, result, false);
  EXPECT_FALSE(fill.compute);
  EXPECT_EQ(fill.focus, "x");
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "", "7", "", ""}));
}

// A text is split at its blank only when a number stands before it: "12.5 kg" gives 12.5 and kg,
// but "2e kg" stays whole because 2e is no number, and "12kg" has no blank to split at. Flat lists
// become comma-separated text without brackets, nested ones keep their JSON form, and null gives
// an empty text.
TEST(QuestionBridge, StatedValuesAsFormText) {
  using nuvo::Json;
  struct Case {
    std::string json, text, unit;
  };
  const std::vector<Case> cases = {
      {"\"12.5 kg\"", "12.5", "kg"}, {"\"1e-3 m/s\"", "1e-3", "m/s"}, {"\"12kg\"", "12kg", ""},
      {"\"2e kg\"", "2e kg", ""},    {"\"-4\"", "-4", ""},             {"\"5 \"", "5", ""},
      {"\"5 %\"", "5", "%"},         {"[1, 2, 3]", "1, 2, 3", ""},     {"[\"a\", null]", "a, null", ""},
      {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]", ""}, {"3.0", "3", ""},     {"true", "true", ""},
      {"null", "", ""},
  };
  for (const Case& c : cases) {
    // The parsed value is dereferenced unchecked, so each case must hold valid JSON.
    const ReadInput input = read_input("n", *nuvo::parse_json(c.json));
    EXPECT_EQ(input.text, c.text) << c.json;
    EXPECT_EQ(input.unit, c.unit) << c.json;
  }
}

// The displayed name comes from the catalogue and not from the answer's "name", which is
// deliberately "x" here. The stated inputs and the target are taken from the "request" member.
TEST(QuestionBridge, ReadingsOfAnAnswer) {
  const auto answer = nuvo::parse_json(R"({"capability": "ar1_forecast", "name": "x", "outcome": "AMBIGUOUS",
      "answer": {"outcome": "SOLVED"}, "message": "Two readings.",
      "alternatives": [{"capability": "ar1_forecast"}, {"capability": "arp_forecast"}, {"capability": "arp_forecast"}],
      "request": {"inputs": {"x": "58", "phi": 0.7}, "target": "forecast"}, "needs": ["mu", 3]})");
  const auto read = read_ask_answer(*answer, "AR(1) forecast");
  ASSERT_TRUE(std::holds_alternative<Read>(read));
  const Read& result = std::get<Read>(read);
  EXPECT_EQ(result.hit.name, "AR(1) forecast towards the mean");
  EXPECT_EQ(result.hit.topic, "ARIMA models");
  EXPECT_EQ(result.hit.model_display, "Time Series");
  EXPECT_GT(result.hit.score, 0.0f);  // the capability search's score for the question
  // Three alternatives shrink to one: the first repeats the reading's own capability and the last
  // repeats the second.
  ASSERT_EQ(result.alternatives.size(), 1u);
  EXPECT_EQ(result.alternatives[0].key, "arp_forecast");
  EXPECT_FALSE(result.answered);  // AMBIGUOUS, even with an answer
  EXPECT_EQ(result.target, "forecast");
  // The 3 among the needs is not a string and is skipped without failing the reading.
  EXPECT_EQ(result.needs, (std::vector<std::string>{"mu"}));
  ASSERT_EQ(result.inputs.size(), 2u);
  EXPECT_EQ(result.inputs[1].text, "0.7");

  // When another reading is the one on the page, it leaves the list and the original reading takes
  // its place, so the user can go back.
  const std::vector<SearchHit> others = other_readings(result, "time_series", "arp_forecast");
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].key, "ar1_forecast");
  // The model's name is added in brackets when the hit belongs to another model than the page's.
  // closest_link_text takes no page model and adds it here too.
  EXPECT_EQ(reading_link_text(others[0], "time_series"), "AR(1) forecast towards the mean");
  EXPECT_EQ(reading_link_text(others[0], "energy"), "AR(1) forecast towards the mean (Time Series)");
  EXPECT_EQ(closest_link_text(others[0]), "AR(1) forecast towards the mean (Time Series)");
}

// Without a capability there is nothing to open, so the result is a NotRead. An ambiguous answer
// keeps its own message and offers its alternatives as the closest; an out-of-scope one gets a
// fixed sentence and six hits found from the words of the question.
TEST(QuestionBridge, UnreadQuestions) {
  const auto ambiguous = nuvo::parse_json(R"({"outcome": "AMBIGUOUS", "message": "Two readings.",
      "alternatives": [{"capability": "ar1_forecast"}, {"capability": "arp_forecast"}]})");
  const auto read = read_ask_answer(*ambiguous, "q");
  ASSERT_TRUE(std::holds_alternative<NotRead>(read));
  EXPECT_EQ(std::get<NotRead>(read).message, "Two readings.");
  EXPECT_EQ(std::get<NotRead>(read).closest.size(), 2u);

  const auto unread = nuvo::parse_json(R"({"outcome": "OUT_OF_SCOPE", "message": "No capability reads it."})");
  const auto nothing = read_ask_answer(*unread, "forecast autocorrelation smoothing");
  ASSERT_TRUE(std::holds_alternative<NotRead>(nothing));
  EXPECT_EQ(std::get<NotRead>(nothing).message,
            "No model reads this question. Try other words, use a worked example's wording, or search on the left.");
  EXPECT_EQ(std::get<NotRead>(nothing).closest.size(), 6u);

  // A question of blanks gets a prompt to type one and offers no closest capabilities.
  const auto blank = ask_question("   ");
  ASSERT_TRUE(std::holds_alternative<NotRead>(blank));
  EXPECT_EQ(std::get<NotRead>(blank).message, "Type a question, e.g. one of the worked examples.");
  EXPECT_TRUE(std::get<NotRead>(blank).closest.empty());
}

// The not-read card stands at the top of the column, so a page scrolled down
// goes back to the top to show it; the page itself stays.
TEST(QuestionBridge, AnUnreadQuestionBringsItsCardIntoView) {
  DesktopApp app(ResultChannel::make(), false);
  // Set beforehand so that the last check can tell a kept page from a replaced one.
  app.page = OverviewPage{"time_series"};
  apply_question(app, nullptr, NotRead{"No model reads this question.", {}});
  ASSERT_TRUE(app.not_read);
  EXPECT_EQ(app.not_read->message, "No model reads this question.");
  EXPECT_TRUE(app.scroll_to_top);
  EXPECT_TRUE(std::holds_alternative<OverviewPage>(app.page));
}

// Runs the real question reader instead of a prepared answer, so it covers the whole way from the
// words to a solved reading.
TEST(QuestionBridge, AskingTheWorkedQuestion) {
  const auto read = ask_question("Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.");
  ASSERT_TRUE(std::holds_alternative<Read>(read));
  const Read& result = std::get<Read>(read);
  EXPECT_EQ(result.hit.key, "ar1_forecast");
  EXPECT_TRUE(result.answered);
  EXPECT_GT(result.hit.score, 0.0f);
}

TEST(SearchPanel, SelectionStepsAndHighlight) {
  EXPECT_EQ(step_selection(0, 3, true, false), 1u);
  EXPECT_EQ(step_selection(2, 3, true, false), 2u);  // the last stays
  EXPECT_EQ(step_selection(0, 3, false, true), 0u);  // the first stays
  // An index past the end is not pulled back to the last row: from 9 in a list of 3, Down stays at
  // 9 and Up moves one step to 8.
  EXPECT_EQ(step_selection(9, 3, true, false), 9u);  // beyond the list: only Up brings it back
  EXPECT_EQ(step_selection(9, 3, false, true), 8u);
  // Only the alpha changes: 56 of 255, about 22 percent, with true and 26, about 10 percent, with
  // false.
  EXPECT_EQ(highlight_fill(IM_COL32(0xff, 0x5c, 0x93, 0xff), true), IM_COL32(0xff, 0x5c, 0x93, 56));
  EXPECT_EQ(highlight_fill(IM_COL32(0xe0, 0x30, 0x6f, 0xff), false), IM_COL32(0xe0, 0x30, 0x6f, 26));
}

TEST(SearchPanel, HitsAndTheirLines) {
  EXPECT_TRUE(search_with_cache("   ", 60).empty());
  const std::vector<SearchHit> hits = search_with_cache("forecast", 60);
  ASSERT_FALSE(hits.empty());
  EXPECT_LE(hits.size(), 60u);
  // Neighbours are compared, which proves the whole list is sorted by falling score; equal scores
  // may follow each other.
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
  EXPECT_EQ(search_with_cache("  forecast", 60).size(), hits.size());  // leading blanks do not count
  EXPECT_EQ(hit_subline(hits[0]), "Time Series · " + hits[0].topic);
}

}  // namespace
}  // namespace qorven
