// The heap budget over whole requests: a request whose holders pass a small
// budget is refused with the memory sentence, and what the thread holds and
// answers afterwards is as if it had never been asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/list_budget.h"
#include "engine/solve.h"
#include "heap_budget.h"
#include "json.h"
#include "lib.h"

namespace time_series {
namespace {

struct Budgeted {
  std::string answer;     // the answer's JSON text, or the line's refusal
  std::int64_t peak = 0;  // the most the request held
  std::int64_t held = 0;  // what the scope still counts once the request is gone
};

// A request line read and solved inside a scope of `budget` bytes, as the
// line programs do it.
Budgeted answer_within(std::int64_t budget, const std::string& line) {
  Budgeted budgeted;
  budgeted.answer.reserve(4096);  // so that a refusal is written without allocating
  const nuvo::HeapBudgetScope scope(budget);
  {
    std::string answer;
    try {
      auto json = nuvo::parse_json(line, nuvo::JsonNumbers::Packed, nuvo::kMaxRequestListValues);
      auto request = nuvo::read_request(std::move(*json));
      answer = nuvo::json_text(nuvo::answer_json(nuvo::solve_capability(model(), request->key, request->inputs)));
    } catch (const nuvo::HeapBudgetExceeded&) {
      answer = nuvo::over_budget_line_refusal();
    }
    budgeted.answer.assign(answer, 0, 4000);
  }
  budgeted.peak = scope.peak_bytes();
  budgeted.held = scope.held_bytes();
  return budgeted;
}

std::string unbudgeted_answer(const std::string& line) {
  auto request = nuvo::read_request(*nuvo::parse_json(line));
  return nuvo::json_text(nuvo::answer_json(nuvo::solve_capability(model(), request->key, request->inputs)));
}

// n values from 100 to 208, neither constant nor a line, each written between
// a prefix and a suffix of digits.
std::string values(std::size_t n, std::string_view prefix = "", std::string_view suffix = "") {
  std::string text;
  for (std::size_t t = 0; t < n; ++t) {
    if (t > 0) text += ", ";
    text += prefix;
    text += std::to_string(100 + t % 97 + t % 13);
    text += suffix;
  }
  return text;
}

std::string request(std::string_view key, std::string_view inputs) {
  return R"({"key": ")" + std::string(key) + R"(", "inputs": {)" + std::string(inputs) + "}}";
}

std::string quoted(const std::string& text) { return '"' + text + '"'; }

TEST(RequestBudget, EachKindOfHolderIsRefusedAndTheNextRequestAnswered) {
  const std::string sentence = " would need over 1 GB of memory in this computation; give fewer values.";
  const struct {
    const char* holder;
    std::string line;
    std::int64_t budget;
    std::string refusal;  // the start of the answer
  } cases[] = {
      {"the request's text", request("simple_moving_average", R"("x": )" + quoted(values(100'000)) + R"(, "k": 5)"),
       256 << 10, nuvo::over_budget_line_refusal()},
      {"a list", request("simple_moving_average", R"("x": [)" + values(100'000) + R"(], "k": 5)"), 4 << 20,
       R"({"outcome":"INVALID_INPUT","message":"Simple moving average: x)" + sentence},
      {"two lists",
       request("mean_absolute_error", R"("y": [)" + values(100'000) + R"(], "f": [)" + values(100'000) + "]"),
       6 << 20, R"({"outcome":"INVALID_INPUT","message":"Mean absolute error: the lists f and y)" + sentence},
      {"a design matrix",
       request("trend_seasonal_regression", R"("x": )" + quoted(values(20'000)) + R"(, "m": 52)"), 6 << 20,
       R"({"outcome":"INVALID_INPUT","message":"Linear trend with seasonal dummies: x)" + sentence},
      {"a large array", request("sens_slope", R"("x": )" + quoted(values(3'000))), 16 << 20,
       R"({"outcome":"INVALID_INPUT","message":"Sen's slope (Theil-Sen trend): x)" + sentence},
  };
  const std::string next = request("simple_moving_average", R"("x": "1, 2, 3, 4", "k": 2)");
  const std::string next_answer = unbudgeted_answer(next);
  for (const auto& c : cases) {
    const Budgeted refused = answer_within(c.budget, c.line);
    EXPECT_EQ(refused.answer.substr(0, c.refusal.size()), c.refusal) << c.holder;
    EXPECT_EQ(refused.held, 0) << c.holder;
    EXPECT_EQ(answer_within(c.budget, next).answer, next_answer) << c.holder;
    // With room the same request is answered.
    EXPECT_EQ(answer_within(nuvo::request_heap_budget(), c.line).answer.substr(0, 22), R"({"outcome":"SOLVED","m)")
        << c.holder;
  }
}

// A series dominated by its level (1e12 plus whole numbers) is copied into a
// frame: the same request on it holds more than on a series of texts as long
// that spans its level (1e12 to 2e12), and the copy is counted.
TEST(RequestBudget, AFrameCopyIsCounted) {
  const std::string spanning =
      request("linear_trend_forecast", R"("x": )" + quoted(values(50'000, "", "0000000000")));
  const std::string levelled =
      request("linear_trend_forecast", R"("x": )" + quoted(values(50'000, "1000000000")));
  const std::string spanning_answer = unbudgeted_answer(spanning);  // the model is built outside the budget
  const std::int64_t spanning_peak = answer_within(nuvo::request_heap_budget(), spanning).peak;
  EXPECT_EQ(answer_within(spanning_peak, spanning).answer, spanning_answer);
  const Budgeted refused = answer_within(spanning_peak, levelled);
  const std::string refusal = R"({"outcome":"INVALID_INPUT","message":"Linear trend forecast: x would need)";
  EXPECT_EQ(refused.answer.substr(0, refusal.size()), refusal);
  EXPECT_EQ(refused.held, 0);
}

}  // namespace
}  // namespace time_series
