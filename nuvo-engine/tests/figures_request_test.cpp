/*
 * Checks how the JSON text of a figure request is read and how the finished figures are written
 * back as a JSON document. The reader is lenient with content: a field it cannot use is left empty
 * and odd inputs are kept in place, while text that is not one complete JSON value is refused. The
 * last test runs the path from request to document on the fixture's model.
 */
#include "figures/request.h"

#include <gtest/gtest.h>

#include <string>

#include "figures_planner_fixture.h"
#include "json.h"

namespace nuvo {
namespace {

using figures_fixture::FigureModel;

// A failed read is reported with its text, and an empty request is returned so that the caller
// never dereferences an empty optional. ASSERT_TRUE cannot be used here, as it needs a function
// returning void.
FigureRequest read(std::string_view text) {
  const std::optional<ReadFigureRequest> request = read_figure_request(text);
  EXPECT_TRUE(request.has_value()) << text;
  return request ? request->request : FigureRequest{};
}

TEST(FigureRequestReading, InputsInBothFormsInRequestOrder) {
  const FigureRequest object = read(R"({"key": "k", "inputs": {"x": 58, "phi": 0.7}, "target": "y"})");
  const FigureRequest pairs = read(R"({"key": "k", "inputs": [["x", 58], ["phi", 0.7]]})");
  ASSERT_EQ(object.inputs.size(), 2u);
  EXPECT_EQ(object.inputs[0].name, "x");
  // The number's form decides the kind: 58 becomes an integer input, 0.7 a real one.
  EXPECT_EQ(object.inputs[0].value, InputValue::integer(58));
  EXPECT_EQ(object.inputs[1].value, InputValue::real(0.7));
  EXPECT_EQ(object.key, "k");
  EXPECT_EQ(object.target, "y");
  ASSERT_EQ(pairs.inputs.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pairs.inputs[i].name, object.inputs[i].name);
    EXPECT_EQ(pairs.inputs[i].value, object.inputs[i].value);
  }
  // Elements that are not pairs still give inputs, named "" or valued null.
  const FigureRequest odd = read(R"({"inputs": [5, ["phi"], [3, "v"]]})");
  ASSERT_EQ(odd.inputs.size(), 3u);
  EXPECT_EQ(odd.inputs[0].name, "");
  EXPECT_EQ(odd.inputs[0].value, InputValue());
  EXPECT_EQ(odd.inputs[1].name, "phi");
  EXPECT_EQ(odd.inputs[1].value, InputValue());
  EXPECT_EQ(odd.inputs[2].name, "");
  EXPECT_EQ(odd.inputs[2].value, InputValue::text("v"));
}

// The inputs v0 to v69 are cut after the first 64 in request order, which makes v63 the last.
TEST(FigureRequestReading, AtMost64Inputs) {
  std::string members;
  for (int i = 0; i < 70; ++i) members += (i > 0 ? ",\"v" : "\"v") + std::to_string(i) + "\":1";
  const FigureRequest request = read("{\"inputs\":{" + members + "}}");
  ASSERT_EQ(request.inputs.size(), 64u);
  EXPECT_EQ(request.inputs.back().name, "v63");
}

// A budget is read from plain digits that fit 64 bits. 2e3 and 12.0 are whole in value but not in
// form, and 18446744073709551616 is 2^64, one too many. Zero is a budget of its own, distinct from
// none.
TEST(FigureRequestReading, BudgetAndTimeForms) {
  const struct {
    std::string_view budget;
    std::optional<std::uint64_t> read;
  } budgets[] = {{"7", 7},          {"0", 0},       {"2e3", std::nullopt}, {"12.0", std::nullopt},
                 {"-5", std::nullopt}, {"18446744073709551616", std::nullopt}, {"\"7\"", std::nullopt}};
  for (const auto& [text, expected] : budgets)
    EXPECT_EQ(read(std::string(R"({"budget": )") + std::string(text) + "}").budget, expected) << text;

  // A time must be positive and finite: 1e400 exceeds the largest double, while 5e-324, the
  // smallest positive one, is kept. An unusable time drops the field, not the request.
  const struct {
    std::string_view ms;
    std::optional<double> read;
  } times[] = {{"0.25", 0.25}, {"0", std::nullopt}, {"-3", std::nullopt}, {"1e400", std::nullopt},
               {"5e-324", 5e-324}};
  for (const auto& [text, expected] : times)
    EXPECT_EQ(read(std::string(R"({"ms": )") + std::string(text) + "}").ms, expected) << text;
}

// Valid JSON of the wrong shape, such as a list, still reads as an empty request. The cache key
// leaves out ms, so requests that differ only in time share it, and it keeps 1.50 as written.
TEST(FigureRequestReading, WhatIsNotARequest) {
  EXPECT_FALSE(read_figure_request("{\"key\": ").has_value());
  EXPECT_FALSE(read_figure_request("{} x").has_value());
  const std::optional<ReadFigureRequest> list = read_figure_request("[1, 2]");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->request.key, "");
  EXPECT_TRUE(list->request.inputs.empty());
  // The cache key is the request's own text of key, inputs and target.
  EXPECT_EQ(read_figure_request(R"({"inputs": {"a": 1.50}, "key": "k", "ms": 3})")->cache_key,
            R"(["k",{"a":1.50},null])");
}

TEST(FiguresDocument, TextsComeBackExactly) {
  EXPECT_EQ(figures_document_text({}), "[]");
  // Quotes, a backslash and a line break are the characters that JSON must escape.
  const std::vector<Figure> figures{
      {"s-live-1", "a \"quoted\" \\ title", "<svg/>", "line one\nline two", "sweep_chart"},
      {"s-live-2", "", "", "", ""}};
  const std::string document = figures_document_text(figures);
  EXPECT_EQ(document.find("sweep_chart"), std::string::npos) << "the kind is not part of the document";
  EXPECT_TRUE(document.starts_with(R"([{"slug":"s-live-1","title":"a \"quoted\" \\ title","svg":)")) << document;
  const auto parsed = parse_json(document);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->items().size(), 2u);
  const JsonObject& first = parsed->items()[0].members();
  // The members are checked by position, so their order slug, title, svg, caption is fixed too.
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].key, "slug");
  EXPECT_EQ(first[1].value.as_string(), figures[0].title);
  EXPECT_EQ(first[2].key, "svg");
  EXPECT_EQ(first[3].value.as_string(), figures[0].caption);
}

// A known procedure whose solve is rejected and a key that names no procedure both give the empty
// list, not an error.
TEST_F(FigureModel, DocumentOfARequestThatDoesNotSolveIsEmpty) {
  figures_fixture::answer = [](const NativeInputs&) -> NativeResult { return Rejected{"x: must be positive"}; };
  EXPECT_EQ(figures_document(model_, read(R"({"key": "drift_forecast", "inputs": {"x": 1}})"), std::nullopt), "[]");
  EXPECT_EQ(figures_document(model_, read(R"({"key": "no_such_key"})"), std::nullopt), "[]");
}

}  // namespace
}  // namespace nuvo
