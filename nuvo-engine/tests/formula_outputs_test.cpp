/*
 * Runs small procedures from a JSON pack end to end and compares the whole answer as text. The
 * pack is loaded once; then each row of a table names a procedure and its inputs, and the row is
 * solved, turned into answer JSON and compared byte for byte. Outputs come from "expr" formulas,
 * and an equation, where a procedure has one, is checked against the result. Because the
 * comparison is textual, member order, number spelling and message wording are all pinned, so
 * changing one of them means changing rows here.
 */
#include "engine/formula_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/solve.h"
#include "pack/load_pack.h"

namespace nuvo {
namespace {

// Procedures without native code, with inputs of physical kinds.
constexpr std::string_view kPack = R"pack({
  "kinds": {
    "number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"},
    "area": {"dim": ["0", "2", "0", "0", "0", "0", "0", "0"], "unit": "m^2"},
    "temperature": {"dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K"},
    "temperature_change": {"dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K", "difference": true}},
  "relations": [],
  "procedures": [
    {"key": "rectangle", "name": "Rectangle", "primary": "A",
     "inputs": [{"symbol": "w", "kind": "length", "meaning": "width"}, {"symbol": "h", "kind": "length", "meaning": "height"}],
     "outputs": [{"symbol": "A", "kind": "area", "meaning": "the area", "expr": {"*": [{"s": "w"}, {"s": "h"}]}}],
     "equations": [{"lhs": {"s": "A"}, "rhs": {"*": [{"s": "h"}, {"s": "w"}]}}]},
    {"key": "warming", "name": "Warming", "primary": "T2",
     "inputs": [{"symbol": "T", "kind": "temperature", "meaning": "start"},
                {"symbol": "d", "kind": "temperature_change", "meaning": "rise"}],
     "outputs": [{"symbol": "T2", "kind": "temperature", "meaning": "end", "expr": {"+": [{"s": "T"}, {"s": "d"}]}}]},
    {"key": "root", "name": "Root", "primary": "r", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "r", "kind": "number", "meaning": "r", "expr": {"^": [{"s": "a"}, {"n": 0.5}]}}]},
    {"key": "decay", "name": "Decay", "primary": "u", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "u", "kind": "number", "meaning": "u", "expr": {"f": "exp", "a": [{"s": "a"}]}}]},
    {"key": "zero", "name": "Zero", "primary": "z", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "z", "kind": "number", "meaning": "z", "expr": {"*": [{"s": "a"}, {"n": 0}]}}]},
    {"key": "complex", "name": "Complex", "primary": "c", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "c", "kind": "number", "meaning": "c", "expr": {"+": [{"s": "a"}, {"*": [{"s": "a"}, {"c": [0, 1e-11]}]}]}}]},
    {"key": "no_formula", "name": "No formula", "primary": "q", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "q", "kind": "number", "meaning": "q"}]},
    {"key": "off_by_one", "name": "Off by one", "primary": "r", "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "r", "kind": "number", "meaning": "r", "expr": {"s": "a"}}],
     "equations": [{"lhs": {"s": "r"}, "rhs": {"+": [{"s": "a"}, {"n": 1}]}}]}
  ]
})pack";

TEST(FormulaOutputs, QuantityInputsAndComputedOutputs) {
  const auto model = load_pack(kPack);
  // The loop below dereferences the model, so a pack that does not load ends the test here with
  // the loader's error.
  ASSERT_TRUE(model) << model.error();
  // The answer for no_formula, whose output has no "expr". It carries neither solved_for nor si,
  // unlike off_by_one, where a value was computed and then withheld.
  const std::string defect =
      R"({"outcome":"INTERNAL_ERROR","message":"Internal error: this is a defect in the engine, not a property of )"
      R"(your question. Please report it with the question.","value":null,"unit":null})";
  // Rows worth tracing: (-4)^0.5 has no real value; 1 + 1e-11i is refused too, so even a tiny
  // imaginary part is not dropped; exp(-800) is about 10^-347.4, under the double range, and is
  // refused, while a * 0 is a true zero and is solved. For off_by_one the formula gives r = 1 but
  // the equation wants 1 + 1 = 2, so the value is null though inputs and target are still
  // reported.
  const struct {
    std::string_view key;
    // A row may leave inputs out. With w = "2 s" and no h, the expected refusal is about w's unit,
    // not about the missing h.
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string answer;
  } cases[] = {
      {"rectangle", {{"w", "2 km"}, {"h", "3"}},
       R"({"outcome":"SOLVED","message":"","value":6000.0,"unit":"m^2","solved_for":"A","si":[["w",2000.0],)"
       R"(["h",3.0]],"values":[["A",6000.0,"m^2"]],"target":"A","phrase":"the area","name":"Rectangle"})"},
      {"rectangle", {{"w", "2 s"}},
       R"({"outcome":"INVALID_INPUT","message":"w is a length: its unit must be like m, not 's'.","value":null,)"
       R"("unit":null})"},
      {"rectangle", {{"w", "two m"}},
       R"({"outcome":"INVALID_INPUT","message":"cannot read w='two m': give a number and a unit of length )"
       R"((e.g. '3 m').","value":null,"unit":null})"},
      {"rectangle", {{"w", "2 furlongs"}},
       R"({"outcome":"INVALID_INPUT","message":"cannot read w='2 furlongs': give a number and a unit of length )"
       R"((e.g. '3 m').","value":null,"unit":null})"},
      {"warming", {{"T", "20 degC"}, {"d", "5 degC"}},
       R"({"outcome":"SOLVED","message":"","value":298.15,"unit":"K","solved_for":"T2","si":[["T",293.15],)"
       R"(["d",5.0]],"values":[["T2",298.15,"K"]],"target":"T2","phrase":"end","name":"Warming"})"},
      {"warming", {{"T", "20 kg"}},
       R"({"outcome":"INVALID_INPUT","message":"T is a temperature: its unit must be like K, not 'kg'.",)"
       R"("value":null,"unit":null})"},
      {"warming", {{"d", "1"}, {"T", "x"}},
       R"({"outcome":"INVALID_INPUT","message":"cannot read T='x': give a number and a unit of temperature )"
       R"((e.g. '3 K').","value":null,"unit":null})"},
      {"root", {{"a", "-4"}},
       R"({"outcome":"INVALID_INPUT","message":"Root: r has no real value for these inputs.","value":null,)"
       R"("unit":null,"solved_for":"r","si":[["a",-4.0]]})"},
      {"decay", {{"a", "-800"}},
       R"({"outcome":"INVALID_INPUT","message":"Decay: with these inputs, u comes out at about 1e-348, smaller )"
       R"(than the smallest number this program can represent (about 1e-308): it is effectively zero.",)"
       R"("value":null,"unit":null,"solved_for":"u","si":[["a",-800.0]]})"},
      {"zero", {{"a", "-3"}},
       R"({"outcome":"SOLVED","message":"","value":0.0,"unit":"","solved_for":"z","si":[["a",-3.0]],)"
       R"("values":[["z",0.0,""]],"target":"z","phrase":"z","name":"Zero"})"},
      {"complex", {{"a", "1"}},
       R"({"outcome":"INVALID_INPUT","message":"Complex: c has no real value for these inputs.","value":null,)"
       R"("unit":null,"solved_for":"c","si":[["a",1.0]]})"},
      {"no_formula", {{"a", "1"}}, defect},
      {"off_by_one", {{"a", "1"}},
       R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am not )"
       R"(showing it.","value":null,"unit":"","solved_for":"r","si":[["a",1.0]],"target":"r","phrase":"r",)"
       R"("name":"Off by one"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<NamedInput> inputs;
    // Values go in as text, even bare numbers such as "3", so the reading of number and unit is
    // tested as well.
    for (const auto& [name, value] : c.inputs) inputs.push_back({name, InputValue::text(value)});
    EXPECT_EQ(json_text(answer_json(solve_capability(*model, c.key, inputs))), c.answer);
  }
}

}  // namespace
}  // namespace nuvo
