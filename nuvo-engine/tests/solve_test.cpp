/*
 * Sends requests through solve_capability against a small pack held in this file and compares the
 * answers field by field or as whole JSON texts. The fixture loads the pack, points the model at a
 * dispatcher that returns a prepared result, and resets that result before each test. Inputs are
 * read and checked first, then the dispatcher runs, then its residual decides whether the values
 * are shown; the call count shows where a request stopped. The prepared result and the recorded
 * call are globals, so a test sets the result before it solves and reads the record afterwards.
 * The last test needs no model: it checks how a JSON request is read into a key, inputs and a
 * target.
 */
#include "engine/solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pack/load_pack.h"

namespace nuvo {
namespace {

// A pack with one native procedure that reads every input type this model
// uses, one whose input is of the integer kind, and one without native code.
constexpr std::string_view kFixturePack = R"pack({
  "kinds": {"number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"}},
  "relations": [],
  "procedures": [
    {"key": "fixture_forecast", "name": "Fixture forecast", "method": "last value plus drift",
     "primary": "forecast", "native": true, "assumptions": ["steps are equal"],
     "structured_example": "solve('fixture_forecast', x=[1, 2, 4], scale=2)",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector", "min_length": 2},
       {"symbol": "scale", "kind": "number", "meaning": "the scale", "type": "number"},
       {"symbol": "h", "kind": "number", "meaning": "the horizon", "type": "integer", "required": false, "min": 1},
       {"symbol": "mode", "kind": "number", "meaning": "the trend", "type": "choice", "choices": ["c", "ct"],
        "required": false}],
     "outputs": [
       {"symbol": "path", "kind": "number", "meaning": "the forecast path"},
       {"symbol": "forecast", "kind": "number", "meaning": "the last forecast"}]},
    {"key": "whole_count", "name": "Whole count", "primary": "n", "native": true, "structured_example": "",
     "inputs": [{"symbol": "n", "kind": "integer", "meaning": "a count", "type": "number"}],
     "outputs": [{"symbol": "n", "kind": "number", "meaning": "the count"}]},
    {"key": "formula_only", "name": "Formula only", "primary": "y", "native": false,
     "inputs": [{"symbol": "k", "kind": "number", "meaning": "a lag", "type": "integer"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]}
  ]
})pack";

// The test dispatcher answers what the test put here and keeps what it got.
NativeResult g_next = NotNative{};
NativeInputs g_seen;
// SetUp does not clear this, so it means something only after a dispatcher call in the same test.
std::string g_key;
// Tells an answer refused before the dispatcher from one refused after it, which the outcome alone
// does not show.
int g_calls = 0;

// The model is given the address of this function, which leaves no room for captured state; that
// is why the result and the record are globals. The result is returned as a copy, so one prepared
// value serves repeated solves until a test replaces it.
NativeResult test_dispatch(std::string_view key, const NativeInputs& inputs) {
  ++g_calls;
  g_key = key;
  g_seen = inputs;
  return g_next;
}

class Solve : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a model that did
  // not load.
  void SetUp() override {
    auto loaded = load_pack(kFixturePack);
    ASSERT_TRUE(loaded) << loaded.error();
    model_ = std::move(*loaded);
    model_.dispatcher = &test_dispatch;
    // Starts each test from a Solved result with residual 0. Tests that edit it through
    // std::get<Solved> depend on this, since std::get throws when the variant holds another
    // alternative.
    g_next = Solved{{{"path", Json::array({Json::real(3.5), Json::real(5.0)})}, {"forecast", Json::real(5.0)}}, 0.0};
    g_seen.clear();
    g_calls = 0;
  }

  SolveResult solve(std::string_view key, std::vector<NamedInput> inputs) {
    return solve_capability(model_, key, inputs);
  }
  // Comparing the whole text also pins the order of the fields and which of them are left out,
  // which checks on single members would miss.
  std::string solve_json(std::string_view key, std::vector<NamedInput> inputs) {
    return json_text(answer_json(solve(key, std::move(inputs))));
  }

  // GoogleTest builds a new fixture object for each test, so a test may change the model, for
  // example clear its dispatcher, without touching the others.
  Model model_;
};

NamedInput text(std::string name, std::string value) { return {std::move(name), InputValue::text(std::move(value))}; }
// The parse result is dereferenced unchecked, so value must be valid JSON. Going through the
// parser keeps what a plain text input cannot carry: true, null, lists, and a number such as 1e400
// as it was written.
NamedInput json(std::string name, std::string_view value) {
  return {std::move(name), json_to_input(*parse_json(value))};
}

TEST_F(Solve, SolvedAnswerFromTheDispatcher) {
  // The value and target follow the pack's primary output, forecast, while the phrase is the
  // meaning of path, the first output. The si list holds scale alone: neither the vector x nor the
  // choice mode appears in it.
  EXPECT_EQ(solve_json("fixture_forecast", {text("x", "1, 2, 4"), text("scale", "2"), text("mode", "CT")}),
            R"({"outcome":"SOLVED","message":"","value":5.0,"unit":"","solved_for":"forecast",)"
            R"("si":[["scale",2.0]],"values":[["path",[3.5,5.0],""],["forecast",5.0,""]],"target":"forecast",)"
            R"("phrase":"the forecast path","assumptions":["steps are equal"],"name":"Fixture forecast",)"
            R"("equation":"last value plus drift"})");
  EXPECT_EQ(g_key, "fixture_forecast");
  // The dispatcher gets every read input, typed; absent optional ones stay absent.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen.at("x"), NativeInput::vector({1, 2, 4}));
  EXPECT_EQ(g_seen.at("scale"), NativeInput::number(2.0));
  // Given as CT, it arrives as ct, the spelling in the pack's choices, so native code need not
  // deal with case.
  EXPECT_EQ(g_seen.at("mode"), NativeInput::text("ct"));
  // The echo holds the numbers, then the texts.
  const SolveResult answer = solve("fixture_forecast", {text("scale", "2"), text("mode", "c"), json("x", "[1, 2]")});
  // Three inputs were given but two rows come back: the vector x is not echoed.
  ASSERT_EQ(answer.input_rows.size(), 2u);
  EXPECT_EQ(answer.input_rows[0].name, "scale");
  EXPECT_EQ(answer.input_rows[1].text, "c");
  // A text row carries NaN as its number, which marks it as having none.
  EXPECT_TRUE(std::isnan(answer.input_rows[1].number));
}

// The limit is inclusive: a residual of 1e-9 is still solved, 2e-9 is not. A failed check turns
// the outcome into an internal error and drops the values.
TEST_F(Solve, SelfCheckResidualDecidesTheOutcome) {
  std::get<Solved>(g_next).residual = 1e-9;
  EXPECT_EQ(solve("fixture_forecast", {text("x", "1 2"), text("scale", "1")}).outcome, kSolved);
  std::get<Solved>(g_next).residual = 2e-9;
  const SolveResult failed = solve("fixture_forecast", {text("x", "1 2"), text("scale", "1")});
  EXPECT_EQ(failed.outcome, kInternalError);
  EXPECT_EQ(failed.message, "I computed a value but it did not pass the checks, so I am not showing it.");
  EXPECT_TRUE(failed.values.empty());
  // NaN compares false with everything, so a check written as "residual > 1e-9 fails" would let it
  // through. This case holds the check to the form in which NaN fails.
  std::get<Solved>(g_next).residual = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(solve("fixture_forecast", {text("x", "1 2"), text("scale", "1")}).outcome, kInternalError);
}

// What the native side says of its answer follows the procedure's
// assumptions; an answer its check withholds keeps the procedure's alone.
TEST_F(Solve, ASolvedAnswerAddsTheNativeSidesAssumptions) {
  const std::string loose = "forecast is vouched for only to within 1e-300";
  std::get<Solved>(g_next).assumptions = {loose};
  const std::vector<NamedInput> inputs{text("x", "1 2"), text("scale", "1")};
  EXPECT_EQ(solve("fixture_forecast", inputs).assumptions, (std::vector<std::string>{"steps are equal", loose}));
  std::get<Solved>(g_next).residual = 2e-9;
  EXPECT_EQ(solve("fixture_forecast", inputs).assumptions, std::vector<std::string>{"steps are equal"});
}

TEST_F(Solve, PlainNumberReadings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Spaces inside a number are dropped, the no-break space included, and a fraction is divided
  // out: 3/4 gives 0.75. In a fraction inf and nan are accepted as parts, so 1/inf reads as 0 and
  // nan/2 as NaN, though either word alone is refused below. JSON true and false read as 1 and 0.
  const struct {
    NamedInput input;
    double expected;
  } read[] = {
      {text("scale", "1 000"), 1000.0},
      {text("scale", " 3/4 "), 0.75},
      {text("scale", "1/inf"), 0.0},
      {text("scale", "nan/2"), nan},
      {text("scale", "2e3"), 2000.0},
      {text("scale", "-\u00a02.5E-1"), -0.25},
      {json("scale", "true"), 1.0},
      {json("scale", "false"), 0.0},
      {json("scale", "7"), 7.0},
      {json("scale", "0.1"), 0.1},
  };
  for (const auto& [input, expected] : read) {
    // x is valid in every row, so the reading of scale alone decides the outcome.
    const SolveResult answer = solve("fixture_forecast", {text("x", "1 2"), input});
    ASSERT_EQ(answer.outcome, kSolved) << answer.message;
    ASSERT_EQ(answer.si.size(), 1u);
    // NaN is not equal to itself, so EXPECT_EQ would fail on the nan/2 row even when the reading
    // is right.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(answer.si[0].value));
    else
      EXPECT_EQ(answer.si[0].value, expected) << answer.message;
  }
  const struct {
    // A text is quoted in the message, while a JSON value is written bare in Python's spelling:
    // null becomes None and {"a": 1} becomes {'a': 1}.
    NamedInput input;
    std::string_view message;
  } refused[] = {
      {text("scale", "1/0"), "scale='1/0' is not a number."},
      {text("scale", "0/0"), "scale='0/0' is not a number."},
      {text("scale", "3/"), "scale='3/' is not a number."},
      {text("scale", "inf"), "scale='inf' is not a number."},
      {text("scale", "nan"), "scale='nan' is not a number."},
      {text("scale", "2 m"), "scale='2 m' is not a number."},
      {text("scale", "2\u00e9"), "scale='2\u00e9' is not a number."},
      {text("scale", ""), "scale='' is not a number."},
      {json("scale", "null"), "scale=None is not a number."},
      {json("scale", "[1, 2]"), "scale=[1, 2] is not a number."},
      {json("scale", "{\"a\": 1}"), "scale={'a': 1} is not a number."},
  };
  for (const auto& [input, message] : refused) {
    const SolveResult answer = solve("fixture_forecast", {text("x", "1 2"), input});
    EXPECT_EQ(answer.outcome, kInvalidInput);
    EXPECT_EQ(answer.message, message);
    EXPECT_FALSE(answer.solved_for);
  }
  // Each accepted row reached the dispatcher once, and no refused row added a call.
  EXPECT_EQ(g_calls, static_cast<int>(std::size(read)));
}

TEST_F(Solve, InputFailuresInTheOrderGiven) {
  const struct {
    // Several rows also lack a required input, yet expect the failure of the input that was given:
    // a bad input is reported before a missing one.
    std::vector<NamedInput> inputs;
    // The 60 characters are counted on the value as echoed, without the quotes around a text. For
    // the JSON object, {' takes 2 of them, which leaves 58 letters, and the full length is 2 + 70
    // + 5 = 77.
    std::string message;
  } cases[] = {
      {{text("zz", "1")},
       "'zz' is not an input of fixture_forecast. It takes: x (the series), scale (the scale), h (the horizon), "
       "mode (the trend)."},
      // The first failing input decides, also before an undeclared one.
      {{text("scale", "two"), text("zz", "1")}, "scale='two' is not a number."},
      {{text("x", "1 2"), text("h", "0")}, "h: must be at least 1, got 0."},
      {{text("mode", "quadratic")}, "mode: one of c, ct; got 'quadratic'."},
      {{json("x", "5")}, "x: expected a vector, got 5."},
      {{json("x", "true"), text("scale", "1")}, "x: expected a vector, got True."},
      // A number beyond the double range is quoted as written, not as nan.
      {{json("scale", "1e400")}, "scale: 1e400 is too large for double precision."},
      {{json("scale", "-1e400")}, "scale: -1e400 is too large for double precision."},
      {{json("h", "1e999")}, "h: 1e999 is too large for double precision."},
      {{text("scale", "1.8e308")}, "scale: '1.8e308' is too large for double precision."},
      {{text("scale", "-1e309")}, "scale: '-1e309' is too large for double precision."},
      {{text("scale", "1e308 / 1e-10")}, "scale: '1e308 / 1e-10' is too large for double precision."},
      // Long values and names are echoed by their first 60 characters.
      {{text("scale", std::string(70, '7') + "x")},
       "scale='" + std::string(60, '7') + "\u2026' (71 characters) is not a number."},
      {{text(std::string(61, 'z'), "1")},
       "'" + std::string(60, 'z') + "\u2026' (61 characters) is not an input of fixture_forecast. It takes: x (the "
       "series), scale (the scale), h (the horizon), mode (the trend)."},
      {{json("h", R"({")" + std::string(70, 'a') + R"(": 1})")},
       "h: {'" + std::string(58, 'a') + "\u2026 (77 characters) is not a number."},
  };
  for (const auto& [inputs, message] : cases) {
    const SolveResult answer = solve("fixture_forecast", inputs);
    EXPECT_EQ(answer.outcome, kInvalidInput);
    EXPECT_EQ(answer.message, message);
    EXPECT_TRUE(answer.si.empty());
  }
  // The same integer type is read for h of fixture_forecast, which is native. Here the procedure
  // is not, and the input is refused by its type although 2 is a good integer.
  EXPECT_EQ(solve_json("formula_only", {text("k", "2")}),
            R"({"outcome":"INVALID_INPUT","message":"k: a integer input is not supported by this build.",)"
            R"("value":null,"unit":null})");
  EXPECT_EQ(g_calls, 0);
}

TEST_F(Solve, MissingRequiredInputs) {
  // The optional h does not count towards what is needed. Missing inputs are listed in the pack's
  // order, first the symbols and then their meanings, and the example is the pack's
  // structured_example.
  EXPECT_EQ(solve_json("fixture_forecast", {text("h", "2")}),
            R"({"outcome":"NEEDS_INPUT","message":"fixture_forecast needs x, scale (the series; the scale). )"
            R"(Example: solve('fixture_forecast', x=[1, 2, 4], scale=2).","value":null,"unit":null})");
  EXPECT_EQ(solve("fixture_forecast", {text("x", "1 2")}).message,
            "fixture_forecast needs scale (the scale). Example: solve('fixture_forecast', x=[1, 2, 4], scale=2).");
  // Present but unusable is that input's own failure.
  EXPECT_EQ(solve("fixture_forecast", {text("x", "1")}).message, "x: needs at least 2 entries, got 1.");
  EXPECT_EQ(g_calls, 0);
}

// A rejection by the dispatcher comes after the inputs were read, so the answer can still carry
// their si pairs and solved_for, unlike a failure while reading. The procedure's name is put
// before the reason and a full stop after it.
TEST_F(Solve, RejectionsCarryTheNameTheSiPairsAndSolvedFor) {
  g_next = Rejected{"the series must not be constant"};
  EXPECT_EQ(solve_json("fixture_forecast", {text("scale", "2"), text("x", "3 3 3")}),
            R"({"outcome":"INVALID_INPUT","message":"Fixture forecast: the series must not be constant.",)"
            R"("value":null,"unit":null,"solved_for":"forecast","si":[["scale",2.0]]})");

  // Whole numbers are checked for inputs of the integer kind, before the dispatcher.
  g_next = Solved{{{"n", Json::real(3.0)}}, 0.0};
  EXPECT_EQ(solve("whole_count", {text("n", "3")}).outcome, kSolved);
  // Negative zero counts as whole.
  EXPECT_EQ(solve("whole_count", {text("n", "-0")}).outcome, kSolved);
  // The solves above did reach the dispatcher, so the count starts again before the refusals.
  g_calls = 0;
  // The input's type is number, so 2.5 is read without complaint and appears in si; its integer
  // kind then refuses it.
  EXPECT_EQ(solve_json("whole_count", {text("n", "2.5")}),
            R"({"outcome":"INVALID_INPUT","message":"Whole count: n must be a whole number.",)"
            R"("value":null,"unit":null,"solved_for":"n","si":[["n",2.5]]})");
  // nan/1 passes the number reading as NaN, so the whole-number check has to turn it away itself.
  EXPECT_EQ(solve("whole_count", {text("n", "nan/1")}).message, "Whole count: n must be a whole number.");
  EXPECT_EQ(g_calls, 0);
}

TEST_F(Solve, DefectsAndUnknownKeys) {
  const std::string defect =
      "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
      "question.";
  // The pack declares this procedure native, so a dispatcher that does not know it is reported as
  // a defect and not as bad input. A null dispatcher, set below, gives the same message.
  g_next = NotNative{};
  SolveResult answer = solve("fixture_forecast", {text("x", "1 2"), text("scale", "1")});
  EXPECT_EQ(answer.outcome, kInternalError);
  EXPECT_EQ(answer.message, defect);
  model_.dispatcher = nullptr;
  answer = solve("fixture_forecast", {text("x", "1 2"), text("scale", "1")});
  EXPECT_EQ(answer.message, defect);

  // Keys match exactly: neither a capital letter nor a trailing space is forgiven.
  for (std::string_view key : {"", "Fixture_forecast", "fixture_forecast "})
    EXPECT_EQ(solve_json(key, {}),
              R"({"outcome":"INVALID_INPUT","message":"unknown capability ')" + std::string(key) +
                  R"('","value":null,"unit":null})");
  // An unknown key is cut to 60 characters like any other echoed value, so a huge key cannot swell
  // the message; the length is written with a thousands separator.
  EXPECT_EQ(solve(std::string(100'000, 'k'), {}).message,
            "unknown capability '" + std::string(60, 'k') + "\u2026' (100,000 characters)");
}

TEST_F(Solve, RepeatedInputKeepsItsFirstPlaceAndLastValue) {
  // Calls solve_capability directly because the fixture's helper takes no target.
  const SolveResult answer = solve_capability(
      model_, "fixture_forecast", std::vector{text("scale", "1"), text("x", "1 2"), text("scale", "4")}, "path");
  // The two scale entries, 1 and 4, merge into one pair.
  ASSERT_EQ(answer.si.size(), 1u);
  EXPECT_EQ(answer.si[0].value, 4.0);
  // A target does not change a procedure's answer.
  EXPECT_EQ(answer.target, "forecast");
}

TEST(ReadRequest, ShapesOfARequest) {
  const auto read = [](std::string_view text) { return read_request(*parse_json(text)); };
  const auto request = read(R"({"key": "k", "inputs": {"b": "1", "a": 2.5, "c": [1]}, "target": "y"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->key, "k");
  ASSERT_EQ(request->inputs.size(), 3u);
  // Inputs keep the order of the JSON object, b before a. The order matters because the first
  // failing input decides the message.
  EXPECT_EQ(request->inputs[0].name, "b");
  EXPECT_EQ(request->inputs[0].value, InputValue::text("1"));
  EXPECT_EQ(request->inputs[1].value, InputValue::real(2.5));
  // Texts and numbers become typed values, while a list stays JSON until the procedure's input
  // type says how to read it.
  EXPECT_TRUE(request->inputs[2].value.is_json());
  EXPECT_EQ(request->target, "y");
  const auto bare = read(R"({"key": "k", "inputs": null, "target": null})");
  ASSERT_TRUE(bare);
  // An explicit null for inputs or target reads as none given, not as a wrong type.
  EXPECT_TRUE(bare->inputs.empty());
  EXPECT_FALSE(bare->target);

  // A missing key and a key that is not a text give the same message.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"[1]", "a request is a JSON object"},
      {R"({"inputs": {}})", R"(the request's "key" must be a text)"},
      {R"({"key": 1})", R"(the request's "key" must be a text)"},
      {R"({"key": "k", "inputs": [1]})", R"(the request's "inputs" must be an object)"},
      {R"({"key": "k", "target": 3})", R"(the request's "target" must be a text or null)"},
  };
  for (const auto& [text, message] : refused) EXPECT_EQ(read(text).error(), message) << text;
}

}  // namespace
}  // namespace nuvo
