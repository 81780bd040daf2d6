/*
 * Loads a small relation pack written out below and checks the exact JSON answers that come back
 * when its formulas are solved by key. The fixture builds a Model from the pack before each test,
 * and its helper turns pairs of name and text into inputs, runs solve_capability and prints the
 * answer, so the tables compare whole strings, with key order and message wording included. One
 * table covers how the target is chosen and how requests are refused, another covers inputs the
 * formula cannot accept, and the last calls resolve_quantity_name directly on the quantities of
 * the pack's first relation.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/relation_names.h"
#include "engine/solve.h"
#include "pack/load_pack.h"

namespace nuvo {
namespace {

// The tests lean on details of this pack. In square, x has two forms, the positive and the
// negative root, and no sign, so both roots stand. In motion, v must be zero or more and t greater
// than zero, and s is the length without a role. In shift, c has a default of 1 K. loose is the
// one relation without dimensions_consistent. Inside a form, "s" names a symbol and "n" holds a
// number, so t in motion reads (s + -1 * s0) * v^-1.
constexpr std::string_view kPack = R"pack({
  "kinds": {
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"},
    "speed": {"dim": ["0", "1", "-1", "0", "0", "0", "0", "0"], "unit": "m/s"},
    "time": {"dim": ["0", "0", "1", "0", "0", "0", "0", "0"], "unit": "s"},
    "area": {"dim": ["0", "2", "0", "0", "0", "0", "0", "0"], "unit": "m^2"},
    "temperature": {"dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K"},
    "temperature_change": {"dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K", "difference": true}},
  "labels": {"distance travelled": ["length", "plain"], "start": ["length", "start"]},
  "relations": [
    {"key": "motion", "name": "Motion", "equation": "s = s0 + v t", "lhs": "s", "dimensions_consistent": true,
     "assumptions": ["constant speed"], "order": ["s", "s0", "v", "t"],
     "symbols": {"s": {"kind": "length"}, "s0": {"kind": "length", "role": "start", "desc": "the start"},
                 "v": {"kind": "speed", "sign": "nonnegative", "desc": "the speed"},
                 "t": {"kind": "time", "role": "elapsed", "sign": "positive"}},
     "forms": {
       "s": [{"terms": [], "bounded_terms": [], "form": {"+": [{"s": "s0"}, {"*": [{"s": "v"}, {"s": "t"}]}]}}],
       "s0": [{"terms": [], "bounded_terms": [], "form": {"+": [{"s": "s"}, {"*": [{"n": -1}, {"s": "v"}, {"s": "t"}]}]}}],
       "t": [{"terms": [], "bounded_terms": [], "form": {"*": [{"+": [{"s": "s"}, {"*": [{"n": -1}, {"s": "s0"}]}]}, {"^": [{"s": "v"}, {"n": -1}]}]}}]},
     "residual_terms": [{"s": "s"}, {"*": [{"n": -1}, {"s": "s0"}]}, {"*": [{"n": -1}, {"s": "v"}, {"s": "t"}]}],
     "residual_bounded": []},
    {"key": "square", "name": "Square", "equation": "A = x^2", "lhs": "A", "dimensions_consistent": true,
     "order": ["A", "x"], "symbols": {"A": {"kind": "area"}, "x": {"kind": "length", "desc": "the side"}},
     "forms": {"x": [{"terms": [], "bounded_terms": [], "form": {"^": [{"s": "A"}, {"n": 0.5}]}},
                     {"terms": [], "bounded_terms": [], "form": {"*": [{"n": -1}, {"^": [{"s": "A"}, {"n": 0.5}]}]}}],
               "A": [{"terms": [], "bounded_terms": [], "form": {"^": [{"s": "x"}, {"n": 2}]}}]},
     "residual_terms": [{"s": "A"}, {"*": [{"n": -1}, {"^": [{"s": "x"}, {"n": 2}]}]}], "residual_bounded": []},
    {"key": "shift", "name": "Shift", "equation": "y = x + c", "lhs": "y", "requires": ["well_mixed", "no_losses"],
     "order": ["y", "x", "c"], "dimensions_consistent": true,
     "symbols": {"y": {"kind": "temperature", "role": "final"}, "x": {"kind": "temperature", "role": "initial"},
                 "c": {"kind": "temperature_change", "default": {"value": 1, "unit": "K"}}},
     "forms": {"y": [{"terms": [], "bounded_terms": [], "form": {"+": [{"s": "x"}, {"s": "c"}]}}]},
     "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "x"}]}, {"*": [{"n": -1}, {"s": "c"}]}],
     "residual_bounded": []},
    {"key": "loose", "name": "Loose", "equation": "y = x", "lhs": "y", "order": ["y", "x"],
     "symbols": {"y": {"kind": "length"}, "x": {"kind": "length"}},
     "forms": {"y": [{"terms": [], "bounded_terms": [], "form": {"s": "x"}}]}, "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "x"}]}],
     "residual_bounded": []}
  ]
})pack";

// Each test gets a fresh fixture object and so its own Model; nothing one test does to it reaches
// the next.
class FormulaCapability : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_pack(kPack);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an empty
    // model when the pack does not load.
    ASSERT_TRUE(loaded) << loaded.error();
    model_ = std::move(*loaded);
  }
  // Without a target the engine has to choose one from what is missing, which is what many of the
  // rows check.
  std::string solve(std::string_view key, std::vector<std::pair<std::string, std::string>> given,
                    std::optional<std::string_view> target = std::nullopt) {
    std::vector<NamedInput> inputs;
    // Values go in as text with their units, so number reading, unit conversion and the related
    // messages are part of what is tested.
    for (auto& [name, value] : given) inputs.push_back({name, InputValue::text(value)});
    return json_text(answer_json(solve_capability(model_, key, inputs, target)));
  }
  Model model_;
};

TEST_F(FormulaCapability, RequestsAndTargets) {
  // The list of quantities as two of the messages print it: symbol, kind, role where there is one,
  // and unit. It follows the relation's "order", so changing that order in the pack changes these
  // messages.
  const std::string quantities = "s (length, m), s0 (length/start, m), v (speed, m/s), t (time/elapsed, s)";
  // In the first row 1 km becomes 1000 m and the bare 2 is taken in the kind's own unit, m/s, so s
  // = 1000 + 2 * 10 = 1020. In shift, 20 degC becomes 293.15 K and the default c of 1 K makes it
  // 294.15; the default is listed among the assumptions, next to the conditions from "requires".
  // When an input has a bad unit and a later one an unknown name, just the unit is reported.
  const struct {
    std::string_view key;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::optional<std::string_view> target;
    // The complete JSON text. Requests refused before solving end after "unit", while answers from
    // an attempted solve also carry solved_for and the inputs in SI units. The loose row has such
    // fields too, with a null value though y = x could be computed.
    std::string answer;
  } cases[] = {
      {"motion", {{"s0", "1 km"}, {"v", "2"}, {"t", "10 s"}}, std::nullopt,
       R"({"outcome":"SOLVED","message":"","value":1020.0,"unit":"m","solved_for":"s","si":[["s0",1000.0],)"
       R"(["v",2.0],["t",10.0]],"target":"s","phrase":"length","assumptions":["constant speed"],)"
       R"("name":"Motion","equation":"s = s0 + v t"})"},
      // the lhs is the target; s0 is still missing
      {"motion", {{"v", "2"}, {"t", "10"}}, std::nullopt,
       R"({"outcome":"NEEDS_INPUT","message":"motion needs s0 (the start, m). Example: solve('motion', )"
       R"(s0='... m', v='... m/s', t='... s').","value":null,"unit":null})"},
      // neither missing quantity is the lhs: no target
      {"motion", {{"s", "2"}, {"s0", "1"}}, std::nullopt,
       R"({"outcome":"NEEDS_INPUT","message":"motion needs v (the speed, m/s), t (time, s). Example: )"
       R"(solve('motion', s0='... m', v='... m/s', t='... s').","value":null,"unit":null})"},
      {"motion", {{"s", "2"}, {"v", "1"}, {"t", "1"}}, "distance travelled",
       R"({"outcome":"INVALID_INPUT","message":"s is given as an input and asked for as the target.",)"
       R"("value":null,"unit":null})"},
      {"motion", {{"speed", "2 kg"}, {"nope", "1"}}, std::nullopt,
       R"({"outcome":"INVALID_INPUT","message":"speed is a speed: its unit must be like m/s, not 'kg'.",)"
       R"("value":null,"unit":null})"},
      // Digits past the range before a unit are too large, not an infinite speed.
      {"motion", {{"speed", "1e400 m/s"}}, std::nullopt,
       R"({"outcome":"INVALID_INPUT","message":"speed: '1e400 m/s' is too large for double precision.",)"
       R"("value":null,"unit":null})"},
      {"motion", {{"nope", "1"}}, std::nullopt,
       R"({"outcome":"INVALID_INPUT","message":"'nope' is not an input of motion. It takes: )" + quantities +
           R"(.","value":null,"unit":null})"},
      {"motion", {}, "speed/fast",
       R"({"outcome":"INVALID_INPUT","message":"target 'speed/fast' is not a quantity of motion. It has: )" +
           quantities + R"(.","value":null,"unit":null})"},
      {"motion", {{"s", "1"}, {"s0", "1"}, {"v", "1"}, {"t", "1"}}, std::nullopt,
       R"({"outcome":"INVALID_INPUT","message":"every quantity of motion is given; leave out the one to )"
       R"(compute (or pass target=).","value":null,"unit":null})"},
      {"shift", {{"temperature/initial", "20 degC"}}, std::nullopt,
       R"({"outcome":"SOLVED","message":"","value":294.15,"unit":"K","solved_for":"y","si":[["x",293.15],)"
       R"(["c",1.0]],"target":"y","phrase":"temperature","assumptions":["default c","the situation is: well )"
       R"(mixed, no losses"],"name":"Shift","equation":"y = x + c"})"},
      // naming the defaulted quantity as the target suppresses its default
      {"shift", {{"x", "1"}}, "c",
       R"({"outcome":"NEEDS_INPUT","message":"shift needs y (temperature, K). Example: solve('shift', )"
       R"(y='... K', x='... K').","value":null,"unit":null})"},
      {"loose", {{"x", "1"}}, std::nullopt,
       R"({"outcome":"INTERNAL_ERROR","message":"","value":null,"unit":"m","solved_for":"y","si":[["x",1.0]],)"
       R"("target":"y","phrase":"length","name":"Loose","equation":"y = x"})"},
  };
  for (const auto& c : cases) {
    // Names the row by its expected answer when a comparison fails; the loop then goes on to the
    // other rows.
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(solve(c.key, c.inputs, c.target), c.answer);
  }
}

TEST_F(FormulaCapability, SolveFailures) {
  // Each row leaves out exactly one quantity, which becomes the target. The rows in turn: v = -3
  // breaks the sign declared for v; 4^0.5 gives 2 and -2 with nothing to choose between them;
  // (-4)^0.5 is not real; 1e300 * 1e300 overflows a double, yet the message still gives its size
  // as 1e600; and t = (1 - 3) / 2 = -1 breaks the rule that t is positive.
  const struct {
    std::string_view key;
    std::vector<std::pair<std::string, std::string>> inputs;
    // Unlike requests refused early, these answers keep solved_for and the inputs, so a reader can
    // see what was tried.
    std::string answer;
  } cases[] = {
      {"motion", {{"s0", "1"}, {"v", "-3 m/s"}, {"t", "1"}},
       R"({"outcome":"INVALID_INPUT","message":"Motion: the speed (v) must be zero or more, but it was given )"
       R"(as -3 m/s. Check this input.","value":null,"unit":null,"solved_for":"s","si":[["s0",1.0],)"
       R"(["v",-3.0],["t",1.0]]})"},
      {"square", {{"A", "4"}},
       R"({"outcome":"AMBIGUOUS","message":"Square: these inputs allow 2 values of the side (x): 2 m, -2 m. )"
       R"(The formula alone cannot choose between them; use a capability or a condition that tells them )"
       R"(apart.","value":null,"unit":null,"solved_for":"x","si":[["A",4.0]]})"},
      {"square", {{"A", "-4"}},
       R"({"outcome":"INVALID_INPUT","message":"Square: with these inputs, no real value of the side (x) )"
       R"(satisfies the formula (it would need, for example, the square root or logarithm of a negative )"
       R"(number, or a division by zero). These inputs cannot all hold at once: check each value and its )"
       R"(unit.","value":null,"unit":null,"solved_for":"x","si":[["A",-4.0]]})"},
      {"motion", {{"s0", "1"}, {"v", "1e300"}, {"t", "1e300"}},
       R"({"outcome":"OUT_OF_SCOPE","message":"Motion: with these inputs, length (s) comes out at about )"
       R"(1e600 m, larger than the largest number this program can represent (about 1e308).","value":null,)"
       R"("unit":null,"solved_for":"s","si":[["s0",1.0],["v",1e+300],["t",1e+300]]})"},
      // the time must be positive, and s - s0 with v gives a negative one
      {"motion", {{"s", "1"}, {"s0", "3"}, {"v", "2"}},
       R"({"outcome":"INVALID_INPUT","message":"Motion: with these inputs, time (t) would come out as -1 s, )"
       R"(which is impossible: it must be greater than zero. These inputs cannot all hold at once: check )"
       R"(each value and its unit.","value":null,"unit":null,"solved_for":"t","si":[["s",1.0],["s0",3.0],)"
       R"(["v",2.0]]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(solve(c.key, c.inputs), c.answer);
  }
}

TEST_F(FormulaCapability, QuantityNames) {
  // The first relation in the pack is motion, so it has to stay first. The reference points into
  // model_, which lives as long as the test.
  const std::vector<Quantity>& quantities = model_.relations[0].symbols;
  const struct {
    std::string_view name;
    // Empty when no quantity fits the name or when more than one does, as with "length", which
    // fits both s and s0. Apart from symbols and names with "/", case, outer spaces and
    // underscores make no difference in these rows.
    std::optional<std::string> symbol;
  } cases[] = {
      {"s0", "s0"},
      {"S0", std::nullopt},             // symbols are case-sensitive; no kind, label or description matches
      {"speed", "v"},                   // by kind
      {"  Speed ", "v"},
      {"length", std::nullopt},         // two quantities of that kind, and no label or description
      {"length/start", "s0"},
      {"length/", "s"},                 // an empty role is "plain"
      {"Length/start", std::nullopt},   // the kind part is compared exactly
      {"the speed/", std::nullopt},     // a name with "/" never reaches the descriptions
      {"distance travelled", "s"},      // label
      {"Distance_Travelled", "s"},
      {"start", "s0"},
      {"The Start", "s0"},              // description
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_quantity_name(quantities, model_, c.name), c.symbol);
  }
  // The model still knows the kind speed, but with no quantities to pick from there is nothing to
  // return.
  EXPECT_EQ(resolve_quantity_name({}, model_, "speed"), std::nullopt);
}

}  // namespace
}  // namespace nuvo
