#include "engine/list_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coerce.h"
#include "engine/solve.h"
#include "json.h"

namespace nuvo {
namespace {

// The inputs of a request read with at most `max_items` list values held.
std::vector<NamedInput> inputs_read(std::string_view text, std::size_t max_items) {
  auto json = parse_json(text, JsonNumbers::Packed, max_items);
  EXPECT_TRUE(json) << text;
  auto request = read_request(std::move(*json));
  EXPECT_TRUE(request) << text;
  return std::move(request->inputs);
}

TEST(ListBudget, ListsReadWithoutBeingHeldAreRefusedWithTheirLengths) {
  const std::string more = "; no computation accepts more than " + std::to_string(kMaxRequestListValues) +
                           ", as more would need over 1 GB of memory";
  const struct {
    std::string_view text;
    std::size_t max_items;
    std::optional<std::string> refusal;
  } cases[] = {
      {R"({"key": "k", "inputs": {"x": [1, 2, 3], "k": 2}})", 3, std::nullopt},
      {R"({"key": "k", "inputs": {"x": [1, 2, 3], "k": 2}})", 2, "x has 3 values" + more},
      {R"({"key": "k", "inputs": {"y": [1, 2], "f": [3, 4], "t": "a"}})", 3, "the lists f and y have 4 values together" + more},
      {R"({"key": "k", "inputs": {"x": [[1, 2], [3, 4, 5]]}})", 3, "x has 5 values" + more},
  };
  for (const auto& c : cases) EXPECT_EQ(unheld_lists_refusal(inputs_read(c.text, c.max_items)), c.refusal) << c.text;
}

// A list typed as text past the bound is counted, not held.
TEST(ListBudget, ListTextPastTheBoundIsCountedNotHeld) {
  InputSpec spec;
  spec.symbol = "x";
  spec.type = "vector";
  std::string text;
  text.reserve(2 * (kMaxRequestListValues + 2));
  for (std::size_t i = 0; i < kMaxRequestListValues + 2; ++i) text += "1,";
  const CoerceResult refused = coerce_input(spec, InputValue::text(text));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, overlong_list_refusal("x", kMaxRequestListValues + 2));
  text.resize(2 * kMaxRequestListValues - 1);  // the bound itself: "1,1,...,1"
  const CoerceResult taken = coerce_input(spec, InputValue::text(text));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->as_vector().size(), kMaxRequestListValues);
}

}  // namespace
}  // namespace nuvo
