/*
 * Checks that the JSON text of a pack becomes a Model with the expected fields, and that a
 * malformed pack gives one exact message. The SmallPack tests share a single model, loaded once
 * before the first of them, and only read it. The other tests mostly wrap a short fragment in
 * relation_pack, procedure_pack or default_pack, which supply the parts that loading insists on,
 * so that the fragment alone decides the outcome. Where success is expected the text goes through
 * load_ok; the error table calls load_pack directly to compare messages. The last test loads a
 * full pack from outside the test data directory and pins its contents, so edits to that pack can
 * require edits here.
 */
#include "pack/load_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "py/lookup.h"
#include "golden.h"

namespace nuvo {
namespace {

using Node = FormulaNode;
using namespace nuvo::testing;

// Records a failure but does not stop the test: gtest's ASSERT macros return without a value,
// which a function returning a Model can't do. The caller then goes on with an empty Model, so
// tests check sizes or use at() before relying on elements.
Model load_ok(std::string_view text) {
  auto model = load_pack(text);
  if (!model) ADD_FAILURE() << "load failed: " << model.error();
  return model ? std::move(*model) : Model{};
}

// sym and num keep expected formula trees short: 2 x is written as a Product of num(2) and
// sym("x").
Node sym(std::string name) { return Node{Node::Symbol{std::move(name)}}; }
Node num(double x) { return Node{Node::Number{x}}; }

// Lets a test write only the leading exponents in braces; the places left out get Exponent's
// default value, which is also what an empty Dimension holds.
Dimension dims(std::array<Exponent, 8> exponents) { return exponents; }

// ------------------------------------------------------------ a small pack

class SmallPack : public ::testing::Test {
 protected:
  // gtest runs this once before the suite's first test. If the pack fails to load, load_ok still
  // returns a Model, so model_ is set and the tests fail on their expectations instead of
  // dereferencing null.
  static void SetUpTestSuite() {
    model_ = new Model(load_ok(read_test_data("pack/small_pack.json")));
  }
  static void TearDownTestSuite() { delete model_; }
  static const Model& model() { return *model_; }

 private:
  // Owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite. model() is
  // valid only between the two, so it must not be called from a static initialiser.
  static inline Model* model_ = nullptr;
};

TEST_F(SmallPack, TopLevelFields) {
  EXPECT_EQ(model().model, "small");
  EXPECT_EQ(model().distribution, "small-dist");
  EXPECT_EQ(model().version, "0.1.0");
  EXPECT_EQ(json_text(model().terms), R"({"sign":[],"kind_tags":{}})");
  ASSERT_EQ(model().forms.size(), 2u);
  // Forms are kept as JSON and not converted: the number is still spelled 1.50, where a trip
  // through a double would lose the final zero.
  EXPECT_EQ(json_text(model().forms[0]),
            R"({"q":"Read each type.","outcome":"SOLVED","key":"every_input","inputs":{"x":1.50},"checks":[]})");
  // Only arrays of exactly two elements are label pairs; a non-string side is empty.
  EXPECT_EQ(model().labels.size(), 2u);
  EXPECT_EQ(model().labels.at("pair"), (std::pair<std::string, std::string>("first", "second")));
  EXPECT_EQ(model().labels.at("half"), (std::pair<std::string, std::string>("only", "")));
}

TEST_F(SmallPack, KindsReadTheirDimensions) {
  const auto& kinds = model().kinds;
  ASSERT_EQ(kinds.size(), 6u);
  EXPECT_EQ(kinds.at("number").unit, "1");
  EXPECT_EQ(kinds.at("number").dims, Dimension{});
  EXPECT_EQ(kinds.at("speed").name, "speed");
  // An Exponent is a numerator and a denominator, so {-1, 1} is the power -1 and {1, 2} below is
  // one half.
  EXPECT_EQ(kinds.at("speed").dims, dims({{{0, 1}, {1, 1}, {-1, 1}}}));
  // A number in `dim` is skipped, so the next text moves up a place.
  EXPECT_EQ(kinds.at("mixed").dims, dims({{{1, 2}, {-2, 1}}}));
  // Texts after the eighth are never read.
  EXPECT_EQ(kinds.at("long").dims[4], (Exponent{1, 1}));
  EXPECT_FALSE(kinds.at("long").difference);
  // The fifth exponent is the same as that of "long", so the difference flag can't be worked out
  // from that exponent and has to be read on its own.
  EXPECT_TRUE(kinds.at("temperature_change").difference);
  EXPECT_EQ(kinds.at("temperature_change").dims[4], (Exponent{1, 1}));
  EXPECT_EQ(kinds.at("odd").unit, "");
  EXPECT_EQ(kinds.at("odd").dims, Dimension{});
}

TEST_F(SmallPack, ProcedureInputsKeepTypesBoundsAndDefaults) {
  // The lookup gives a pointer into the model's own list, or null when no key matches, so the
  // ASSERT has to come before the first use.
  const Procedure* p = find_capability(model().procedures, "every_input");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "Every input type");
  EXPECT_EQ(p->method, "reads each type");
  EXPECT_EQ(p->primary, "total");
  EXPECT_EQ(p->topic, "testing");
  EXPECT_TRUE(p->native);
  EXPECT_EQ(p->questions, (std::vector<std::string>{"Read each type.", "Another question."}));
  EXPECT_EQ(p->templates, (std::vector<std::string>{"Read each type."}));
  EXPECT_EQ(p->structured_example, "solve('every_input', x=1)");

  // One row per input, in the pack's order, since rows and inputs are matched by index. A bound
  // has both a value and a text, and the text need not be the shortest spelling: the value 1000
  // goes with "1000.0", the integer bound 1 with "1".
  const struct {
    std::string_view symbol, type;
    bool required;
    std::optional<double> min, max;
    std::string_view min_text, max_text;
    std::optional<std::uint64_t> min_length, max_length;
  } expected[] = {
      {"x", "number", true, {}, {}, "", "", {}, {}},
      {"h", "integer", false, 1, 10, "1", "10", {}, {}},
      {"k", "integer", true, -3, {}, "-3", "", {}, {}},  // a string `max` is no bound
      {"alpha", "number", true, 0.1, 2.5, "0.1", "2.5", {}, {}},
      {"big", "number", true, 1000, {}, "1000.0", "", {}, {}},  // 1e999 is not finite
      {"series", "vector", true, {}, {}, "", "", 2, 12},
      {"lags", "vector", true, {}, {}, "", "", {}, {}},  // 2.0 and -1 are no lengths
      {"trend", "choice", true, {}, {}, "", "", {}, {}},  // "no" is not a boolean
      {"grid", "matrix", false, {}, {}, "", "", {}, {}},
      {"links", "edges", true, {}, {}, "", "", {}, {}},
      {"label", "text", true, {}, {}, "", "", {}, {}},
      {"flag", "boolean", false, {}, {}, "", "", {}, {}},
  };
  // Must be an ASSERT: the loop indexes inputs by the table's length, so a shorter list would be
  // read past its end.
  ASSERT_EQ(p->inputs.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const InputSpec& input = p->inputs[i];
    SCOPED_TRACE(e.symbol);
    EXPECT_EQ(input.symbol, e.symbol);
    EXPECT_EQ(input.kind, "number");
    EXPECT_EQ(input.type, e.type);
    EXPECT_EQ(input.required, e.required);
    EXPECT_EQ(input.min.has_value(), e.min.has_value());
    // A bound missing on one side is already reported by the line above; this guard keeps the test
    // from dereferencing an empty optional.
    if (input.min && e.min) {
      EXPECT_EQ(input.min->value, *e.min);
      EXPECT_EQ(input.min->text, e.min_text);
    }
    EXPECT_EQ(input.max.has_value(), e.max.has_value());
    if (input.max && e.max) {
      EXPECT_EQ(input.max->value, *e.max);
      EXPECT_EQ(input.max->text, e.max_text);
    }
    EXPECT_EQ(input.min_length, e.min_length);
    EXPECT_EQ(input.max_length, e.max_length);
  }
  EXPECT_EQ(p->inputs[0].meaning, "a plain number");
  // Index 7 is the "trend" row, the only input of type choice.
  EXPECT_EQ(p->inputs[7].choices, (std::vector<std::string>{"c", "ct", "n"}));
}

TEST_F(SmallPack, ProcedureOutputsConditionsAndEquations) {
  const auto& procedures = model().procedures;
  ASSERT_EQ(procedures.size(), 3u);
  const Procedure& every = procedures[0];
  ASSERT_EQ(every.outputs.size(), 3u);
  EXPECT_FALSE(every.outputs[0].expr.has_value());  // null
  EXPECT_FALSE(every.outputs[1].expr.has_value());  // missing
  EXPECT_EQ(every.outputs[2].expr, (Node{Node::Product{{num(2), sym("x")}}}));
  EXPECT_EQ(every.outputs[2].meaning, "2 x");

  const Procedure& formula = procedures[1];
  EXPECT_FALSE(formula.native);
  EXPECT_TRUE(formula.inputs.empty());
  ASSERT_EQ(formula.conditions.size(), 1u);
  EXPECT_EQ(formula.conditions[0].text, "x must be positive");
  // A condition is held as an expression and an operator, with zero as the implied right side:
  // diff x with op ">" is x > 0, which is what the text says.
  EXPECT_EQ(formula.conditions[0].diff, sym("x"));
  EXPECT_EQ(formula.conditions[0].op, ">");
  ASSERT_EQ(formula.equations.size(), 1u);
  EXPECT_EQ(formula.equations[0].lhs, sym("y"));
  // The right side x + 1 is a Sum node whose terms keep their written order, as node equality is
  // checked against that order here.
  EXPECT_EQ(formula.equations[0].rhs, (Node{Node::Sum{{sym("x"), num(1)}}}));

  // An element that is not an object is a procedure of defaults.
  const Procedure& empty = procedures[2];
  EXPECT_EQ(empty.key, "");
  EXPECT_TRUE(empty.inputs.empty() && empty.outputs.empty());
  EXPECT_FALSE(empty.native);
}

// Covers both a full relation and a bare one. Symbols are checked by position, because their order
// comes from the relation's "order" list and not from the "symbols" object.
TEST_F(SmallPack, RelationsReadQuantitiesInOrderAndTheirForms) {
  ASSERT_EQ(model().relations.size(), 2u);
  const Relation* r = find_capability(model().relations, "kinetic_energy");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "Kinetic energy");
  EXPECT_EQ(r->equation, "E = m v^2 / 2");
  EXPECT_EQ(r->lhs, "E");
  EXPECT_TRUE(r->dimensions_consistent);
  EXPECT_EQ(r->assumptions, std::vector<std::string>{"classical speeds"});
  EXPECT_EQ(r->requires_, std::vector<std::string>{"a moving body"});
  EXPECT_EQ(r->excludes, std::vector<std::string>{"relativistic speeds"});
  EXPECT_EQ(r->family, "mechanics");
  EXPECT_EQ(r->examples.size(), 1u);

  // Quantities follow `order`; members it does not list are not read.
  ASSERT_EQ(r->symbols.size(), 3u);
  const Quantity& e = r->symbols[0];
  const Quantity& m = r->symbols[1];
  const Quantity& v = r->symbols[2];
  EXPECT_EQ(e.symbol, "E");
  EXPECT_EQ(e.role, "plain");
  EXPECT_EQ(e.sign, "any");
  EXPECT_EQ(e.desc, "energy");
  EXPECT_FALSE(e.default_.has_value());
  EXPECT_EQ(m.role, "mass");
  EXPECT_EQ(m.sign, "positive");
  // Stops the test before default_ is dereferenced; quantity E shows that a default may be absent.
  ASSERT_TRUE(m.default_.has_value());
  EXPECT_EQ(m.default_->value, 2.5);
  EXPECT_EQ(m.default_->unit, "kg");
  EXPECT_EQ(m.default_->assumption, "a standard mass");
  EXPECT_EQ(v.kind, "speed");
  EXPECT_EQ(v.role, "plain");
  ASSERT_TRUE(v.default_.has_value());
  EXPECT_EQ(v.default_->value, 7.0);
  // An assumption left out is an empty optional, not an empty text, so callers can tell the two
  // apart.
  EXPECT_FALSE(v.default_->assumption.has_value());
  EXPECT_EQ(v.default_->unless, std::vector<std::string>{"at rest"});

  ASSERT_EQ(r->forms.size(), 2u);
  // forms maps a symbol to the list of its forms. at() throws when the symbol or the first form is
  // missing, which fails the test instead of adding an empty entry.
  const RelationForm& fe = r->forms.at("E").at(0);
  // m v^2 / 2 is stored as the product of 1/2, m and v^2. The half is an exact Quotient node, so a
  // Number of 0.5 would not compare equal.
  EXPECT_EQ(fe.form, (Node{Node::Product{{Node{Node::Quotient{1, 2}}, sym("m"),
                                          Node{Node::Power(sym("v"), num(2))}}}}));
  EXPECT_EQ(fe.alt, sym("E"));
  // The second variant is pi held as a plain Number, so the comparison needs the nearest double
  // exactly.
  EXPECT_EQ(fe.variants, (std::vector<Node>{num(1), num(3.141592653589793)}));
  EXPECT_EQ(fe.terms, std::vector<Node>{sym("m")});
  EXPECT_TRUE(fe.bounded_terms.empty());
  const RelationForm& fv = r->forms.at("v").at(0);
  // alt and variants are optional and simply stay empty, whereas terms and bounded_terms must be
  // lists or the load fails with "expected a list".
  EXPECT_FALSE(fv.alt.has_value());
  EXPECT_TRUE(fv.variants.empty());
  EXPECT_EQ(fv.bounded_terms, (std::vector<Node>{Node{Node::Complex{0, 1}}}));
  EXPECT_EQ(r->residual_terms.size(), 2u);

  const Relation& bare = model().relations[1];
  EXPECT_FALSE(bare.dimensions_consistent);
  ASSERT_EQ(bare.symbols.size(), 1u);
  EXPECT_EQ(bare.symbols[0].default_->value, 0.0);  // 1e999 is not finite
  EXPECT_EQ(bare.symbols[0].default_->unit, "");
}

// ------------------------------------------------------------ small texts

std::string relation_pack(std::string_view relation) {
  // Kinds are checked before relations, so the empty "kinds" object is needed to get as far as the
  // relation under test.
  return R"({"kinds": {}, "relations": [)" + std::string(relation) + "]}";
}

// The empty "relations" list is required: without it loading stops at "no relations" before it
// looks at a procedure.
std::string procedure_pack(std::string_view procedure) {
  return R"({"kinds": {}, "relations": [], "procedures": [)" + std::string(procedure) + "]}";
}

// A relation with one quantity x whose default has the given `value` member.
std::string default_pack(std::string_view value_member) {
  // The three closing braces end the default, x and the symbols object. The empty forms and
  // residual lists must be present, or a good default would still end in an error. The key r1 is
  // the prefix seen in "r1: bad default".
  return relation_pack(R"({"key": "r1", "order": ["x"], "symbols": {"x": {"default": {)" +
                       std::string(value_member) +
                       R"(}}}, "forms": {}, "residual_terms": [], "residual_bounded": []})");
}

TEST(LoadPack, MinimalPackLoadsEmpty) {
  const Model model = load_ok(R"({"kinds": {}, "relations": []})");
  EXPECT_TRUE(model.kinds.empty() && model.relations.empty() && model.procedures.empty());
  EXPECT_TRUE(model.labels.empty() && model.forms.empty());
  // A missing "terms" reads as JSON null, unlike the text fields, which read as empty.
  EXPECT_TRUE(model.terms.is_null());
  EXPECT_EQ(model.model, "");
  EXPECT_EQ(model.version, "");
  // Wrong types outside the required keys read as their defaults.
  const Model loose = load_ok(
      R"({"kinds": {}, "relations": [], "procedures": {}, "labels": [], "forms": {}, "model": 1, "terms": [1]})");
  EXPECT_TRUE(loose.procedures.empty() && loose.labels.empty() && loose.forms.empty());
  EXPECT_EQ(loose.model, "");
  // "terms" has no required type: the array is kept as it stands, although the small pack holds an
  // object there.
  EXPECT_EQ(json_text(loose.terms), "[1]");
}

// A default value may be a JSON number or a text, and the two treat overflow differently: the text
// "1e400" becomes infinity, while the number 1e999 becomes 0. Blanks around a text are dropped, so
// " 7 " reads as 7.
TEST(LoadPack, DefaultValuesReadAsFloats) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view member;
    double value;
  } cases[] = {
      {R"("value": "2.5")", 2.5},       {R"("value": " 7 ")", 7.0},
      {R"("value": "+.5")", 0.5},       {R"("value": "5.")", 5.0},
      {R"("value": "-1E3")", -1000.0},  {R"("value": "1e400")", inf},
      {R"("value": "-Infinity")", -inf}, {R"("value": "inf")", inf},
      {R"("value": 3)", 3.0},           {R"("value": -0.25)", -0.25},
      {R"("value": 1e999)", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const Model model = load_ok(default_pack(c.member));
    ASSERT_EQ(model.relations.size(), 1u);
    EXPECT_EQ(model.relations[0].symbols.at(0).default_->value, c.value);
  }
  // NaN compares unequal even to itself, so it can't be a row of the table above.
  const Model nan = load_ok(default_pack(R"("value": "NaN")"));
  EXPECT_TRUE(std::isnan(nan.relations[0].symbols.at(0).default_->value));
}

TEST(LoadPack, EveryLoadErrorHasItsMessage) {
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      // JSON
      {"", "Expecting value at line 1 column 1"},
      {"{", "Expecting property name enclosed in double quotes at line 1 column 2"},
      {"{\"kinds\": {},\n \"relations\": [],}", "Illegal trailing comma before end of object at line 2 column 17"},
      // kinds
      {"{}", "no kinds"},
      {"[]", "no kinds"},
      {R"({"kinds": [], "relations": []})", "no kinds"},
      {R"({"kinds": {"k": {"dim": ["1", "x"]}}, "relations": []})", "bad dimension of k"},
      {R"({"kinds": {"k": {"dim": ["1e3"]}}})", "bad dimension of k"},  // before "no relations"
      {R"({"kinds": {"k": {"dim": ["9223372036854775808"]}}, "relations": []})", "bad dimension of k"},
      // relations
      {R"({"kinds": {}})", "no relations"},
      {R"({"kinds": {}, "relations": {}})", "no relations"},
      {relation_pack("{}"), "no symbols"},
      {relation_pack("5"), "no symbols"},
      {relation_pack(R"({"symbols": [], "forms": {}})"), "no symbols"},
      {relation_pack(R"({"symbols": {"a": {}}, "order": ["a", "b"], "forms": {}})"), "no entry found for key"},
      {default_pack(R"("value": "abc")"), "invalid float literal"},
      {default_pack(R"("value": "1_0")"), "invalid float literal"},
      {default_pack(R"("value": "0x10")"), "invalid float literal"},
      {default_pack(R"("value": "1e")"), "invalid float literal"},
      {default_pack(R"("value": ".")"), "invalid float literal"},
      {default_pack(R"("value": "")"), "cannot parse float from empty string"},
      {default_pack(R"("value": " \t ")"), "cannot parse float from empty string"},
      {default_pack(R"("unit": "kg")"), "r1: bad default"},
      {default_pack(R"("value": true)"), "r1: bad default"},
      {default_pack(R"("value": null)"), "r1: bad default"},
      {relation_pack(R"({"symbols": {}})"), "no forms"},
      {relation_pack(R"({"symbols": {}, "forms": []})"), "no forms"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": {}}})"), "bad forms"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{}]}})"), "an expression node must be an object"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [7]}})"), "an expression node must be an object"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"form": {"k": "tau"}}]}})"), "unknown constant tau"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"form": {"s": "x"}}]}})"), "expected a list"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"form": {"s": "x"}, "terms": [], "bounded_terms": {}}]}})"),
       "expected a list"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"form": {"s": "x"}, "terms": [{"s": 1}], "bounded_terms": []}]}})"),
       "bad symbol"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"alt": {"c": 1}, "form": {"s": "x"}, "terms": [], "bounded_terms": []}]}})"),
       "bad complex"},
      {relation_pack(R"({"symbols": {}, "forms": {"a": [{"variants": [{}], "form": {"s": "x"}, "terms": [], "bounded_terms": []}]}})"),
       "unknown expression node"},
      {relation_pack(R"({"symbols": {}, "forms": {}})"), "expected a list"},
      {relation_pack(R"({"symbols": {}, "forms": {}, "residual_terms": []})"), "expected a list"},
      {relation_pack(R"({"symbols": {}, "forms": {}, "residual_terms": [{"^": []}], "residual_bounded": []})"),
       "bad power"},
      // procedures
      {procedure_pack(R"({"outputs": [{"expr": "x"}]})"), "an expression node must be an object"},
      {procedure_pack(R"({"outputs": [{"expr": {"s": 1}}]})"), "bad symbol"},
      {procedure_pack(R"({"conditions": [{"text": "x > 0", "op": ">"}]})"), "an expression node must be an object"},
      {procedure_pack(R"({"conditions": [{"diff": {"f": "sqrt", "a": []}}]})"), "unsupported function sqrt"},
      {procedure_pack(R"({"equations": [{"lhs": {"s": "y"}}]})"), "an expression node must be an object"},
      {procedure_pack(R"({"equations": [{"lhs": {"q": [1]}, "rhs": {"s": "y"}}]})"), "bad quotient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto model = load_pack(c.text);
    // An ASSERT, since error() may only be read after a failed load. It also ends the whole test,
    // so the rows after one that loads are not tried.
    ASSERT_FALSE(model.has_value());
    EXPECT_EQ(model.error(), c.message);
  }
}

TEST(LoadPack, FieldReadersTakeOnlyTheirJsonType) {
  const Json object = *parse_json(R"({"t": "x", "n": 1, "l": ["a", 2, null, "b"], "s": "ab", "e": []})");
  EXPECT_EQ(read_text_field(object, "t"), "x");
  // The number 1 is not turned into the text "1"; a wrong type reads the same as a missing member.
  EXPECT_EQ(read_text_field(object, "n"), "");
  EXPECT_EQ(read_text_field(object, "missing"), "");
  EXPECT_EQ(read_text_field(Json::array(), "t"), "");
  // Elements that are not texts are dropped and the rest keep their order, so positions in the
  // result can differ from those in the JSON.
  EXPECT_EQ(read_text_list_field(object, "l"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read_text_list_field(object, "s"), std::vector<std::string>{});
  EXPECT_EQ(read_node_list_field(object, "e"), std::vector<FormulaNode>{});
  // The node list reader is stricter than the text list reader: a member that is not a list is an
  // error here, where read_text_list_field returns an empty list.
  EXPECT_EQ(read_node_list_field(object, "s").error(), "expected a list");
}

// ------------------------------------------------------------ the real pack

TEST(LoadPack, TimeSeriesPackLoads) {
  // The path climbs three directories from the test data to a sibling project, so the test needs
  // that directory laid out beside this one.
  const std::string path = std::string(TEST_DATA_DIR) + "/../../../time-series/data/time_series_pack.json";
  const Model model = load_ok(read_file(path));
  EXPECT_EQ(model.model, "time_series");
  EXPECT_EQ(model.distribution, "time-series-qorven");
  EXPECT_EQ(model.version, "1.0.3");
  EXPECT_TRUE(model.relations.empty());
  EXPECT_TRUE(model.labels.empty());
  ASSERT_EQ(model.kinds.size(), 1u);
  EXPECT_EQ(model.kinds.at("number").unit, "1");
  EXPECT_EQ(model.kinds.at("number").dims, Dimension{});

  ASSERT_EQ(model.procedures.size(), 77u);
  // Key order is a property of this pack and not something loading brings about: the small pack
  // keeps its procedure with an empty key last.
  EXPECT_TRUE(std::ranges::is_sorted(model.procedures, {}, &Procedure::key));
  EXPECT_TRUE(std::ranges::all_of(model.procedures, &Procedure::native));
  // The total over all procedures catches an input that is lost or added anywhere, without naming
  // each procedure.
  std::size_t inputs = 0;
  for (const Procedure& p : model.procedures) inputs += p.inputs.size();
  EXPECT_EQ(inputs, 220u);

  const Procedure* ar1 = find_capability(model.procedures, "ar1_forecast");
  ASSERT_NE(ar1, nullptr);
  EXPECT_EQ(ar1->primary, "forecast");
  ASSERT_EQ(ar1->inputs.size(), 5u);
  // Index 3 relies on inputs keeping the pack's order; h is checked because it is optional and has
  // a lower bound.
  EXPECT_EQ(ar1->inputs[3].symbol, "h");
  EXPECT_FALSE(ar1->inputs[3].required);
  ASSERT_TRUE(ar1->inputs[3].min.has_value());
  EXPECT_EQ(ar1->inputs[3].min->text, "1");
  EXPECT_FALSE(ar1->outputs[0].expr.has_value());
}

}  // namespace
}  // namespace nuvo
