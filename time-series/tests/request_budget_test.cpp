// The heap budget over whole requests: a request whose holders pass a small
// budget is refused with the memory sentence, and what the thread holds and
// answers afterwards is as if it had never been asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/list_budget.h"
#include "engine/solve.h"
#include "heap_budget.h"
#include "json.h"
#include "lib.h"
#include "../../tools/line_program.h"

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

// A long list is held at its count: one value more than a power of two
// costs what a value costs, where a list grown by doubling would count room
// for twice as many, never written.
TEST(RequestBudget, ALongListIsCountedAtItsLength) {
  constexpr std::size_t n = std::size_t{1} << 18;  // a list text past a mebibyte
  const struct {
    const char* holder;
    const char* key;
    const char* inputs;
  } cases[] = {
      {"the list read from its text", "simple_moving_average", R"("k": 5)"},
      {"the filter's states", "kalman_filter_local_level", R"("q": 0.5, "r": 1, "m0": 100, "p0": 1)"},
  };
  for (const auto& c : cases) {
    const auto peak = [&](std::size_t count) {
      const Budgeted answered = answer_within(
          nuvo::request_heap_budget(), request(c.key, R"("x": )" + quoted(values(count)) + ", " + c.inputs));
      EXPECT_EQ(answered.answer.substr(0, 20), R"({"outcome":"SOLVED",)") << c.holder;
      return answered.peak;
    };
    peak(n);  // the first request makes what later ones reuse
    EXPECT_LT(peak(n + 1) - peak(n), 64 << 10) << c.holder;
  }
}

// A long line is read whole and held at its length: joined from its blocks
// it is held twice for a moment, never with the room a string grown by
// doubling leaves unwritten.
TEST(RequestBudget, ALongLineIsHeldAtItsLength) {
  std::string line((std::size_t{20} << 20) + 12'345, ' ');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i / 4'099 % 26);
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fwrite(line.data(), 1, line.size(), in);
  std::fputs("\nnext\n", in);
  std::rewind(in);
  tools::LineReader lines(in);
  std::optional<tools::LineReader::Line> read;
  std::int64_t peak = 0;
  {
    const nuvo::HeapBudgetScope scope;
    read = lines.next();
    peak = scope.peak_bytes();
  }
  ASSERT_TRUE(read && read->held());
  EXPECT_TRUE(read->text == line);
  EXPECT_EQ(read->text.capacity(), line.size());
  EXPECT_LE(peak, static_cast<std::int64_t>(2 * line.size()) + (2 << 20));
  const std::optional<tools::LineReader::Line> next = lines.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "next");
  std::fclose(in);
}

}  // namespace
}  // namespace time_series
