// The question reader over the real model: every documented question of the
// pack is read as documented, and the pipeline's decisions on questions of
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "ask/answer_json.h"
#include "ask/forms.h"
#include "ask/pipeline.h"
#include "ask/search.h"
#include "json.h"
#include "lib.h"

namespace time_series {
namespace {

using nuvo::Json;

// A missing member, a null pointer and a value that is not text come back as the same empty
// string, so a lookup can be passed in unchecked and a wrong shape shows up as a failed comparison
// instead of a crash.
std::string text_of(const Json* j) { return j != nullptr && j->is_string() ? j->as_string() : ""; }

// Works on any object with an outcome member, so it serves both the whole answer and the solve
// result nested under its "answer" member.
std::string outcome_of(const Json& answer) { return text_of(answer.find("outcome")); }

// Every documented value agrees with the value read (numbers within 1e-6,
// lists written as texts or as arrays alike), and nothing else was read.
bool reads_as(const Json& read, const Json& documented) {
  // Equal member counts, together with each documented key being found below, leave no room for an
  // extra input, provided the keys within an object are distinct.
  if (!read.is_object() || read.members().size() != documented.members().size()) return false;
  return std::ranges::all_of(documented.members(), [&read](const nuvo::JsonMember& m) {
    const Json* value = read.find(m.key);
    return value != nullptr && nuvo::values_match(*value, m.value, false);
  });
}

// Variants that change a value the form cannot hold at a learned position (a
// choice written in words, a number the question also writes elsewhere): the
// word road reads them, but not every input.
const std::set<std::string> kVariantsReadIncompletely = {
    "Forecast 3 steps ahead with an ARIMA(2,1,0) model with coefficients [0.5, -0.2] for the series [50, 51, 53, 52, "
    "55, 57].",
    "Compute the augmented Dickey-Fuller statistic with 2 lags and no constant for [10.2, 10.8, 10.5, 11.3, 11.0, "
    "11.9, 11.6, 12.4, 12.0, 12.9, 12.5, 13.4].",
    "Find the ADF statistic with 2 lags, constant and trend, for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, "
    "4.3, 4.1, 4.8, 4.0].",
    "Find the ADF statistic with 1 lag and a constant for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, 4.3, "
    "4.1, 4.8, 4.0].",
    "Find the Dickey-Fuller test statistic with a constant for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, 3.9, "
    "4.3, 4.1].",
    "Run a constant-velocity Kalman filter with time step 2, process variance 0.1, measurement variance 1, initial "
    "position 0, initial velocity 1 and initial variance 10 for the positions [1.1, 1.9, 3.2, 4.0, 4.8].",
    "Run a constant-velocity Kalman filter with time step 1, process variance 0.1, measurement variance 2, initial "
    "position 0, initial velocity 1 and initial variance 10 for the positions [1.1, 1.9, 3.2, 4.0, 4.8].",
    "Run a constant-velocity Kalman filter with time step 1, process variance 0.1, measurement variance 1, initial "
    "position 0, initial velocity 2 and initial variance 10 for the positions [1.1, 1.9, 3.2, 4.0, 4.8].",
    "Track position and velocity with a Kalman filter: time step 0.25, acceleration variance 0.5, measurement "
    "variance 0.2, initial position 0, initial velocity 0, initial variance 5, positions [0.0, 0.6, 0.9, 1.6].",
    "Track position and velocity with a Kalman filter: time step 0.5, acceleration variance 0.8, measurement "
    "variance 0.2, initial position 0, initial velocity 0, initial variance 5, positions [0.0, 0.6, 0.9, 1.6].",
    "Track position and velocity with a Kalman filter: time step 0.5, acceleration variance 0.5, measurement "
    "variance 0.2, initial position 1, initial velocity 0, initial variance 5, positions [0.0, 0.6, 0.9, 1.6].",
    "Track position and velocity with a Kalman filter: time step 0.5, acceleration variance 0.5, measurement "
    "variance 0.2, initial position 0, initial velocity 1, initial variance 5, positions [0.0, 0.6, 0.9, 1.6].",
    "Track position and velocity with a Kalman filter: time step 0.5, acceleration variance 0.5, measurement "
    "variance 0.2, initial position 0, initial velocity 0, initial variance 5, positions [0.0, 0.5, 0.9, 1.6].",
    "Find the steady-state Kalman gains of a constant-velocity model with time step 2, process variance 0.1 and "
    "measurement variance 1.",
    "Find the steady-state Kalman gains of a constant-velocity model with time step 1, process variance 0.1 and "
    "measurement variance 2.",
    "Compute the KPSS statistic for trend stationarity with 2 lags for [10.2, 10.8, 10.5, 11.3, 11.0, 11.9, 11.6, "
    "12.4].",
    "Find the KPSS statistic for level stationarity with 1 lag for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, "
    "3.9].",
    "Find the KPSS statistic for trend stationarity with 2 lags for [5.0, 4.1, 4.6, 3.8, 4.4, 4.0, 4.7, 4.2, 4.5, "
    "3.9].",
};

// Walks the pack's forms and asks each documented question through the whole pipeline. A solved
// form must give its own capability and inputs, and then each of its variants is asked too. The
// inputs of the question itself are compared with json_equal, while variants go through the looser
// reads_as.
TEST(AskModel, EveryDocumentedQuestionReadsAsDocumented) {
  std::size_t solved = 0;
  for (const Json& form : model().forms) {
    const std::string q = text_of(form.find("q"));
    const std::string outcome = text_of(form.find("outcome"));
    SCOPED_TRACE(q);
    const Json answer = nuvo::ask(model(), q);
    EXPECT_EQ(outcome_of(answer), outcome) << text_of(answer.find("message"));
    // Checked before the skip below, so a documented question whose outcome is a refusal must
    // still be recognised as a form.
    EXPECT_EQ(text_of(answer.find("reading")), "form");
    // The key, inputs and variants are compared for solved forms alone; the others are held to
    // their outcome and reading.
    if (outcome != "SOLVED") continue;
    ++solved;
    const std::string key = text_of(form.find("key"));
    EXPECT_EQ(text_of(answer.find("capability")), key);
    EXPECT_TRUE(nuvo::json_equal(*answer.find("inputs"), *form.find("inputs")))
        << nuvo::json_text(*answer.find("inputs"));
    for (const Json& check : form.find("checks")->items()) {
      const std::string variant = text_of(check.find("q"));
      SCOPED_TRACE(variant);
      const Json read = nuvo::ask(model(), variant);
      // Holds for the listed variants as well: they may lose an input, but they must still reach
      // the right capability.
      EXPECT_EQ(text_of(read.find("capability")), key);
      const bool complete = reads_as(*read.find("inputs"), *check.find("inputs"));
      // Comparing two booleans for inequality ties the list to the behaviour in both directions.
      // An unlisted variant must read completely (true against false), and a listed one must not.
      // A listed variant that starts to read completely gives true against true and fails until
      // its entry is removed.
      EXPECT_NE(complete, kVariantsReadIncompletely.contains(variant)) << nuvo::json_text(*read.find("inputs"));
    }
  }
  // Pins the number of solved forms, so an empty or shortened pack cannot pass by running the loop
  // fewer times. Adding or removing a solved form means changing this count.
  EXPECT_EQ(solved, 161u);
}

TEST(AskModel, FormAnswerShape) {
  const Json answer =
      nuvo::ask(model(), "Forecast 5 steps ahead for an AR(1) process with mean 40, phi = 0.5 and last value 58.");
  // Comparing the text fixes the member order and number format as well as the values. The
  // question gives the mean before phi and the horizon as 5, yet the request lists h, mu, phi, x
  // and writes 5.0.
  EXPECT_EQ(nuvo::json_text(*answer.find("request")),
            R"({"key":"ar1_forecast","inputs":{"h":5.0,"mu":40.0,"phi":0.5,"x":58.0},"target":null})");
  EXPECT_EQ(outcome_of(answer), "SOLVED");
  EXPECT_EQ(text_of(answer.find("message")), text_of(answer.find("name")) + ".");
  EXPECT_EQ(outcome_of(*answer.find("answer")), "SOLVED");
  // A find that returns null means the member is absent altogether, which differs from a member
  // present with the value null, such as target above.
  EXPECT_EQ(answer.find("alternatives"), nullptr);
  // Members in their order.
  std::string keys;
  // Each key is followed by a space, the last one included, which is why the expected text ends in
  // a space.
  for (const nuvo::JsonMember& m : answer.members()) keys += m.key + " ";
  EXPECT_EQ(keys, "capability name kind inputs target request reading outcome message answer ");
}

TEST(AskModel, LimitsAndEmptyQuestions) {
  // One character past the limit; the 2000-character question further down sits exactly on it.
  const std::string long_question(2001, 'a');
  const Json too_long = nuvo::ask(model(), long_question);
  // The whole text is compared, so this early refusal must carry neither a reading nor a nested
  // answer, and its capability must be null.
  EXPECT_EQ(nuvo::json_text(too_long),
            R"({"outcome":"INVALID_INPUT","capability":null,"inputs":{},"target":null,)"
            R"("message":"The question is longer than 2000 characters."})");
  // At the limit the length check must let the question through. What the later steps make of it
  // is left open, hence the inequality.
  EXPECT_NE(outcome_of(nuvo::ask(model(), std::string(2000, 'a'))), "INVALID_INPUT");
  std::string many;
  // Builds 399 one-letter words in 798 characters, well under the character limit, so the check
  // that answers is the one on the number of words. 399 words pass, and the 400th, added below, is
  // refused.
  for (int i = 0; i < 399; ++i) many += "x ";
  EXPECT_NE(text_of(nuvo::ask(model(), many).find("message")), "The question is too long to read.");
  EXPECT_EQ(text_of(nuvo::ask(model(), many + "x").find("message")), "The question is too long to read.");
  // Whitespace alone counts as no question and gets the prompt, not the message for unmatched
  // words.
  EXPECT_EQ(text_of(nuvo::ask(model(), " \t").find("message")), "Type a question, e.g. one of the documented examples.");
  const Json no_words = nuvo::ask(model(), "What is the value of 3 + 4?");
  EXPECT_EQ(outcome_of(no_words), "UNRECOGNIZED_FORMAT");
  EXPECT_EQ(text_of(no_words.find("message")),
            "No capability of this model matches these words. Search the capabilities or use one of the documented "
            "examples.");
}

// A number a double cannot carry as typed reaches the solve as typed: its
// refusal quotes what the question wrote, never None or a saturated integer.
TEST(AskModel, NumbersPastTheDoubleOrTheIntegersAreQuotedAsTyped) {
  struct Case {
    const char* question;
    // The exact text of the inputs read, where quotes matter: a quoted number was kept as typed
    // text, a bare one as a number.
    const char* inputs;
    const char* message;  // the start of the answer's message
  };
  // The rows cover the limits from several sides. 1.8e308 lies just above the largest double,
  // about 1.798e308, and 1e19 just above the largest 64-bit integer, about 9.22e18, so both stay
  // text. 9007199254740993 is 2^53 + 1, which no double holds but a 64-bit integer does: it stays
  // an exact number and gets as far as the horizon limit. In the bracketed list -1e999 stays a
  // bare number, and the message quotes it without quotation marks. In the last row the form keeps
  // the series as the text typed, and h comes first.
  const Case cases[] = {
      {"Mann-Kendall trend test of 3, 5, 1e999, 6, 8, 7, 9", R"({"x":[3.0,5.0,"1e999",6.0,8.0,7.0,9.0]})",
       "x: '1e999' is too large for double precision."},
      {"Mann-Kendall trend test of 3, 5, +.5E999, 6, 8, 7, 9", R"({"x":[3.0,5.0,"+.5E999",6.0,8.0,7.0,9.0]})",
       "x: '+.5E999' is too large for double precision."},
      {"Mann-Kendall trend test of [3, 5, -1e999, 6, 8, 7, 9,]", R"({"x":[3.0,5.0,-1e999,6.0,8.0,7.0,9.0]})",
       "x: -1e999 is too large for double precision."},
      {"simple moving average of 1, 2, 3, 4 with window 99999999999999999999",
       R"({"x":[1.0,2.0,3.0,4.0],"k":"99999999999999999999"})", "This looks like Simple moving average"},
      {"simple moving average of 1, 2, 3, 4 with k = 99999999999999999999",
       R"({"x":[1.0,2.0,3.0,4.0],"k":"99999999999999999999"})", "This looks like Simple moving average"},
      {"Forecast 99999999999999999999 periods ahead with the drift method for 100, 104, 103, 109, 112.",
       R"({"x":[100.0,104.0,103.0,109.0,112.0],"h":"99999999999999999999"})",
       "h: expected a whole number written exactly, got '99999999999999999999'."},
      {"Forecast 1e19 periods ahead with the drift method for 100, 104, 103, 109, 112.",
       R"({"x":[100.0,104.0,103.0,109.0,112.0],"h":"1e19"})",
       "h: expected a whole number written exactly, got '1e19'."},
      {"Forecast 9007199254740993 periods ahead with the drift method for 100, 104, 103, 109, 112.",
       R"({"x":[100.0,104.0,103.0,109.0,112.0],"h":9007199254740993})",
       "Random walk with drift forecast: the horizon h must be at most 100000."},
      {"Forecast with the drift method for 100, 104, 103, 109, 112 with h = -99999999999999999999.",
       R"({"x":[100.0,104.0,103.0,109.0,112.0],"h":"-99999999999999999999"})",
       "h: expected a whole number written exactly, got '-99999999999999999999'."},
      {"Forecast with the drift method for 100, 104, 103, 109, 112 with h = 1e999.",
       R"({"x":[100.0,104.0,103.0,109.0,112.0],"h":"1e999"})", "h: '1e999' is too large for double precision."},
      // A number input reads the typed text as a list's value does.
      {"The previous forecast was 100 and the actual value was 1.8e308. With alpha = 0.2, what is the new "
       "exponential smoothing forecast?",
       R"({"F":100.0,"A":"1.8e308","alpha":0.2})", "A: '1.8e308' is too large for double precision."},
      {"The previous forecast was 1e309 and the actual value was 110. With alpha = 0.2, what is the new "
       "exponential smoothing forecast?",
       R"({"F":"1e309","A":110.0,"alpha":0.2})", "F: '1e309' is too large for double precision."},
      // Through the documented question of the drift forecast.
      {"Forecast 99999999999999999999 periods ahead with the drift method for [100, 104, 103, 109, 112].",
       R"({"h":"99999999999999999999","x":"[100, 104, 103, 109, 112]"})",
       "h: expected a whole number written exactly, got '99999999999999999999'."},
  };
  for (const Case& c : cases) {
    const Json answer = nuvo::ask(model(), c.question);
    EXPECT_EQ(nuvo::json_text(*answer.find("inputs")), c.inputs) << c.question;
    // Only the start is compared, so a message may go on after the expected words, as the moving
    // average rows allow.
    EXPECT_TRUE(text_of(answer.find("message")).starts_with(c.message)) << c.question << "\n"
                                                                       << text_of(answer.find("message"));
  }
}

// The word 'without' must stop the solve: the answer comes from the word reader, asks for input
// and names the word as its reason.
TEST(AskModel, NegationKeepsEveryReadingIncomplete) {
  const Json answer = nuvo::ask(model(), "Forecast 3 steps ahead without the mean for an AR(1) process with phi = 0.7.");
  EXPECT_EQ(outcome_of(answer), "NEEDS_INPUT");
  EXPECT_EQ(text_of(answer.find("reading")), "reader");
  EXPECT_NE(text_of(answer.find("message")).find("the word 'without' changes the meaning in a way this reader does not read"),
            std::string::npos);
  EXPECT_EQ(answer.find("answer"), nullptr);
}

// The flag changes between calls in one process, so this passes only if the variable is read anew
// on each question and not remembered from the first.
TEST(AskModel, TraceOnlyWithTheFlagOne) {
  const std::string question = "Smooth the series [3, 4, 5, 7] with alpha = 0.5.";
  // The value must be exactly "1": even a trailing space turns the trace off.
  for (const char* flag : {"true", "1 ", "0"}) {
    setenv("NUVO_ASK_DEBUG", flag, 1);
    testing::internal::CaptureStderr();
    nuvo::ask(model(), question);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << flag;
  }
  setenv("NUVO_ASK_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  nuvo::ask(model(), question);
  const std::string trace = testing::internal::GetCapturedStderr();
  // Unset before the first assertion that can leave the test early, so the flag does not leak into
  // later tests.
  unsetenv("NUVO_ASK_DEBUG");
  // An empty trace would skip the loop below and satisfy the upper bound on lines, so it has to be
  // ruled out here.
  ASSERT_FALSE(trace.empty());
  std::size_t lines = 0;
  for (std::size_t start = 0; start < trace.size(); ++lines) {
    // Must end the test on failure: with no newline found, end + 1 would wrap round to 0 and the
    // loop would start over for ever.
    const std::size_t end = trace.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = trace.substr(start, end - start);
    SCOPED_TRACE(line);
    // The first field is padded to 40 columns, and a longer one pushes the rest to the right. A
    // 12-character name has its first space at 12, so the maximum gives 40; a 45-character name
    // gives 45.
    const std::size_t score = std::max<std::size_t>(line.find(' '), 40);
    EXPECT_EQ(line.substr(score, 7), " score ");
    // With score at 40, the label fills columns 40 to 46 and the number 47 to 53, which puts its
    // point at 50 and " complete " at 54.
    EXPECT_EQ(line[score + 10], '.');  // 7 characters, 3 decimals
    EXPECT_EQ(line.substr(score + 14, 10), " complete ");
    EXPECT_NE(line.find(" needs ["), std::string::npos);
    EXPECT_NE(line.find(" target "), std::string::npos);
    start = end + 1;
  }
  EXPECT_LE(lines, 8u);
}

TEST(AskModel, SearchFindsCapabilities) {
  const Json hits = *nuvo::parse_json(nuvo::search_capabilities(model(), "holt winters", 3));
  // Stops here on an empty result, since the next check indexes the first hit.
  ASSERT_FALSE(hits.items().empty());
  // The prefix is 12 characters long, so any capability whose key begins with it may rank first.
  EXPECT_EQ(text_of(hits.items()[0].find("key")).substr(0, 12), "holt_winters");
  // Looks at the raw text, whose first character shows a JSON array; an empty list would pass as
  // well.
  EXPECT_EQ(nuvo::search_capabilities(model(), "energy", 1).front(), '[');
}

}  // namespace
}  // namespace time_series
