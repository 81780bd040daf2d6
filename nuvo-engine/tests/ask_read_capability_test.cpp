/*
 * Reads whole questions against single capabilities and checks what is bound, what is still
 * needed, what is doubtful and how many stated values went unread. A small JSON pack is loaded
 * once, indexed, and shared by the tests through a static fixture. A question is tokenized and
 * read against the procedure with the given key, and the resulting candidate is flattened to text
 * so that a table row can state the full expectation. Because the expectations quote notes and
 * name words of the pack, changing a name, meaning or symbol there can change several rows. The
 * last test exercises the word helpers directly.
 */
#include "ask/read_capability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/load_pack.h"

namespace nuvo {
namespace {

// Procedures chosen to exercise each step of a reading: scalar inputs read
// by their words, list inputs, a choice, a dimensioned kind, a percent input,
// and two capabilities that differ only in one word of their names.
constexpr std::string_view kPack = R"pack({
  "kinds": {
    "number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}},
  "relations": [],
  "procedures": [
    {"key": "level_forecast", "name": "Level forecast towards the mean", "primary": "forecast",
     "topic": "ARIMA models", "keywords": ["autoregressive"],
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the last observed value x_n", "type": "number"},
       {"symbol": "phi", "kind": "number", "meaning": "AR coefficient", "type": "number"},
       {"symbol": "mu", "kind": "number", "meaning": "the process mean", "type": "number"},
       {"symbol": "h", "kind": "number", "meaning": "forecast horizon", "type": "integer", "required": false},
       {"symbol": "sigma2", "kind": "number", "meaning": "innovation variance", "type": "number",
        "required": false}],
     "outputs": [
       {"symbol": "forecast", "kind": "number", "meaning": "the level forecast"},
       {"symbol": "variance", "kind": "number", "meaning": "forecast error variance"}]},
    {"key": "series_window_mean", "name": "Window mean of a series", "primary": "mean", "topic": "moving averages",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "m", "kind": "number", "meaning": "the number of points", "type": "integer"}],
     "outputs": [{"symbol": "mean", "kind": "number", "meaning": "the window mean"}]},
    {"key": "split_error", "name": "Split error of two series", "primary": "error", "topic": "forecast accuracy",
     "inputs": [
       {"symbol": "y_train", "kind": "number", "meaning": "the training series", "type": "vector"},
       {"symbol": "y_test", "kind": "number", "meaning": "the holdout series", "type": "vector"},
       {"symbol": "grid", "kind": "number", "meaning": "the grid", "type": "matrix", "required": false}],
     "outputs": [{"symbol": "error", "kind": "number", "meaning": "the split error"}]},
    {"key": "root_test", "name": "Unit root test statistic", "primary": "stat", "topic": "stationarity tests",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "regression", "kind": "number", "meaning": "deterministic terms", "type": "choice",
        "choices": ["c", "ct", "n"], "required": false}],
     "outputs": [{"symbol": "stat", "kind": "number", "meaning": "the test statistic"}]},
    {"key": "track_growth", "name": "Track growth", "primary": "length", "topic": "growth",
     "inputs": [
       {"symbol": "d", "kind": "length", "meaning": "the track distance", "type": "number"},
       {"symbol": "p", "kind": "number", "meaning": "the growth rate in percent", "type": "number"},
       {"symbol": "r", "kind": "number", "meaning": "the decay rate", "type": "number", "required": false}],
     "outputs": [{"symbol": "length", "kind": "length", "meaning": "the grown track length"}]},
    {"key": "seasonal_indices_multiplicative", "name": "Seasonal indices (multiplicative decomposition)",
     "primary": "indices", "topic": "decomposition",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "period", "kind": "number", "meaning": "the season length", "type": "integer"}],
     "outputs": [{"symbol": "indices", "kind": "number", "meaning": "the seasonal indices"}]},
    {"key": "seasonal_indices_additive", "name": "Seasonal indices (additive decomposition)",
     "primary": "indices", "topic": "decomposition",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "period", "kind": "number", "meaning": "the season length", "type": "integer"}],
     "outputs": [{"symbol": "indices", "kind": "number", "meaning": "the seasonal indices"}]},
    {"key": "no_inputs", "name": "Constant answer", "primary": "c", "topic": "other",
     "inputs": [], "outputs": [{"symbol": "c", "kind": "number", "meaning": "the constant"}]}
  ]
})pack";

// The index is built from the model beside it, and readings take both, so the two must stay a
// matching pair.
struct Fixture {
  Model model;
  AskIndex index;
};

// Built on the first call and kept for the rest of the run. A pack that does not load throws the
// loader's own message, so the calling test fails with the cause instead of running on an empty
// model.
const Fixture& fixture() {
  static const Fixture f = [] {
    auto loaded = load_pack(kPack);
    if (!loaded) throw std::runtime_error(loaded.error());
    Fixture out{std::move(*loaded), {}};
    // Indexing comes after the model has been moved into the struct, since the loaded object is
    // left moved-from by the line above.
    out.index = build_ask_index(out.model);
    return out;
  }();
  return f;
}

// An unknown key is recorded as a test failure and yields an empty candidate, so a mistyped row
// reports itself and the remaining rows still run.
Candidate read(std::string_view key, std::string_view question) {
  const Fixture& f = fixture();
  for (const Procedure& procedure : f.model.procedures)
    if (procedure.key == key) return read_capability(f.index, f.model, procedure, tokenize_question(question));
  ADD_FAILURE() << "no procedure " << key;
  return {};
}

// Keeps the order of the candidate's inputs. In the rows below that is the order the procedure
// declares them in, not the order of the question: "process mean 50" is written first but mu
// prints after x and phi.
std::string bound_text(const Candidate& c) {
  std::string out;
  for (const NamedInput& input : c.inputs) out += (out.empty() ? "" : " ") + input.name + "=" + display_input_value(input.value);
  return out;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : " | ") + t;
  return out;
}

// One row states a complete reading. A required input without a value belongs in needs, a
// suspicion about the reading in doubt, and a stated value that no input took adds one to unread.
struct ReadingCase {
  std::string key;
  std::string question;
  std::string inputs;  // name=value, values as Python prints them
  std::string needs;
  std::string doubt;   // notes joined by " | "
  std::size_t unread;
  std::string target;  // empty for none
  float reading_score;
};

// Compares each part of the candidate separately, with the question as trace, so one failing row
// shows which part of the reading moved.
void expect_readings(const std::vector<ReadingCase>& cases) {
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.question);
    const Candidate got = read(c.key, c.question);
    EXPECT_EQ(got.key, c.key);
    EXPECT_EQ(bound_text(got), c.inputs);
    EXPECT_EQ(joined(got.needs), c.needs);
    EXPECT_EQ(joined(got.doubt), c.doubt);
    EXPECT_EQ(got.unread, c.unread);
    EXPECT_EQ(got.target.value_or(""), c.target);
    // The reading scores are compared exactly, which works because the expected values are whole
    // or half numbers that a float holds without rounding.
    EXPECT_EQ(got.reading_score, c.reading_score);
    // Reading a capability fills reading_score and leaves score at zero; the tables would fail if
    // the two were merged.
    EXPECT_EQ(got.score, 0.0f);
    // A reading is complete when nothing is needed, doubted or unread. Having every required input
    // is not enough: "phi = 0.5, phi = 0.7" binds all of them but carries a doubt, so it is
    // incomplete.
    EXPECT_EQ(got.complete(), c.needs.empty() && c.doubt.empty() && c.unread == 0);
  }
}

// Neighbouring rows differ in a few words to show one rule at a time. "process mean 50" binds mu,
// while plain "mean 50" leaves mu needed and one value unread. "horizon 3" gives the integer 3,
// but "h = 3" gives 3.0. Of two values for phi the later 0.7 stays and a note records the repeat.
// Missing optional inputs do not enter needs: "phi = 2" asks for x and mu, not for h or sigma2,
// and as it names no result its target is empty and its reading score zero.
TEST(AskReadCapability, ReadsQuestionsAgainstOneCapability) {
  // Lists and kinds have their own rules in these rows. Training and holdout lists are placed by
  // the words before them; when both say training they are placed in order, with a note. A count m
  // refuses 2.5, which stays unread. In "1, 2 and 3, 4" no list is formed and all four numbers are
  // unread. "d = 5" lacks a unit of length, so d stays needed, while "5 km" is accepted. Two
  // written choices, "c or ct", leave regression unbound with a doubt although it is optional.
  const std::vector<ReadingCase> cases = {
      {"level_forecast", "What is the level forecast given process mean 50, phi = 0.7, last value 58 and horizon 3?",
       "x=58.0 phi=0.7 mu=50.0 h=3", "",
       "",
       0, "forecast", 3.5f},
      {"level_forecast", "What is the level forecast with mean 50, phi = 0.7, last value 58 and horizon 3?",
       "x=58.0 phi=0.7 h=3", "mu",
       "",
       1, "forecast", 3.5f},
      {"level_forecast", "What is the level forecast for mu = 50, phi = 0.5, phi = 0.7, x = 58 and h = 3?",
       "x=58.0 phi=0.7 mu=50.0 h=3.0", "",
       "phi is given twice | the question asks about a result of 'mu', which this capability does not name",
       0, "forecast", 3.5f},
      {"level_forecast", "What is the level forecast for mu = 50, phi = 0.7, x = 58, period = 4 and its variance?",
       "x=58.0 phi=0.7 mu=50.0", "",
       "the question mentions 'forecast' of the optional input h, which is not read | the question mentions 'variance' of the optional input sigma2, which is not read | the question asks about a result of 'mu', which this capability does not name",
       1, "forecast", 3.5f},
      {"level_forecast", "phi = 2",
       "phi=2.0", "x | mu",
       "the question does not name a result this capability gives | the asked 'phi' is not a word of this capability",
       0, "", 0.0f},
      {"series_window_mean", "Find the window mean of [1, 2, 3, 4] with 2.",
       "x=[1, 2, 3, 4] m=2", "",
       "",
       0, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of [1, 2, 3, 4] with window 2.",
       "x=[1, 2, 3, 4]", "m",
       "",
       1, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of 1, 2 and 3 with 2.5.",
       "x=[1.0, 2.0, 3.0]", "m",
       "",
       1, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of 1, 2 and 3, 4.",
       "", "x | m",
       "",
       4, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of (1, 2) and (3, 4) for [a, b].",
       "x=[1, 2]", "m",
       "points written as pairs are read only by a documented form | points written as pairs are read only by a documented form | a list that is not a list of numbers",
       1, "mean", 3.5f},
      {"split_error", "Compute the split error for training series [1, 2, 3] and holdout series [4, 5].",
       "y_train=[1, 2, 3] y_test=[4, 5]", "",
       "",
       0, "error", 3.5f},
      {"split_error", "Compute the split error of [1, 2, 3] and [[4, 5]].",
       "y_train=[1, 2, 3]", "y_test",
       "",
       1, "error", 3.5f},
      {"split_error", "Compute the split error for training series [1, 2, 3] and training series [4, 5].",
       "y_train=[1, 2, 3] y_test=[4, 5]", "",
       "which list is which is not clear from the words before them",
       0, "error", 3.5f},
      {"root_test", "What is the unit root test statistic of [1, 2, 3, 4] with regression ct?",
       "x=[1, 2, 3, 4] regression='ct'", "",
       "",
       0, "stat", 3.5f},
      {"root_test", "What is the unit root test statistic of [1, 2, 3, 4] with c or ct?",
       "x=[1, 2, 3, 4]", "",
       "several values of regression are written",
       0, "stat", 3.5f},
      {"root_test", "What is the KPSS test statistic of [1, 2, 3, 4]?",
       "x=[1, 2, 3, 4]", "",
       "the question asks about 'kpss', which this capability does not mention | the asked 'kpss' is not a word of this capability",
       0, "stat", 3.5f},
      {"root_test", "Check whether [1, 2, 3, 4] has a unit root.",
       "x=[1, 2, 3, 4]", "",
       "the question does not name a result this capability gives | the question does not say which quantity it asks for",
       0, "", 0.0f},
      {"track_growth", "What is the grown track length for distance 5 km at growth rate 20 %?",
       "d='5 km' p=20.0", "",
       "the words before 5 describe a result, not d | the question mentions 'rate' of the optional input r, which is not read",
       0, "length", 4.5f},
      {"track_growth", "What is the grown track length for d = 5 and p = 20 %?",
       "p=0.2", "d",
       "d needs a unit of its kind | the question asks about a result of 'd', which this capability does not name",
       1, "length", 4.5f},
      {"seasonal_indices_multiplicative", "What are the seasonal indices of [1, 2, 3, 4] with season length 2?",
       "x=[1, 2, 3, 4] period=2", "",
       "the question does not say 'multiplicative', which tells this capability from Seasonal indices (additive decomposition)",
       0, "indices", 3.5f},
      {"no_inputs", "What is the constant for 3 and [1, 2]?",
       "", "",
       "",
       2, "c", 2.5f}
  };
  // The final row has no inputs to fill, so the number and the list each count as one unread
  // value: a list counts once, not per element.
  expect_readings(cases);
}

// The first row is the plain baseline that binds everything; the others change one or two numbers
// in such a question. With two numbers of a series in other digits, unread is 2 and x keeps the
// remaining 13, 17 and 16. With "10^3" in place of 2, m is needed and unread is 1, so neither 10
// nor 3 slips in as the count.
TEST(AskReadCapability, NumbersWrittenOtherwiseAreUnreadNotReadInPart) {
  // A number written with digits of another script, or raised to a power,
  // is one stated value no input takes: never its ASCII digits alone, never
  // the base of the power.
  const std::vector<ReadingCase> cases = {
      {"series_window_mean", "Find the window mean of 1, 2, 3, 4 with 2.",
       "x=[1.0, 2.0, 3.0, 4.0] m=2", "", "", 0, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of \uFF11\uFF12, \uFF11\uFF14, 13, 17, 16 with 2.",
       "x=[13.0, 17.0, 16.0] m=2", "", "", 2, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of \u0661\u0662, \u0661\u0664, 13, 17, 16 with 2.",
       "x=[13.0, 17.0, 16.0] m=2", "", "", 2, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of 1, 2, 3, 4 with \uFF11" "2.",
       "x=[1.0, 2.0, 3.0, 4.0]", "m", "", 1, "mean", 3.5f},
      {"series_window_mean", "Find the window mean of 1, 2, 3, 4 with 10^3.",
       "x=[1.0, 2.0, 3.0, 4.0]", "m", "", 1, "mean", 3.5f},
      {"level_forecast", "What is the level forecast given process mean 50, phi = \uFF10.7, last value 58 and horizon 3?",
       "x=58.0 mu=50.0 h=3", "phi", "", 1, "forecast", 3.5f},
      {"level_forecast", "What is the level forecast given process mean 50, phi = 7^-1, last value 58 and horizon 3?",
       "x=58.0 mu=50.0 h=3", "phi", "", 1, "forecast", 3.5f},
  };
  // Mixed spellings follow the same rule: a full-width 1 followed by an ASCII 2 counts as one
  // unread value and must not bind m to 2.
  expect_readings(cases);
}

TEST(AskReadCapability, PlacedValuesKeepTheirForms) {
  // A percent on an input whose meaning says "percent" keeps its value; a
  // named percent on another input is divided by 100; an integer input takes
  // a whole number as an integer.
  const Candidate growth = read("track_growth", "What is the grown track length for d = 5 m, p = 20 % and r = 5 %?");
  // The count is asserted first because the lines below index into the inputs, which stand in
  // declared order d, p, r.
  ASSERT_EQ(growth.inputs.size(), 3u);
  // A value of a dimensioned kind stays text together with its unit, so the 5 is not separated
  // from the metres.
  EXPECT_EQ(growth.inputs[0].value, InputValue::text("5 m"));
  // Both percents are written against a symbol here, so 20 % arrives as 0.2 and 5 % as 0.05.
  EXPECT_EQ(growth.inputs[1].value, InputValue::real(0.2));
  EXPECT_EQ(growth.inputs[2].value, InputValue::real(0.05));
  const Candidate window = read("series_window_mean", "Find the window mean of [1, 2, 3, 4] with 2.");
  ASSERT_EQ(window.inputs.size(), 2u);
  // The type of m decides the form: the same digits would be a real for a number input. Comparing
  // the value itself catches a 2.0 where the integer 2 is due.
  EXPECT_EQ(window.inputs[1].value, InputValue::integer(2));
  EXPECT_EQ(json_text(window.inputs[0].value.as_json()), "[1,2,3,4]");
}

TEST(AskReadCapability, WordSetOperations) {
  InputSpec input;
  input.symbol = "Y_train";
  input.meaning = "the training values of the series";
  // The symbol is lowered and split at its underscore into "y" and "train". From the meaning,
  // "the", "of" and "values" are dropped, and "series" becomes "sery" because a final "ies" turns
  // into "y". The odd form does no harm as long as questions go through the same reduction.
  EXPECT_EQ(input_word_set(input), (TextSet{"training", "sery", "y", "train"}));
  // Besides the stop words, the numbers in brackets and the general words "data" and "set" are
  // left out, so names are told apart by what is specific to them.
  EXPECT_EQ(name_word_set("Mean of the ARMA(1,1) data set"), (TextSet{"mean", "arma"}));
  // The doubled hyphen leaves an empty piece in the middle, so callers have to expect empty
  // strings. Each piece is reduced to its singular.
  EXPECT_EQ(split_hyphen_pieces("moving--averages"), (std::vector<std::string>{"moving", "", "average"}));
  const std::vector<std::string> words = {"of", "ar", "data", "level", "trend"};
  // "of", "ar" and "data" are passed over although the set does not hold them, and "level" because
  // it does, which leaves "trend". With "trend" in the set as well, no word remains.
  EXPECT_EQ(next_distinct_word(words, TextSet{"level"}), "trend");
  EXPECT_EQ(next_distinct_word(words, TextSet{"level", "trend"}), std::nullopt);
  TextSet set;
  // "values" and "points" are too general to be added, so the set ends with the singular "lag"
  // alone.
  add_content_word(set, "values");
  add_content_word(set, "points");
  add_content_word(set, "lags");
  EXPECT_EQ(set, TextSet{"lag"});
  const Fixture& f = fixture();
  // Knowledge is kept per capability: "statistic" belongs to the name of root_test, while
  // "forecast" occurs in other procedures and is unknown here. An unknown key gives false, not a
  // failure.
  EXPECT_TRUE(reader_knows_word(f.index, "root_test", "statistic"));
  EXPECT_FALSE(reader_knows_word(f.index, "root_test", "forecast"));
  EXPECT_FALSE(reader_knows_word(f.index, "unknown", "statistic"));
}

}  // namespace
}  // namespace nuvo
