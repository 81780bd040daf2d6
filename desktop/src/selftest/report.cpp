/*
 * Adds the per-model records up into totals, decides pass or fail from them and formats the report
 * as text. Nothing is printed here: each function returns finished lines, ending in a line break,
 * for the caller to put out. The table is built from the records themselves, the failure and
 * summary lines from the result of add_up, and the question and formula lines from their own
 * checks. Long lists are shortened only when listed; the counts beside them stay complete.
 */
#include "selftest/report.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "panic.h"
#include "text.h"

namespace qorven {
namespace {

constexpr std::size_t kListedNotAnswered = 40;
constexpr std::size_t kListedNotDrawn = 40;
constexpr std::size_t kListedFormulaFailures = 20;

std::string count_text(std::uint64_t n) {
  // The largest 64-bit count has 20 digits, so the conversion always fits and its error code needs
  // no check.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  return std::string(digits.data(), end);
}

// Fixed notation with the given number of decimals.
std::string fixed_text(double value, int decimals) {
  // Fixed notation writes out every digit: the largest double has 309 before the point. With a
  // sign, the point and the two decimals at most asked for here, that is 313 characters.
  std::array<char, 400> digits{};
  const auto end =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals).ptr;
  return std::string(digits.data(), end);
}

std::string padding(std::string_view text, std::size_t width) {
  // Measured in characters, not bytes, so text beyond ASCII still lines up. Text wider than the
  // column gets no padding and is not cut, which pushes the rest of its row to the right.
  const std::size_t length = nuvo::count_chars(text);
  return std::string(length < width ? width - length : 0, ' ');
}
std::string left(std::string_view text, std::size_t width) { return std::string(text) + padding(text, width); }
std::string right(std::string_view text, std::size_t width) { return padding(text, width) + std::string(text); }

// count x 100 / total, over 1 when there is nothing to count.
double percent(std::size_t count, std::size_t total) {
  // For example, 3 of 8 gives 37.5, and 0 of 0 gives 0 instead of a division by zero.
  return static_cast<double>(count) * 100.0 / static_cast<double>(total == 0 ? 1 : total);
}

std::string table_row(std::string_view model, std::string_view caps, std::string_view solved,
                      std::string_view figures, std::string_view explained, std::string_view ms) {
  // With every cell within its width a row is 68 characters: 63 for the columns and 5 for the
  // spaces between them. The header goes through here as well, which keeps it aligned with the
  // numbers.
  return left(model, 26) + " " + right(caps, 5) + " " + right(solved, 7) + " " + right(figures, 8) + " " +
         right(explained, 8) + " " + right(ms, 9) + "\n";
}

void append_listed(std::string& out, std::string_view prefix, const std::vector<std::string>& entries,
                   std::size_t most) {
  // Entries past `most` are dropped without a note: 45 entries with a limit of 40 give 40 lines,
  // while the summary still counts 45.
  for (std::size_t i = 0; i < entries.size() && i < most; ++i) out += std::string(prefix) + entries[i] + "\n";
}

void append_all(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

SelfTestTotals add_up(std::span<const ModelRecord> records) {
  SelfTestTotals totals;
  for (const auto& [index, result] : records) {
    totals.capabilities += result.capability_count;
    totals.solved += result.solved_count;
    totals.figures += result.figure_count;
    totals.with_figures += result.with_figures_count;
    totals.explained += result.explained_count;
    append_all(totals.not_answered, result.not_answered);
    append_all(totals.crashed, result.crashed);
    append_all(totals.figures_not_drawn, result.figures_not_drawn);
    // Strictly longer, so of two models with the same slowest time the earlier record gives the
    // name.
    if (result.slowest_ms > totals.slowest_ms) {
      totals.slowest_ms = result.slowest_ms;
      totals.slowest = result.slowest;
    }
  }
  return totals;
}

bool self_test_passes(const SelfTestTotals& totals, const FormulaCheck& formulas) {
  // Unanswered capabilities need no test of their own: record_capability counts each one as tried
  // but not as solved, so the two numbers differ. How well questions were read has no part in the
  // verdict, and a formula shown as text fails it only when typesetting was tried and gave an
  // error.
  return totals.solved == totals.capabilities && totals.crashed.empty() && totals.figures_not_drawn.empty() &&
         formulas.failures.empty();
}

std::string header_line(std::string_view product, std::size_t models) {
  return std::string(product) + " 1.2.0 self-test: " + count_text(models) + " models\n";
}

std::string model_table(std::span<const ModelRecord> records, std::span<const ModelEntry> models) {
  std::string out = table_row("model", "caps", "solved", "figures", "explain", "ms");
  for (const auto& [index, result] : records) {
    // Checked before the lookup below, because indexing a span checks nothing itself. With 3
    // models, index 2 is the last one accepted.
    if (index >= models.size()) nuvo::panic("self-test record of model " + count_text(index) + " beyond the models");
    out += table_row(models[index].id, count_text(result.capability_count), count_text(result.solved_count),
                     count_text(result.figure_count), count_text(result.explained_count),
                     fixed_text(result.total_ms, 0));
  }
  return out;
}

std::string failure_lines(const SelfTestTotals& totals) {
  std::string out;
  append_listed(out, "  not answered: ", totals.not_answered, kListedNotAnswered);
  // The limit is the list's own length, so crashes are listed in full, unlike the other two kinds.
  append_listed(out, "  crashed: ", totals.crashed, totals.crashed.size());
  append_listed(out, "  figure not drawn: ", totals.figures_not_drawn, kListedNotDrawn);
  return out;
}

// With 200 questions, 150 read as their own and 180 within the top six, the shares read 75.0% and
// 90.0%. The second includes the first.
std::string ask_line(const QuestionCheck& check) {
  return "ASK example_questions=" + count_text(check.example_questions) +
         " read_as_own_capability=" + count_text(check.read_as_own) + " (" +
         fixed_text(percent(check.read_as_own, check.example_questions), 1) +
         "%) own_in_top6=" + count_text(check.own_in_top6) + " (" +
         fixed_text(percent(check.own_in_top6, check.example_questions), 1) + "%)\n";
}

std::string math_lines(const FormulaCheck& check) {
  std::string out;
  append_listed(out, "  formula not typeset: ", check.failures, kListedFormulaFailures);
  // `shown_as_text` covers formulas that have no tree as well as those that failed, while `failed`
  // also includes conditions. Ten formulas, of which seven typeset, two have only text and one
  // fails, plus one failed condition, give shown_as_text=3 and failed=2.
  out += "MATH formulas=" + count_text(check.formulas) + " typeset=" + count_text(check.typeset) + " (" +
         fixed_text(percent(check.typeset, check.formulas), 2) +
         "%) shown_as_text=" + count_text(check.formulas - check.typeset) +
         " conditions=" + count_text(check.conditions) +
         " conditions_with_typeset_math=" + count_text(check.conditions_typeset) +
         " failed=" + count_text(check.failures.size()) + "\n";
  return out;
}

std::string summary_line(const SelfTestTotals& totals, std::size_t models, double seconds, unsigned threads,
                         bool pass) {
  // The verdict, the seconds and the thread count are printed as given; the seconds are not the
  // sum of the models' times. The slowest time is rounded to whole milliseconds, and its brackets
  // stay empty when no capability took longer than 0 ms.
  return "SUMMARY models=" + count_text(models) + " capabilities=" + count_text(totals.capabilities) +
         " solved=" + count_text(totals.solved) + " not_answered=" + count_text(totals.not_answered.size()) +
         " crashed=" + count_text(totals.crashed.size()) + " figures=" + count_text(totals.figures) +
         " (capabilities with figures " + count_text(totals.with_figures) +
         ") figures_not_drawn=" + count_text(totals.figures_not_drawn.size()) +
         " explained=" + count_text(totals.explained) + " slowest=" + fixed_text(totals.slowest_ms, 0) + "ms (" +
         totals.slowest + ") total=" + fixed_text(seconds, 1) + "s threads=" + count_text(threads) + " => " +
         (pass ? "PASS" : "FAIL") + "\n";
}

}  // namespace qorven
