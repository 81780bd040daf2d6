#include "engine/list_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coerce.h"
#include "engine/solve.h"
#include "heap_budget.h"
#include "json.h"
#include "pack/load_pack.h"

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
  for (const auto& c : cases) {
    // The lists' names are views into the inputs: they must outlive them.
    const std::vector<NamedInput> inputs = inputs_read(c.text, c.max_items);
    const std::optional<UnheldLists> unheld = unheld_lists(inputs);
    ASSERT_EQ(unheld.has_value(), c.refusal.has_value()) << c.text;
    if (unheld) {
      EXPECT_EQ(unheld_lists_refusal(unheld->lists, unheld->values), *c.refusal) << c.text;
    }
  }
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
  EXPECT_EQ(refused.error().unheld_values, kMaxRequestListValues + 2);
  EXPECT_EQ(refused.error().message, unheld_lists_refusal({"x"}, kMaxRequestListValues + 2));
  text.resize(2 * kMaxRequestListValues - 1);  // the bound itself: "1,1,...,1"
  const CoerceResult taken = coerce_input(spec, InputValue::text(text));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->as_vector().size(), kMaxRequestListValues);
}

// The settings the last refusal of lists too long was worded for.
NativeInputs g_settings;

std::optional<std::string> own_count(std::string_view key, const NativeInputs& settings,
                                     std::vector<std::string_view> lists, std::uint64_t values, std::uint64_t) {
  g_settings = settings;
  if (key != "smooth") return std::nullopt;
  return lists_bound_sentence(lists.size() == 1 ? std::vector<std::string_view>{"the series"} : lists,
                              static_cast<std::int64_t>(values), 2, {}, kNeedsOverMemory);
}

std::vector<std::string_view> own_names(std::string_view, std::vector<std::string_view> lists) {
  if (lists.size() == 1 && lists.front() == "x") return {"the series"};
  return lists;
}

NativeResult past_the_heap_budget(std::string_view, const NativeInputs&) { throw HeapBudgetExceeded(1); }

// A model whose native side words the refusals of its lists: a list too long
// to hold is refused with the count its procedure takes at the request's
// other inputs, by the procedure's own name for it, as is one that passed the
// heap budget; without such a model, with the count no computation passes.
TEST(ListBudget, AModelNamesItsOwnCountAndListsForListsItCannotTake) {
  auto model = load_pack(R"pack({"kinds": {}, "relations": [], "procedures": [
    {"key": "smooth", "name": "Smooth", "primary": "y", "native": true, "structured_example": "",
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
                {"symbol": "k", "kind": "number", "meaning": "a window", "type": "integer"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}]}]})pack");
  ASSERT_TRUE(model) << model.error();
  model->dispatcher = &past_the_heap_budget;
  const std::vector<NamedInput> unheld = inputs_read(R"({"key": "smooth", "inputs": {"k": 3, "x": [1, 2, 3]}})", 2);
  const std::vector<NamedInput> held = inputs_read(R"({"key": "smooth", "inputs": {"x": [1, 2, 3], "k": 3}})", 3);
  EXPECT_EQ(solve_capability(*model, "smooth", unheld).message,
            "Smooth: " + unheld_lists_refusal({"x"}, 3) + ".");
  EXPECT_EQ(solve_capability(*model, "smooth", held).message,
            "Smooth: x would need over 1 GB of memory in this computation; give fewer values.");
  model->lists_refusal = &own_count;
  model->list_names = &own_names;
  EXPECT_EQ(solve_capability(*model, "smooth", unheld).message,
            "Smooth: the series has 3 values; this computation accepts at most 2, as more would need over 1 GB of "
            "memory.");
  EXPECT_EQ(g_settings, (NativeInputs{{"k", NativeInput::integer(3)}}));
  EXPECT_EQ(solve_capability(*model, "smooth", held).message,
            "Smooth: the series would need over 1 GB of memory in this computation; give fewer values.");
}

}  // namespace
}  // namespace nuvo
