/*
 * Tests the JSON readers behind the model data, first on small hand-written texts and then on the
 * documents built into the program. The hand-written part fixes which fields may be left out, how
 * repeated keys are treated, the exact fault messages, and whether a bad text gives an error,
 * empty data or a panic. The embedded part walks the index and the catalogue and compares them
 * with the model pack, read from MODEL_PACK_PATH on first use. The helpers in between look up
 * entries in the pack, compare typed values by number, and find faults in the explanation
 * templates.
 */
#include "data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "math/tree_check.h"
#include "panic.h"

namespace qorven {
namespace {

using nuvo::Json;

// ------------------------------------------------------------ reading rules

// A display index holding every kind of field, with the defaults, skips and
// replacements the reader must apply.
constexpr std::string_view kSmallIndex = R"({
  "id": "time_series", "dist": "time-series-qorven", "display": "Time Series",
  "field": "skipped", "summary": "skipped", "topics": [["not", "read"]], "version": "1.0.3",
  "caps": {
    "ar1_forecast": {"name": "first copy"},
    "ar1_forecast": {
      "name": "AR(1) forecast towards the mean", "kind": "procedure", "purpose": "Forecasts.",
      "eq": [["x̂", 0], ["n+h", 2], ["h", 1], ["y", 255]],
      "math": ["i", "x"], "conditions": ["|phi| < 1", "known parameters"],
      "cond_math": [["i", "ϕ"], null], "outputs": [{"symbol": "forecast", "meaning": "m", "unit": ""},
                                                   ["lower"]],
      "question": "Forecast 3 steps ahead.", "target": null, "extra": [1, 2],
      "example": {"x": ["58", ""], "phi": ["0.7", ""], "x": ["59", "kg"]}
    },
    "bare": {"name": "Bare", "math": null},
    "as_array": ["Array form", "formula", "", [], null, [], [], [], "", "speed"]
  },
  "explain": {"ar1_forecast": {"standard": "S {out:forecast}.", "short": null},
              "as_array": ["standard text"]}
})";

// Follows kSmallIndex through the reader. Entries of a keyed map, such as caps or example, may
// repeat and the last one wins, whereas a repeated field of a record is refused, as the tests of
// bad documents show.
TEST(DisplayIndexReader, ReadsFieldsDefaultsAndReplacements) {
  const auto read = read_model_data(kSmallIndex);
  ASSERT_TRUE(read.has_value()) << read.error();
  const ModelData& data = *read;
  EXPECT_EQ(data.id, "time_series");
  EXPECT_EQ(data.dist, "time-series-qorven");
  EXPECT_EQ(data.display, "Time Series");
  EXPECT_EQ(data.version, "1.0.3");
  // The text has four entries under caps, but two share the key ar1_forecast, so three remain.
  ASSERT_EQ(data.caps.size(), 3u);

  const CapData* cap = data.find_cap("ar1_forecast");  // the later entry replaced the first
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->name, "AR(1) forecast towards the mean");
  EXPECT_EQ(cap->kind, "procedure");
  ASSERT_EQ(cap->eq.size(), 4u);
  EXPECT_EQ(cap->eq[0].text, "x̂");
  EXPECT_EQ(cap->eq[1].style, 2);
  // 255 is the largest style accepted; 256 is refused.
  EXPECT_EQ(cap->eq[3].style, 255);
  ASSERT_TRUE(cap->math.has_value());
  EXPECT_EQ(nuvo::json_text(*cap->math), R"(["i","x"])");
  EXPECT_EQ(cap->conditions.size(), 2u);
  // A null tree keeps its place in the list, so cond_math[i] still belongs to conditions[i].
  ASSERT_EQ(cap->cond_math.size(), 2u);
  EXPECT_TRUE(cap->cond_math[0].has_value());
  EXPECT_FALSE(cap->cond_math[1].has_value());
  ASSERT_EQ(cap->outputs.size(), 2u);
  EXPECT_EQ(cap->outputs[0].meaning, "m");
  // This output was written as the array ["lower"]. Values in an array fill the fields in order,
  // and those left off at the end take their defaults, so the meaning is empty.
  EXPECT_EQ(cap->outputs[1].symbol, "lower");
  EXPECT_EQ(cap->outputs[1].meaning, "");
  EXPECT_FALSE(cap->target.has_value());
  // x occurs twice in the example and phi once, which leaves two entries; the later x, 59 kg,
  // replaces 58 with no unit.
  ASSERT_EQ(cap->example.size(), 2u);
  ASSERT_NE(cap->find_example("x"), nullptr);
  EXPECT_EQ(cap->find_example("x")->value, "59");
  EXPECT_EQ(cap->find_example("x")->unit, "kg");
  EXPECT_EQ(cap->find_example("mu"), nullptr);

  const CapData* bare = data.find_cap("bare");
  ASSERT_NE(bare, nullptr);
  // An explicit null for math reads the same as leaving it out.
  EXPECT_FALSE(bare->math.has_value());
  EXPECT_TRUE(bare->kind.empty() && bare->eq.empty() && bare->example.empty() && bare->outputs.empty());

  // The array form gives ten of the record's eleven fields by position. The tenth, "speed", is the
  // target, and the eleventh, the example, is left off and so stays empty.
  const CapData* array_form = data.find_cap("as_array");
  ASSERT_NE(array_form, nullptr);
  EXPECT_EQ(array_form->kind, "formula");
  EXPECT_EQ(array_form->target, "speed");
  EXPECT_TRUE(array_form->example.empty());

  EXPECT_EQ(data.find_cap("missing"), nullptr);
  const Explain* explain = data.find_explain("ar1_forecast");
  ASSERT_NE(explain, nullptr);
  EXPECT_EQ(explain->standard, "S {out:forecast}.");
  // A null short text reads as no text at all, which differs from an empty one.
  EXPECT_FALSE(explain->short_text.has_value());
  ASSERT_NE(data.find_explain("as_array"), nullptr);
  EXPECT_EQ(data.find_explain("as_array")->standard, "standard text");
  // A capability without an explanation is valid; the lookup then gives a null pointer.
  EXPECT_EQ(data.find_explain("bare"), nullptr);
}

// Only id, display and caps are required at the top level. The other keys the reader takes fall
// back to empty values.
TEST(DisplayIndexReader, OptionalTopLevelKeysDefault) {
  const auto read = read_model_data(R"({"id": "m", "display": "M", "caps": {}})");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->dist, "");
  EXPECT_EQ(read->version, "");
  EXPECT_TRUE(read->explain.empty());
}

// `levels` arrays nested inside a skipped key of an otherwise valid index.
std::string index_nesting(std::size_t levels) {
  // The brackets balance and the required keys are present, so depth is the only thing that can
  // make this text fail. The reader counts depth even inside a value it skips.
  return R"({"id": "m", "display": "M", "caps": {}, "deep": )" + std::string(levels, '[') +
         std::string(levels, ']') + "}";
}

// The text is an owned string because many cases are built by joining pieces, while the fault can
// be a view since it refers to a literal.
struct BadIndex {
  std::string text;
  std::string_view fault;
};

// Each text goes through both entry points. read_model_data returns the fault with the path to the
// value at issue, and load_index turns the same fault into an empty ModelData without raising
// anything.
TEST(DisplayIndexReader, RefusesBadDocumentsAndLoadsThemEmpty) {
  // Leaves two objects open, the outer one and caps, so a case adds the value of "c" followed by
  // two closing braces.
  const std::string cap_head = R"({"id": "m", "display": "M", "caps": {"c": )";
  // The cases pin down exact messages. A repeated top-level "field" is refused although its value
  // is not read. A style must be written as a whole number, so 1.0 and 1e0 fail even though they
  // equal 1. An example needs both of its texts, unlike an output, which may leave trailing fields
  // off. The column in "Extra data" counts from 1 and points at the first character after the
  // blanks: the object ends at column 39, and the x stands at 41.
  const BadIndex cases[] = {
      {R"({"id": "m", "display": "M"})", R"(index: missing key "caps")"},
      {R"({"display": "M", "caps": {}})", R"(index: missing key "id")"},
      {R"({"id": "m", "id": "n", "display": "M", "caps": {}})", R"(index: key "id" occurs twice)"},
      {R"({"id": "m", "display": "M", "caps": {}, "field": 1, "field": 2})",
       R"(index: key "field" occurs twice)"},
      {R"({"id": 5, "display": "M", "caps": {}})", "index.id: expected a text"},
      {R"({"id": "m", "display": "M", "caps": []})", "index.caps: expected an object"},
      {R"(["m", "", "M", "", {}])", "index: expected an object"},
      {R"({"id": "m", "display": "M", "caps": {}} x)", "Extra data: line 1 column 41"},
      {R"({"id": "m", "display": "M", "caps": {}, "explain": {"c": {"short": 1}}})",
       "index.explain.c.short: expected a text"},
      {cap_head + R"({"name": "A", "name": "B"}}})", R"(index.caps.c: key "name" occurs twice)"},
      {cap_head + R"({"kind": "procedure"}}})", R"(index.caps.c: missing key "name")"},
      {cap_head + R"({"name": "A", "purpose": null}}})", "index.caps.c.purpose: expected a text"},
      {cap_head + R"(["A", "", "", [], null, [], [], [], "", null, {}, "twelfth"]}})",
       "index.caps.c: a record of 11 fields given 12 values"},
      {cap_head + R"({"name": "A", "eq": [["x", 0], ["y", 256]]}}})",
       "index.caps.c.eq[1]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [["y", -1]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [["y", 1.0]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [["y", 1e0]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [["y", "1"]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [["y", 1, 2]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "eq": [[1, 1]]}}})",
       "index.caps.c.eq[0]: expected [text, style from 0 to 255]"},
      {cap_head + R"({"name": "A", "example": {"x": [58, ""]}}}})",
       "index.caps.c.example.x: expected [value text, unit text]"},
      {cap_head + R"({"name": "A", "example": {"x": ["58"]}}}})",
       "index.caps.c.example.x: expected [value text, unit text]"},
      {cap_head + R"({"name": "A", "outputs": [{"symbol": "y", "symbol": "z"}]}}})",
       R"(index.caps.c.outputs[0]: key "symbol" occurs twice)"},
      {cap_head + R"({"name": "A", "cond_math": {}}}})", "index.caps.c.cond_math: expected an array"},
      {index_nesting(127), "arrays and objects nest more than 127 levels deep"},
  };
  for (const BadIndex& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_model_data(c.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.fault);
    // The fault is not reported on this route, so a caller of load_index can recognise it only by
    // the empty fields.
    const ModelData empty = load_index(c.text);
    EXPECT_TRUE(empty.id.empty() && empty.display.empty() && empty.caps.empty() && empty.explain.empty());
  }
  // The outermost object is the first level: 1 + 126 arrays is the most accepted.
  EXPECT_TRUE(read_model_data(index_nesting(126)).has_value());
}

// ---------------------------------------------------------------- catalogue

std::string catalogue_row(std::string_view id, std::string_view display) {
  // The id and display are pasted in without escaping, so callers must pass text that needs none
  // in JSON. The key "extra" is there to show that unknown keys are ignored.
  return R"({"id": ")" + std::string(id) + R"(", "display": ")" + std::string(display) +
         R"(", "field": "F", "summary": "S", "version": "1", "extra": 0,
            "topics": [{"name": "T", "caps": [["k", "Title", "procedure"]]}]})";
}

// A row is kept when its id belongs to a registered model. Rows are not merged by id: both
// time_series rows survive, in document order.
TEST(CatalogueReader, KeepsTheRowsOfRegisteredModelsInOrder) {
  const std::string two = "[" + catalogue_row("other", "O") + ", " + catalogue_row("time_series", "A") +
                          ", " + catalogue_row("time_series", "B") + "]";
  const std::vector<IndexModel> rows = load_catalogue(two);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].display, "A");
  EXPECT_EQ(rows[1].display, "B");
  ASSERT_EQ(rows[0].topics.size(), 1u);
  ASSERT_EQ(rows[0].topics[0].caps.size(), 1u);
  EXPECT_EQ(rows[0].topics[0].caps[0].title, "Title");

  // An empty result is not an error, whether all the rows were dropped or there were none to begin
  // with.
  EXPECT_TRUE(load_catalogue("[" + catalogue_row("other", "O") + "]").empty());
  EXPECT_TRUE(load_catalogue(" [] ").empty());
}

// Rows are checked before they are filtered: the ids "other" and "x" are not registered, yet
// faults in those rows still panic. A damaged catalogue thus stops the load, whereas a damaged
// index gives empty data.
TEST(CatalogueReader, PanicsOnAnyBadRowEvenOneItWouldDrop) {
  const std::string_view cases[][2] = {
      {R"([{"id": "other", "display": "O", "field": "F", "version": "1", "topics": []}])",
       R"(the bundled index is valid: catalogue[0]: missing key "summary")"},
      {R"([{"id": "x", "display": "O", "field": "F", "summary": "S", "version": "1",
            "topics": [{"name": "T", "caps": [["k", "t"]]}]}])",
       "the bundled index is valid: catalogue[0].topics[0].caps[0]: expected [key, title, kind] texts"},
      {R"({})", "the bundled index is valid: catalogue: expected an array"},
      {R"([] [])", "the bundled index is valid: Extra data: line 1 column 4"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      load_catalogue(text);
      // Reached only when load_catalogue returns normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no panic";
    } catch (const nuvo::Panic& panic) {
      EXPECT_EQ(std::string_view(panic.what()), message);
    }
  }
}

// The position found by id is the number that model_data takes. The id must match in full, so
// "time" finds nothing, and with one model registered, position 1 is already past the end and
// panics.
TEST(ModelRegistry, HoldsTheOneModel) {
  ASSERT_EQ(model_registry().size(), 1u);
  EXPECT_EQ(registry_position("time_series"), 0u);
  EXPECT_EQ(registry_position("time"), std::nullopt);
  EXPECT_THROW(model_data(1), nuvo::Panic);
}

// ------------------------------------------------------- embedded documents

std::string read_file(const char* path) {
  // Binary mode keeps the bytes as they are on disk, without newline translation. A file that
  // cannot be opened reads as an empty text, with no error raised here.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read and parsed once, on the first call, and then kept until the program ends. The lookups below
// return pointers into this value, and these stay valid because it is static and const. An
// exception during the first call leaves it unset, and the next call tries again.
const Json& model_pack() {
  static const Json pack = [] {
    auto parsed = nuvo::parse_json(read_file(MODEL_PACK_PATH));
    if (!parsed) nuvo::panic("model pack: " + parsed.error().text());
    return std::move(*parsed);
  }();
  return pack;
}

// Searches the procedures one by one and returns a pointer into the shared pack, or null when no
// key matches. It relies on the pack having a "procedures" array whose entries have a text "key".
const Json* pack_procedure(std::string_view key) {
  for (const Json& procedure : model_pack().find("procedures")->items())
    if (procedure.find("key")->as_string() == key) return &procedure;
  return nullptr;
}

// Forms are found by the exact wording of their question, so a difference of one character gives
// null. The first match is returned.
const Json* pack_form(std::string_view question) {
  for (const Json& form : model_pack().find("forms")->items())
    if (form.find("q")->as_string() == question) return &form;
  return nullptr;
}

// The pointer refers into the procedure passed in and is valid as long as that procedure is. An
// undeclared symbol gives null.
const Json* declared_input(const Json& procedure, std::string_view symbol) {
  for (const Json& input : procedure.find("inputs")->items())
    if (input.find("symbol")->as_string() == symbol) return &input;
  return nullptr;
}

// The numbers of a typed value: one number, or a list with or without brackets.
std::optional<std::vector<double>> numbers_of(std::string_view text) {
  // Drops one pair of brackets: "[1, 2]" has 6 characters, and the 4 from position 1 are "1, 2".
  if (text.starts_with('[') && text.ends_with(']')) text = text.substr(1, text.size() - 2);
  std::vector<double> numbers;
  while (true) {
    // With no comma left, find gives npos, which min turns into the text's length, so the last
    // item needs no special case.
    const std::size_t comma = std::min(text.find(','), text.size());
    std::string_view item = text.substr(0, comma);
    while (item.starts_with(' ')) item.remove_prefix(1);
    while (item.ends_with(' ')) item.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    // An item must be a number in full: "1x" stops before its end and is refused. An empty item is
    // refused too, so "1,,2", "1," and "[]" give no value, not a shorter or empty list.
    if (item.empty() || error != std::errc() || end != item.data() + item.size()) return std::nullopt;
    numbers.push_back(value);
    // The end is tested before the comma is removed, because after the last item there is no comma
    // to skip.
    if (comma == text.size()) return numbers;
    text.remove_prefix(comma + 1);
  }
}

// Whether the example's value text is, by value, the form's input value.
bool same_value(const ExampleValue& example, const Json& form_value, std::string_view type) {
  // A choice is a word, not a number, so it is compared letter for letter.
  if (type == "choice") return form_value.is_string() && example.value == form_value.as_string();
  const auto typed = numbers_of(example.value);
  // A plain number becomes a list of one, so both sides have the same shape: the number 58 matches
  // "58", "58.0" and "[58]".
  const auto expected = form_value.is_number() ? std::optional(std::vector{*form_value.number_as_double()})
                                               : numbers_of(form_value.as_string());
  // Both sides must have been read. Comparing the optionals directly would call two unreadable
  // texts equal. The numbers are compared exactly, without a tolerance.
  return typed && expected && *typed == *expected;
}

struct Placeholder {
  std::string kind;
  std::string name;
};

// The placeholders of a template, as the explanation filler finds them: "{"
// kind ":" name "}" with a known kind and an identifier; anything else is text.
std::vector<Placeholder> placeholders(std::string_view text) {
  std::vector<Placeholder> found;
  // After a brace that starts no placeholder, the search resumes just behind it, not behind its
  // closing brace. In "{a {in:x}" the first brace gives the unknown kind "a {in", and the second
  // is then found and gives in and x.
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t colon = text.find(':', open + 1);
    // With no colon or closing brace further on, no later brace can start a placeholder either, so
    // the whole scan ends.
    if (colon == std::string_view::npos) break;
    const std::size_t close = text.find('}', colon + 1);
    if (close == std::string_view::npos) break;
    const std::string_view kind = text.substr(open + 1, colon - open - 1);
    const std::string_view name = text.substr(colon + 1, close - colon - 1);
    // The cast matters because the character functions are undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const bool known_kind = kind == "in" || kind == "out" || kind == "val" || kind == "unit";
    if (known_kind && !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
        std::ranges::all_of(name, word)) {
      found.push_back({std::string(kind), std::string(name)});
      // Moves past the accepted placeholder; the loop's own step then continues behind its closing
      // brace.
      open = close;
    }
  }
  return found;
}

std::set<std::string> symbols_of(const Json& list) {
  std::set<std::string> symbols;
  for (const Json& item : list.items()) symbols.insert(item.find("symbol")->as_string());
  return symbols;
}

// Every problem of one capability's template, as sentences.
std::vector<std::string> template_faults(const Json& procedure, std::string_view text) {
  const std::set<std::string> inputs = symbols_of(*procedure.find("inputs"));
  const std::set<std::string> outputs = symbols_of(*procedure.find("outputs"));
  std::vector<std::string> faults;
  // "in" must name an input and "out" an output, while "val" may name either. With phi as an input
  // and forecast as an output, {val:phi} and {val:forecast} pass, but {in:forecast} is reported as
  // naming no input. A name that is neither, used with "val", gets that same wording.
  for (const Placeholder& p : placeholders(text)) {
    const bool input = inputs.contains(p.name);
    const bool output = outputs.contains(p.name);
    if (p.kind == "unit")  // every unit of this model is empty, so {unit:...} never fills
      faults.push_back("{unit:" + p.name + "} can never be filled");
    else if ((p.kind == "in" && !input) || (p.kind == "out" && !output) ||
             (p.kind == "val" && !input && !output))
      faults.push_back("{" + p.kind + ":" + p.name + "} names no " + (p.kind == "out" ? "output" : "input"));
  }
  return faults;
}

TEST(EmbeddedDocuments, ReadWithoutError) {
  // Reading the text directly gives the reason if it is refused; model_data alone would only show
  // empty fields.
  const auto index = read_model_data(embedded_index_text());
  ASSERT_TRUE(index.has_value()) << index.error();
  EXPECT_EQ(index->id, "time_series");
  EXPECT_EQ(index->dist, "time-series-qorven");
  EXPECT_EQ(index->display, "Time Series");
  EXPECT_EQ(index->version, "1.0.3");
  EXPECT_EQ(model_data(0).id, "time_series");  // the holder did not fall back to empty data

  const std::vector<IndexModel>& rows = catalogue();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "time_series");
  EXPECT_EQ(rows[0].display, "Time Series");
  EXPECT_EQ(rows[0].field, "Mathematics & Statistics");
  EXPECT_EQ(rows[0].version, "1.0.3");
  EXPECT_FALSE(rows[0].summary.empty());
}

// Checks the catalogue against a fixed order of topics, then each listed capability against both
// the pack and the index.
TEST(EmbeddedDocuments, CatalogueListsTheIndexedCapabilitiesInTopicOrder) {
  const std::vector<std::string_view> topic_order = {
      "ARIMA models",          "ARMA theory",
      "exponential smoothing", "trend fitting",
      "Kalman filtering",      "forecast accuracy",
      "autocorrelation",       "change points",
      "moving averages",       "classical decomposition",
      "stationarity tests",    "transformations and growth",
      "cross-correlation",     "interpolation of missing values"};
  const ModelData& data = model_data(0);
  auto next_topic = topic_order.begin();
  std::set<std::string> listed;
  for (const IndexTopic& topic : catalogue().at(0).topics) {
    SCOPED_TRACE(topic.name);
    // The search starts where the last one ended, so it can only move forward. After "trend
    // fitting", the fourth entry, a later "ARMA theory", the second, is not found and the test
    // stops. A topic left out does not fail here.
    next_topic = std::find(next_topic, topic_order.end(), topic.name);
    ASSERT_NE(next_topic, topic_order.end()) << "unknown topic or out of order";
    // Steps past the topic just matched, so the same topic listed twice in a row fails as well.
    ++next_topic;
    EXPECT_FALSE(topic.caps.empty());
    for (const TopicCap& cap : topic.caps) {
      SCOPED_TRACE(cap.key);
      // The set covers all topics together, so a capability listed under two of them is caught
      // too.
      EXPECT_TRUE(listed.insert(cap.key).second) << "listed twice";
      EXPECT_EQ(cap.kind, "procedure");
      const Json* procedure = pack_procedure(cap.key);
      ASSERT_NE(procedure, nullptr);
      EXPECT_EQ(procedure->find("topic")->as_string(), topic.name);
      const CapData* cap_data = data.find_cap(cap.key);
      ASSERT_NE(cap_data, nullptr);
      EXPECT_EQ(cap.title, cap_data->name);
    }
    // Within a topic the capabilities follow the pack, which is sorted by key.
    EXPECT_TRUE(std::ranges::is_sorted(topic.caps, {}, &TopicCap::key));
  }
  // The listed keys are distinct and each was found in the index, so equal counts mean that no
  // indexed capability is left out of the catalogue.
  EXPECT_EQ(listed.size(), data.caps.size());
}

// Takes each indexed capability in turn and compares it with the pack's procedure of the same key.
// A failed ASSERT leaves the whole test, so capabilities after it are not looked at in that run.
TEST(EmbeddedDocuments, CapabilitiesAgreeWithTheModelPack) {
  const ModelData& data = model_data(0);
  for (const auto& [key, cap] : data.caps) {
    SCOPED_TRACE(key);
    const Json* procedure = pack_procedure(key);
    ASSERT_NE(procedure, nullptr) << "not a capability of the pack";
    EXPECT_EQ(cap.name, procedure->find("name")->as_string());
    EXPECT_EQ(cap.kind, "procedure");
    EXPECT_FALSE(cap.purpose.empty());
    EXPECT_FALSE(cap.eq.empty());
    EXPECT_FALSE(cap.target.has_value());

    const nuvo::JsonArray& assumptions = procedure->find("assumptions")->items();
    // The sizes are asserted first because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(cap.conditions.size(), assumptions.size());
    for (std::size_t i = 0; i < assumptions.size(); ++i) EXPECT_EQ(cap.conditions[i], assumptions[i]);
    // One slot for each condition, including those that have no tree, so the two lists can be
    // walked together.
    EXPECT_EQ(cap.cond_math.size(), assumptions.size());

    const nuvo::JsonArray& outputs = procedure->find("outputs")->items();
    ASSERT_EQ(cap.outputs.size(), outputs.size());
    EXPECT_GE(outputs.size(), 1u);
    EXPECT_LE(outputs.size(), 5u);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      EXPECT_EQ(cap.outputs[i].symbol, outputs[i].find("symbol")->as_string());
      EXPECT_EQ(cap.outputs[i].meaning, outputs[i].find("meaning")->as_string());
      EXPECT_EQ(cap.outputs[i].unit, "");
    }

    // A formula tree is optional, but one that is present must be accepted by read_math_tree.
    if (cap.math) {
      const auto checked = read_math_tree(*cap.math);
      EXPECT_TRUE(checked.has_value()) << "math: " << checked.error();
    }
    for (std::size_t i = 0; i < cap.cond_math.size(); ++i) {
      if (!cap.cond_math[i]) continue;
      const auto checked = read_math_tree(*cap.cond_math[i]);
      EXPECT_TRUE(checked.has_value()) << "cond_math[" << i << "]: " << checked.error();
    }

    // The question shown is the first of the procedure's questions. Its wording is also the key to
    // the form, and that form's inputs are what the example must reproduce.
    EXPECT_EQ(cap.question, procedure->find("questions")->items().at(0).as_string());
    const Json* form = pack_form(cap.question);
    ASSERT_NE(form, nullptr);
    const Json& inputs = *form->find("inputs");
    // Together with the lookup in the loop below, equal counts mean that the example has the
    // form's inputs and no others.
    EXPECT_EQ(cap.example.size(), inputs.members().size());
    for (const nuvo::JsonMember& input : inputs.members()) {
      SCOPED_TRACE(input.key);
      const ExampleValue* example = cap.find_example(input.key);
      ASSERT_NE(example, nullptr);
      EXPECT_EQ(example->unit, "");
      // The declared type decides how the values are compared: a choice as text, anything else as
      // numbers.
      const Json* declared = declared_input(*procedure, input.key);
      ASSERT_NE(declared, nullptr);
      EXPECT_TRUE(same_value(*example, input.value, declared->find("type")->as_string()))
          << example->value << " is not " << nuvo::json_text(input.value);
    }

    const Explain* explain = data.find_explain(key);
    ASSERT_NE(explain, nullptr);
    // Both texts must be present before the loop below takes their addresses.
    ASSERT_TRUE(explain->standard && explain->short_text);
    for (const std::string* text : {&*explain->standard, &*explain->short_text}) {
      EXPECT_FALSE(text->empty());
      // ADD_FAILURE does not stop the test, so all faults of a template are reported in one run.
      for (const std::string& fault : template_faults(*procedure, *text))
        ADD_FAILURE() << *text << ": " << fault;
    }
  }
}

// Goes the other way from the test above: each procedure of the pack must be in the index. The
// fixed totals also catch a change made to the pack and the index alike, so they have to be
// updated whenever capabilities, outputs or topics are added or removed.
TEST(EmbeddedDocuments, CoverEveryCapabilityOfThePack) {
  const ModelData& data = model_data(0);
  const nuvo::JsonArray& procedures = model_pack().find("procedures")->items();
  EXPECT_EQ(data.caps.size(), 77u);
  EXPECT_EQ(data.explain.size(), 77u);
  std::size_t outputs = 0;
  for (const Json& procedure : procedures) {
    const CapData* cap = data.find_cap(procedure.find("key")->as_string());
    ASSERT_NE(cap, nullptr) << procedure.find("key")->as_string();
    outputs += cap->outputs.size();
  }
  EXPECT_EQ(outputs, 217u);
  const IndexModel& row = catalogue().at(0);
  // Fourteen is also the length of the topic list in the order test. That test allows gaps, so
  // this count is what makes sure none of the topics is absent.
  EXPECT_EQ(row.topics.size(), 14u);
  // Counts the capabilities over all topics. The sum equals the 77 in the index because no
  // capability is listed twice.
  std::size_t triples = 0;
  for (const IndexTopic& topic : row.topics) triples += topic.caps.size();
  EXPECT_EQ(triples, 77u);
}

}  // namespace
}  // namespace qorven
