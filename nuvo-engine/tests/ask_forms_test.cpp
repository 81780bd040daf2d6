// Documented forms: trimming, learning value positions from the pack's
// variant questions, and reading a question through a form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ask/answer_json.h"
#include "ask/forms.h"
#include "ask/tokens.h"
#include "json.h"
#include "panic.h"

namespace {

using nuvo::DocumentedForm;
using nuvo::FormPosition;
using nuvo::Json;

// The text must be valid JSON, because the parse result is dereferenced without a check.
Json json(const std::string& text) { return *nuvo::parse_json(text); }

std::vector<std::string> core_words(const std::string& text) {
  const auto tokens = nuvo::tokenize_question(text);
  // The bounds are half-open token indices, so equal bounds give an empty list.
  const auto [start, end] = nuvo::trim_question(tokens);
  std::vector<std::string> out;
  for (std::size_t i = start; i < end; ++i) out.push_back(tokens[i].text);
  return out;
}

// Copies the trimmed range out, since the token vector it comes from is local to this function.
std::vector<nuvo::QuestionToken> core(const std::string& text) {
  auto tokens = nuvo::tokenize_question(text);
  const auto [start, end] = nuvo::trim_question(tokens);
  return {tokens.begin() + static_cast<std::ptrdiff_t>(start), tokens.begin() + static_cast<std::ptrdiff_t>(end)};
}

TEST(TrimQuestion, CourtesyPhrasesAndFinalPunctuation) {
  using Words = std::vector<std::string>;
  // Leading phrases are removed one after another until none is left: "Please", "can you",
  // "compute" and "the" all go.
  EXPECT_EQ(core_words("Please can you compute the mean?"), Words{"mean"});
  // An article that is the only word stays, so trimming does not empty a question made of words.
  EXPECT_EQ(core_words("the"), Words{"the"});
  EXPECT_EQ(core_words("What is the lag?!."), Words{"lag"});
  EXPECT_EQ(core_words("Tell me the the value"), Words{"value"});
  // "tell" is dropped only as part of a phrase such as "tell me"; here nothing matches and all
  // three words stay.
  EXPECT_EQ(core_words("tell you x"), (Words{"tell", "you", "x"}));
  EXPECT_EQ(core_words("?"), Words{});
}

// The kinds of binding of a form, "name@position" or "name=fixed JSON".
std::vector<std::string> bindings(const DocumentedForm& form) {
  std::vector<std::string> out;
  for (const auto& binding : form.bindings) {
    // An input whose position was learned holds a FormPosition; one that could not be placed keeps
    // its JSON value from the pack.
    if (const auto* p = std::get_if<FormPosition>(&binding.source)) {
      out.push_back(binding.name + "@" + std::to_string(p->position));
    } else {
      out.push_back(binding.name + "=" + nuvo::json_text(std::get<Json>(binding.source)));
    }
  }
  return out;
}

const nuvo::Model kModel;  // no formula capabilities

DocumentedForm form_of(const std::string& text) {
  const std::optional<DocumentedForm> form = nuvo::index_forms(kModel, json(text));
  // A fatal ASSERT cannot be used in a function that returns a value, so a missing form is
  // recorded as a failure and an empty form is returned.
  EXPECT_TRUE(form.has_value()) << text;
  return form.value_or(DocumentedForm{});
}

// Each check changes exactly one input, in both its question and its values: h to 4, mu to 51, phi
// to 0.5, x to 60. That gives every position its own confirmation. The spelling of the numbers
// matters too: 58 is an integer while 3.0, 50.0 and 0.7 are not.
constexpr const char* kArForm = R"({"q": "Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.",
  "outcome": "SOLVED", "key": "ar1_forecast", "inputs": {"h": 3.0, "mu": 50.0, "phi": 0.7, "x": 58},
  "checks": [
    {"q": "Forecast 4 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.", "inputs": {"h": 4.0, "mu": 50.0, "phi": 0.7, "x": 58}},
    {"q": "Forecast 3 steps ahead for an AR(1) process with mean 51, phi = 0.7 and last value 58.", "inputs": {"h": 3.0, "mu": 51.0, "phi": 0.7, "x": 58}},
    {"q": "Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.5 and last value 58.", "inputs": {"h": 3.0, "mu": 50.0, "phi": 0.5, "x": 58}},
    {"q": "Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 60.", "inputs": {"h": 3.0, "mu": 50.0, "phi": 0.7, "x": 60}}]})";

TEST(IndexForms, LearnsConfirmedPositions) {
  const DocumentedForm form = form_of(kArForm);
  EXPECT_EQ(form.key, "ar1_forecast");
  EXPECT_EQ(form.outcome, "SOLVED");
  // Punctuation counts as tokens: "AR(1)" takes positions 6 to 9 and the comma after 50 takes 14,
  // which puts 50 at 13, 0.7 at 17 and 58 at 21.
  EXPECT_EQ(bindings(form), (std::vector<std::string>{"h@1", "mu@13", "phi@17", "x@21"}));
  // The flag records whether the pack writes the input as an integer. It is false for 3.0,
  // although the question says "3", and true for 58.
  EXPECT_EQ(std::get<FormPosition>(form.bindings[0].source).way, nuvo::FormValue(nuvo::PlainNumber{false}));
  EXPECT_EQ(std::get<FormPosition>(form.bindings[3].source).way, nuvo::FormValue(nuvo::PlainNumber{true}));
  EXPECT_EQ(form.value_marks, std::vector<std::uint8_t>(form.tokens.size(), 0));
  EXPECT_EQ(form.tokens.size(), 22u);  // the final "." is trimmed
}

// These forms show when an input falls back to its fixed value. Without a "checks" member, one
// unambiguous matching token is enough, as for h at 7 below; once the member is present, a
// position also needs a check that confirms it.
TEST(IndexForms, PositionsThatAreNotLearned) {
  // The mean and the last value are both 50: the mean gets no position.
  EXPECT_EQ(bindings(form_of(R"({"q": "mean 50 and last value 50 and 7", "outcome": "SOLVED", "key": "k",
      "inputs": {"mu": 50.0, "h": 7}})")),
            (std::vector<std::string>{"mu=50.0", "h@7"}));
  // Two inputs with the same value at one token: neither is placed.
  EXPECT_EQ(bindings(form_of(R"({"q": "both 2", "outcome": "SOLVED", "key": "k", "inputs": {"a": 2, "b": 2}})")),
            (std::vector<std::string>{"a=2", "b=2"}));
  // The exponent after "^" is never a value.
  EXPECT_EQ(bindings(form_of(R"({"q": "x^2 = 4", "outcome": "SOLVED", "key": "k", "inputs": {"p": 2, "v": 4}})")),
            (std::vector<std::string>{"p=2", "v@4"}));
  // An empty list of checks confirms nothing.
  EXPECT_EQ(bindings(form_of(R"({"q": "lag 3", "outcome": "SOLVED", "key": "k", "inputs": {"h": 3}, "checks": []})")),
            (std::vector<std::string>{"h=3"}));
}

TEST(IndexForms, ChecksConfirmAndRefute) {
  // The first check confirms h, the second (which changes mu, not h) refutes it.
  const DocumentedForm form = form_of(R"({"q": "lag 3 mean 9", "outcome": "SOLVED", "key": "k",
      "inputs": {"h": 3, "mu": 9},
      "checks": [{"q": "lag 4 mean 9", "inputs": {"h": 4, "mu": 9}},
                 {"q": "lag 5 mean 9", "inputs": {"h": 3, "mu": 5}},
                 {"q": "lag 3 mean 8 x", "inputs": {"h": 3, "mu": 8}},
                 {"q": "lag 4 mean 8", "inputs": {"h": 4, "mu": 8}}]})");
  // In the second check token 1 reads 5 while h stays 3, and token 3 still reads 9 while mu
  // becomes 5, so both positions are contradicted. The fourth check agrees with both but does not
  // bring them back: one contradiction is enough to fix a value.
  EXPECT_EQ(bindings(form), (std::vector<std::string>{"h=3", "mu=9"}));
}

TEST(IndexForms, WaysOfWritingValues) {
  const DocumentedForm form = form_of(R"({"q": "growth 5% over 3 km with series [1, 2, 3] and (4, 5) and 7 h and [8, 9]",
      "outcome": "SOLVED", "key": "k",
      "inputs": {"g": 0.05, "d": 3000, "x": "[1, 2, 3]", "y": "4, 5", "t": "7 h", "e": 9}})");
  // Fatal, because the lines below index the bindings directly.
  ASSERT_EQ(form.bindings.size(), 6u);
  // Bindings keep the order of the inputs object, so index 0 is g and index 5 is e.
  auto way = [&form](std::size_t i) { return std::get<FormPosition>(form.bindings[i].source).way; };
  // The question's 5 matches the input 0.05 after division by 100.
  EXPECT_EQ(way(0), nuvo::FormValue(nuvo::Percent{}));
  // The input holds the SI value: 3 km is 3000.
  EXPECT_EQ(way(1), nuvo::FormValue(nuvo::NumberUnit{"km"}));
  // The flag tells whether the input's text carries brackets: x is "[1, 2, 3]", y is the bare "4,
  // 5".
  EXPECT_EQ(way(2), nuvo::FormValue(nuvo::ListText{true}));
  EXPECT_EQ(way(3), nuvo::FormValue(nuvo::ListText{false}));
  EXPECT_EQ(way(4), nuvo::FormValue(nuvo::NumberText{"h", false}));
  // The index counts from zero, so 1 selects the 9 in [8, 9]. The flag again marks an integer.
  EXPECT_EQ(way(5), nuvo::FormValue((nuvo::ListElement{1, true})));
  // The unit tokens after 3 and after 7 are marked.
  EXPECT_EQ(form.value_marks[5], 1);
  EXPECT_EQ(form.value_marks[13], 1);
}

TEST(IndexForms, FormsLeftOutOrKeptBare) {
  // A SOLVED form needs a question, a key and inputs. These three lack the question, the key and
  // the inputs in turn, and no form is made.
  EXPECT_FALSE(nuvo::index_forms(kModel, json(R"({"outcome": "SOLVED"})")));
  EXPECT_FALSE(nuvo::index_forms(kModel, json(R"({"q": "x", "outcome": "SOLVED", "inputs": {}})")));
  EXPECT_FALSE(nuvo::index_forms(kModel, json(R"({"q": "x", "outcome": "SOLVED", "key": "k"})")));
  // An outcome of INVALID_INPUT keeps the form for its wording alone: key, inputs and target are
  // dropped, so 1.3 is ordinary text to be matched.
  const DocumentedForm bare = form_of(R"({"q": "Find it, phi = 1.3.", "outcome": "INVALID_INPUT", "key": "k",
      "inputs": {"phi": 1.3}, "target": "t"})");
  EXPECT_EQ(bare.key, "");
  EXPECT_TRUE(bare.bindings.empty());
  EXPECT_FALSE(bare.target);
  // "Find" and the final "." are trimmed, leaving "it", the comma, "phi", "=" and "1.3".
  EXPECT_EQ(bare.tokens.size(), 5u);
}

// The values read through a form, as JSON, or "none".
std::string read(const DocumentedForm& form, const std::string& question) {
  // The form's own tokens were trimmed when it was indexed, so the question must be trimmed the
  // same way for positions to line up. This is why a leading "please" does no harm.
  const auto values = nuvo::read_form(form, core(question));
  // "none" means the wording did not match; a form that matches but binds nothing gives "{}"
  // instead.
  if (!values) return "none";
  Json object = Json::object();
  for (const auto& [name, value] : *values) object.add(name, nuvo::input_to_json(value));
  return nuvo::json_text(object);
}

TEST(ReadForm, ReadsTheStatedValues) {
  const DocumentedForm form = form_of(kArForm);
  // Because x was learned as an integer, 1e3 reads as 1000 but 2.5 and 1e16 are refused, while h
  // turns a written 5 into 5.0. Outside the values the wording must agree to the last token, so a
  // trailing "now" fails. Case is ignored except in symbol-like words: "FOR AN" passes, "ar" and
  // "AHEAD" do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.",
       R"({"h":3.0,"mu":50.0,"phi":0.7,"x":58})"},
      {"please forecast 5 steps ahead for an AR(1) process with mean -2, phi = 0.5 and last value 1e3?",
       R"({"h":5.0,"mu":-2.0,"phi":0.5,"x":1000})"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 2.5", "none"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 1e16", "none"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = high and last value 58", "none"},
      {"Forecast 3 steps ahead for an ar(1) process with mean 50, phi = 0.7 and last value 58", "none"},
      {"Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58 now", "none"},
      {"forecast 3 steps AHEAD for an AR(1) process with mean 50, phi = 0.7 and last value 58", "none"},
      {"forecast 3 steps ahead FOR AN AR(1) process with mean 50, phi = 0.7 and last value 58",
       R"({"h":3.0,"mu":50.0,"phi":0.7,"x":58})"},
  };
  for (const auto& [question, expected] : cases) EXPECT_EQ(read(form, question), expected) << question;
}

TEST(ReadForm, WaysOfReading) {
  const DocumentedForm form = form_of(R"({"q": "growth 5% over 3 km with series [1, 2, 3] and (4, 5) and 7 h and [8, 9]",
      "outcome": "SOLVED", "key": "k",
      "inputs": {"g": 0.05, "d": 3000, "x": "[1, 2, 3]", "y": "4, 5", "t": "7 h", "e": 9}})");
  // The form decides how a value is written out, not the question: (1, 2) becomes "[1, 2]" for x
  // and [4,5] becomes "4,5" for y. A list may also change its length, here from three elements to
  // two.
  EXPECT_EQ(read(form, "growth 4% over 2 km with series (1, 2) and [4,5] and 3 h and [8, 10]"),
            R"({"g":0.04,"d":2000.0,"x":"[1, 2]","y":"4,5","t":"3 h","e":10})");
  // The other element of the list must stay; the element read must be whole.
  EXPECT_EQ(read(form, "growth 4% over 2 km with series (1, 2) and [4,5] and 3 h and [7, 10]"), "none");
  EXPECT_EQ(read(form, "growth 4% over 2 km with series (1, 2) and [4,5] and 3 h and [8, 1.5]"), "none");
  // A nested list where the form has a flat one does not read.
  EXPECT_EQ(read(form, "growth 4% over 2 km with series [[1, 2]] and [4,5] and 3 h and [8, 10]"), "none");
  const DocumentedForm whole = form_of(R"({"q": "data [[1, 2], [3, 4]] here", "outcome": "SOLVED", "key": "k",
      "inputs": {"m": [[1, 2], [3, 4]]}})");
  // An input given as a JSON array is read back as an array, not as text, and must keep its
  // nesting.
  EXPECT_EQ(read(whole, "data [[5,6],[7,8]] here"), R"({"m":[[5,6],[7,8]]})");
  EXPECT_EQ(read(whole, "data [5, 6] here"), "none");
}

TEST(ReadForm, UnboundTokens) {
  const DocumentedForm form = form_of(R"({"q": "Use AR model on [1, 2] now", "outcome": "NEEDS_INPUT"})");
  // White space inside a list is ignored and "Model" matches "model", but with no inputs every
  // token, including the list's numbers, must agree.
  EXPECT_EQ(read(form, "use AR Model on [1,2] now"), "{}");
  EXPECT_EQ(read(form, "use AR MODEL on [1, 2] now"), "none");
  EXPECT_EQ(read(form, "use ar model on [1, 2] now"), "none");
  EXPECT_EQ(read(form, "use AR model on [1, 3] now"), "none");
}

TEST(ReadForm, BrokenIndexPanics) {
  DocumentedForm form = form_of(R"({"q": "lag 3", "outcome": "SOLVED", "key": "k", "inputs": {"h": 3}})");
  // Position 5 lies outside the two tokens of "lag 3". The question itself would match, so only
  // the damaged binding can cause the panic; it is not reported as an ordinary mismatch.
  form.bindings[0].source = FormPosition{nuvo::PlainNumber{}, 5};
  EXPECT_THROW(nuvo::read_form(form, core("lag 3")), nuvo::Panic);
}

TEST(ValuesMatch, Table) {
  struct Case {
    const char* a;
    const char* b;
    // When set, both sides are compared by their "si" member, so two equal plain numbers do not
    // match.
    bool si;
    bool match;
  };
  // Numbers match within a small relative tolerance: a difference of 1e-7 passes, 1e-5 does not.
  // Lists match across text and arrays whatever their brackets, but need equal length. In text
  // such as "7 h" the number is compared by value and the unit must be the same. A number never
  // matches text that spells it.
  const std::vector<Case> cases = {
      {"1", "1.0000001", false, true},   {"1", "1.00001", false, false}, {"1e999", "3", false, true},
      {"\"[1, 2]\"", "\"1, 2\"", false, true}, {"\"[1, 2]\"", "[1, 2.0]", false, true},
      {"[1, 2]", "\"(1, 2)\"", false, true}, {"\"7 h\"", "\"7.0 h\"", false, true},
      {"\"7 h\"", "\"7 s\"", false, false}, {"\"ab\"", "\"ab\"", false, true},
      {"true", "true", false, true},     {"1", "\"1\"", false, false},   {"[1]", "[1, 2]", false, false},
      {"{\"si\": 2}", "{\"si\": 2.0000001}", true, true}, {"{\"si\": 2}", "{\"si\": 3}", true, false},
      {"2", "2", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(nuvo::values_match(json(c.a), json(c.b), c.si), c.match) << c.a << " " << c.b;
}

TEST(SymbolLike, Words) {
  // Only the first token is examined, so each text must produce at least one.
  auto like = [](const char* text) { return nuvo::is_symbol_like(nuvo::tokenize_question(text)[0]); };
  EXPECT_TRUE(like("AR"));
  EXPECT_TRUE(like("sMAPE"));
  EXPECT_TRUE(like("mu"));
  // As short as "mu", so length alone does not make a word symbol-like.
  EXPECT_FALSE(like("of"));
  // A single leading capital is ordinary sentence case, unlike the capitals inside "sMAPE".
  EXPECT_FALSE(like("Forecast"));
  EXPECT_FALSE(like("3"));
  // The no-break space U+00A0 is removed along with the ASCII blank and the tab.
  EXPECT_EQ(nuvo::strip_white_space("[1,\u00a0 2]\t"), "[1,2]");
}

}  // namespace
