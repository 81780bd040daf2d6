// The heap budget over whole requests: a request whose holders pass a small
// budget is refused with the memory sentence, and what the thread holds and
// answers afterwards is as if it had never been asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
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

// The count a refusal names: the number after "accepts at most ".
std::size_t named_count(const std::string& answer) {
  const std::string most = "accepts at most ";
  const std::size_t at = answer.find(most);
  if (at == std::string::npos) return 0;
  std::size_t count = 0;
  for (std::size_t i = at + most.size(); i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i)
    count = count * 10 + static_cast<std::size_t>(answer[i] - '0');
  return count;
}

TEST(RequestBudget, EachKindOfHolderIsRefusedWithACountThatFitsAndTheNextRequestAnswered) {
  const auto sma = [](std::size_t n) {
    return request("simple_moving_average", R"("x": [)" + values(n) + R"(], "k": 5)");
  };
  const auto errors = [](std::size_t n) {
    return request("mean_absolute_error", R"("y": [)" + values(n / 2) + R"(], "f": [)" + values(n - n / 2) + "]");
  };
  const auto slope = [](std::size_t n) { return request("sens_slope", R"("x": )" + quoted(values(n))); };
  const std::string most = " values; this computation accepts at most ";
  // Budgets that fixed costs do not dominate, as the charges were measured.
  constexpr std::int64_t budget = std::int64_t{24} << 20;
  const struct {
    const char* holder;
    std::function<std::string(std::size_t)> line;  // the request with n list values
    std::size_t n;
    std::string refusal;  // the start of the answer
  } cases[] = {
      {"a list", sma, 1'000'000,
       R"({"outcome":"INVALID_INPUT","message":"Simple moving average: the series has 1000000)" + most},
      {"two lists", errors, 1'000'000,
       R"({"outcome":"INVALID_INPUT","message":"Mean absolute error: the lists f and y have 1000000 values together; )"
       "this computation accepts at most "},
  };
  const std::string next = request("simple_moving_average", R"("x": "1, 2, 3, 4", "k": 2)");
  const std::string next_answer = unbudgeted_answer(next);
  for (const auto& c : cases) {
    const Budgeted refused = answer_within(budget, c.line(c.n));
    EXPECT_EQ(refused.answer.substr(0, c.refusal.size()), c.refusal) << c.holder;
    EXPECT_TRUE(refused.answer.find(", as more would need over 1 GB of memory.") != std::string::npos) << c.holder;
    EXPECT_EQ(refused.held, 0) << c.holder;
    EXPECT_EQ(answer_within(budget, next).answer, next_answer) << c.holder;
    // The count it names is answered within the same budget, and with room
    // the whole request is.
    const std::size_t fits = named_count(refused.answer);
    EXPECT_GT(fits, c.n / 4) << c.holder;
    EXPECT_LT(fits, c.n) << c.holder;
    EXPECT_EQ(answer_within(budget, c.line(fits)).answer.substr(0, 22), R"({"outcome":"SOLVED","m)")
        << c.holder << " at " << fits;
    EXPECT_EQ(answer_within(nuvo::request_heap_budget(), c.line(c.n)).answer.substr(0, 22),
              R"({"outcome":"SOLVED","m)")
        << c.holder;
  }
  // Pairs of values are bounded apart, within the budget: the count named is
  // answered in it.
  const std::string pairs = answer_within(16 << 20, slope(3'000)).answer;
  const std::string pairs_refusal =
      R"({"outcome":"INVALID_INPUT","message":"Sen's slope (Theil-Sen trend): the series has 3000 values; this )";
  EXPECT_EQ(pairs.substr(0, pairs_refusal.size()), pairs_refusal);
  const std::size_t pairs_fit = named_count(pairs);
  EXPECT_GT(pairs_fit, 1'000u) << pairs;
  EXPECT_EQ(answer_within(16 << 20, slope(pairs_fit)).answer.substr(0, 22), R"({"outcome":"SOLVED","m)") << pairs_fit;
  // A line whose text alone passes the budget holds no list yet: it is
  // refused in words.
  const std::string text_line =
      request("simple_moving_average", R"("x": )" + quoted(values(100'000)) + R"(, "k": 5)");
  EXPECT_EQ(answer_within(256 << 10, text_line).answer, nuvo::over_budget_line_refusal());
}

// n values from 100 to 208 with six decimals, as a list text or a JSON array:
// most are not in their shortest form (157.481770), every fifth is
// (157.481777).
std::string fixed_decimals(std::size_t n, bool as_array) {
  std::string text = as_array ? "[" : "\"";
  char digits[32];
  for (std::size_t t = 0; t < n; ++t) {
    if (t > 0) text += ", ";
    std::snprintf(digits, sizeof digits, "%zu.%03zu77%c", 100 + t % 97 + t % 13, t * 37 % 1000, t % 5 == 0 ? '7' : '0');
    text += digits;
  }
  return text + (as_array ? "]" : "\"");
}

// n values near 1e-100 as a list text, each with its 17 significant digits:
// the longest shortest texts of positive doubles.
std::string longest_texts(std::size_t n) {
  std::string text = "\"";
  char digits[32];
  for (std::size_t t = 0; t < n; ++t) {
    if (t > 0) text += ", ";
    std::snprintf(digits, sizeof digits, "1.%016zue-100", t * 7919 % 10007 * 999'983'771);
    text += digits;
  }
  return text + "\"";
}

// Every procedure whose lists are charged, with its example's settings and
// with others that change what it holds: the count a list too long for the
// budget is refused with is answered within the same budget, written as text
// or as a JSON array of fixed decimals, or as the longest texts.
TEST(RequestBudget, EachCountedProcedureAnswersTheCountItNames) {
  constexpr std::int64_t budget = std::int64_t{24} << 20;
  // Past what a procedure holds within the budget: a value to so many bytes
  // of it (the local-level filter holds its plain run's variances a block
  // at a time, and less than 50 bytes a value of such an array).
  const struct {
    const char* key;
    const char* settings;
    std::int64_t bytes_beyond = 50;
  } cases[] = {
      {"simple_moving_average", R"("k": 3)"},
      {"simple_moving_average", R"("k": 1000)"},
      {"linearly_weighted_moving_average", R"("k": 3)"},
      {"centred_moving_average", R"("k": 4)"},
      {"exponential_moving_average", R"("k": 3)"},
      {"linear_trend_forecast", R"("h": 2)"},
      {"quadratic_trend_forecast", ""},
      {"exponential_trend_forecast", ""},
      {"trend_seasonal_regression", R"("m": 4)"},
      {"trend_seasonal_regression", R"("m": 12)"},
      {"trend_seasonal_regression", R"("m": 52)"},
      {"mann_kendall_test", ""},
      {"differencing", R"("d": 2)"},
      {"seasonal_indices_additive", R"("m": 4)"},
      {"seasonal_indices_multiplicative", R"("m": 12)"},
      {"seasonally_adjusted_additive", R"("m": 4)"},
      {"seasonally_adjusted_multiplicative", R"("m": 52)"},
      {"change_point_mean_shift", ""},
      {"change_point_mean_shift", R"("min_size": 10)"},
      {"ar_least_squares", R"("p": 1)"},
      {"ar_least_squares", R"("p": 2)"},
      {"ar_least_squares", R"("p": 3)"},
      {"ar_least_squares", R"("p": 10)"},
      {"ar_yule_walker", R"("p": 2)"},
      {"differencing", R"("d": 2, "D": 1, "s": 12)"},
      {"dickey_fuller_test", R"("regression": "c")"},
      {"dickey_fuller_test", R"("regression": "ct")"},
      {"augmented_dickey_fuller_test", R"("p": 2, "regression": "c")"},
      {"augmented_dickey_fuller_test", R"("p": 12, "regression": "c")"},
      {"augmented_dickey_fuller_test", R"("p": 4, "regression": "ct")"},
      {"kpss_test", R"("nlags": 5, "regression": "c")"},
      {"kpss_test", R"("nlags": 5, "regression": "ct")"},
      {"kalman_filter_local_level", R"("q": 0.5, "r": 2, "m0": 10, "p0": 5)", 25},
      {"rts_smoother_local_level", R"("q": 0.5, "r": 2, "m0": 10, "p0": 5)"},
  };
  const std::string solved = R"({"outcome":"SOLVED",)";
  const std::string refused = R"({"outcome":"INVALID_INPUT",)";
  // A list of the longest texts is refused past the charges, not past the
  // line the budget reads: more bytes a value beyond them.
  const struct {
    const char* name;
    std::function<std::string(std::size_t)> list;
    std::int64_t least_bytes_beyond = 0;
  } forms[] = {
      {"text", [](std::size_t n) { return fixed_decimals(n, false); }},
      {"array", [](std::size_t n) { return fixed_decimals(n, true); }},
      {"longest texts", longest_texts, 50},
  };
  for (const auto& c : cases) {
    for (const auto& form : forms) {
      const auto line = [&](std::size_t n) {
        const std::string settings = *c.settings != '\0' ? std::string(", ") + c.settings : "";
        return request(c.key, R"("x": )" + form.list(n) + settings);
      };
      const std::string where = std::string(c.key) + " " + c.settings + " " + form.name;
      const std::string beyond =
          answer_within(budget, line(budget / std::max(c.bytes_beyond, form.least_bytes_beyond))).answer;
      EXPECT_EQ(beyond.substr(0, refused.size()), refused) << where;
      const std::size_t fits = named_count(beyond);
      ASSERT_GT(fits, 0u) << where << ": " << beyond.substr(0, 300);
      const std::string at = answer_within(budget, line(fits)).answer;
      EXPECT_EQ(at.substr(0, solved.size()), solved) << where << " at " << fits << ": " << at.substr(0, 300);
    }
  }
}

// A list too long for a request to hold, as a JSON array or as a text, is
// refused at once with the count its procedure takes at the request's
// settings, and by the procedure's own name for it; the request's other lists
// count with it, texts too long to hold as well. A setting refused at any
// length is refused first.
TEST(RequestBudget, AListTooLongToHoldIsRefusedWithItsProceduresCount) {
  std::string ones;
  for (int i = 0; i < 14'000'000; ++i) ones += "1,";
  ones.pop_back();
  const struct {
    std::string line;
    std::string refusal;
  } cases[] = {
      {request("kpss_test", R"("x": [)" + ones + R"(], "nlags": 5, "regression": "ct")"),
       "KPSS stationarity statistic: the series has 14000000 values; this computation accepts at most 7064090, "
       "as more would need over 1 GB of memory."},
      {request("kalman_filter_local_level", R"("q": 0.5, "r": 2, "m0": 10, "p0": 5, "x": ")" + ones + '"'),
       "Kalman filter for a random-walk (local level) model: the measurements have 14000000 values; this "
       "computation accepts at most 7500000, as more would take more than about half a minute."},
      {request("ar_forecast", R"("x": [)" + ones + R"(], "phi": "0.5, 0.2")"),
       "Forecasts of an AR(p) model: the lists phi and x have 14000002 values together; this computation accepts "
       "at most 13421772, as more would need over 1 GB of memory."},
      {request("cross_correlation_best_lag", R"("x": ")" + ones + R"(", "y": ")" + ones + R"(", "K": 50)"),
       "Lag of the strongest cross-correlation: the lists x and y have 28000000 values together; this computation "
       "accepts at most 13421772, as more would need over 1 GB of memory."},
      {request("ar_least_squares", R"("x": ")" + ones + R"(", "p": 12)"), "p: must be at most 10, got 12."},
  };
  for (const auto& c : cases) {
    const std::string refused = R"({"outcome":"INVALID_INPUT","message":")" + c.refusal + '"';
    EXPECT_EQ(answer_within(nuvo::request_heap_budget(), c.line).answer.substr(0, refused.size()), refused);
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
  unbudgeted_answer(spanning);  // the model is built outside the budget
  const std::int64_t spanning_peak = answer_within(nuvo::request_heap_budget(), spanning).peak;
  EXPECT_GT(answer_within(nuvo::request_heap_budget(), levelled).peak, spanning_peak);
  const Budgeted refused = answer_within(spanning_peak, levelled);
  const std::string refusal =
      R"({"outcome":"INVALID_INPUT","message":"Linear trend forecast: the series has 50000 values; this computation )";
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
