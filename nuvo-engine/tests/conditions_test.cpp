/*
 * Checks how conditions are judged, first directly and then through a full request.
 * condition_holds evaluates an expression and compares it with zero; solve_capability goes by a
 * procedure's conditions in declared order and answers INVALID_INPUT for the first that does not
 * hold. The stub dispatcher succeeds whatever the inputs, so the conditions decide the outcome.
 */
#include "engine/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/solve.h"
#include "pack/load_pack.h"

namespace nuvo {
namespace {

// One native procedure whose conditions each test sets.
constexpr std::string_view kPack = R"pack({
  "kinds": {"number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"}},
  "relations": [],
  "procedures": [
    {"key": "checked", "name": "Checked step", "primary": "y", "native": true,
     "inputs": [{"symbol": "a", "kind": "number", "meaning": "a", "type": "number"},
                {"symbol": "b", "kind": "number", "meaning": "b", "type": "number", "required": false}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}],
     "conditions": [{"text": "a > b", "op": ">", "diff": {"+": [{"s": "a"}, {"*": [{"n": -1}, {"s": "b"}]}]}},
                    {"text": "a != 0", "op": "!=", "diff": {"s": "a"}}]}
  ]
})pack";

NativeResult solved(std::string_view, const NativeInputs&) { return Solved{{{"y", Json::real(1.0)}}, 0.0}; }

// JSON cannot carry a function, so the native procedure's dispatcher is set on the loaded model.
Model fixture() {
  auto model = load_pack(kPack);
  if (!model) ADD_FAILURE() << model.error();
  model->dispatcher = &solved;
  return std::move(*model);
}

// The diff must be the JSON of a readable expression; both parse results are dereferenced
// directly.
Condition condition(std::string_view op, std::string_view diff) {
  return Condition{"c", *read_expr_node(*parse_json(diff)), std::string(op)};
}

// The != operator has a tolerance that > lacks: 1e-13 counts as zero for != and as positive for >.
// An imaginary part of 1e-13 is ignored, but at 1e-11 even != does not hold. An unknown symbol or
// an operator such as "==" also gives false.
TEST(Conditions, OperatorsCompareWithZero) {
  const std::string zero = R"({"n": 0})";
  const std::string tiny = R"({"n": 1e-13})";
  const std::string negative = R"({"n": -1})";
  const std::string almost_real = R"({"c": [1, 1e-13]})";
  const std::string complex = R"({"c": [1, 1e-11]})";
  const std::string unknown = R"({"s": "z"})";
  const struct {
    std::string_view op;
    const std::string& diff;
    bool holds;
  } cases[] = {
      {">=", zero, true},       {"<=", zero, true},     {">", zero, false},        {"<", zero, false},
      {"!=", zero, false},      {">", tiny, true},      {"!=", tiny, false},       {"<", negative, true},
      {"!=", negative, true},   {">", almost_real, true}, {">", complex, false},   {"!=", complex, false},
      {"<", complex, false},    {">=", unknown, false}, {"!=", unknown, false},    {"==", zero, false},
      {"=", negative, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.diff);
    // No inputs are bound, which leaves the symbol z without a value.
    EXPECT_EQ(condition_holds(condition(c.op, c.diff), {}), c.holds);
  }
}

TEST(Conditions, FirstFailingConditionRejectsTheRequest) {
  const Model model = fixture();
  // Comparing the whole answer as text also pins the null value and the order of the si pairs.
  const auto solve = [&](std::vector<NamedInput> inputs) {
    return json_text(answer_json(solve_capability(model, "checked", inputs)));
  };
  const auto number = [](std::string name, double x) { return NamedInput{std::move(name), InputValue::real(x)}; };
  // Both conditions fail; the first in declared order is reported.
  EXPECT_EQ(solve({number("a", 0), number("b", 1)}),
            R"({"outcome":"INVALID_INPUT","message":"Checked step: the condition a > b does not hold for these )"
            R"(inputs.","value":null,"unit":null,"solved_for":"y","si":[["a",0.0],["b",1.0]]})");
  // With a = 0 and b = -1 the first difference is 0 + 1 = 1, so a > b holds and the second
  // condition is reported.
  EXPECT_EQ(solve({number("a", 0), number("b", -1)}),
            R"({"outcome":"INVALID_INPUT","message":"Checked step: the condition a != 0 does not hold for these )"
            R"(inputs.","value":null,"unit":null,"solved_for":"y","si":[["a",0.0],["b",-1.0]]})");
  // An input the request left out cannot be evaluated: the condition does not hold.
  EXPECT_EQ(solve_capability(model, "checked", std::vector{number("a", 2)}).message,
            "Checked step: the condition a > b does not hold for these inputs.");
  // Here 2 - 1 = 1 is above zero and a is not zero, so both conditions hold.
  EXPECT_EQ(solve_capability(model, "checked", std::vector{number("a", 2), number("b", 1)}).outcome, kSolved);
}

}  // namespace
}  // namespace nuvo
