#pragma once
// The self-test's report: fixed words, one line per fact, the last line the
// SUMMARY with PASS or FAIL.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data.h"
#include "selftest/checks.h"
#include "selftest/record.h"

namespace qorven {

using ModelRecord = std::pair<std::size_t, ModelTestResult>;

// The records added up, in record order.
struct SelfTestTotals {
  std::uint64_t capabilities = 0;
  std::uint64_t solved = 0;
  std::uint64_t figures = 0;
  std::uint64_t with_figures = 0;
  std::uint64_t explained = 0;
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0;  // the first record keeps it on equal times
  std::string slowest;
};

SelfTestTotals add_up(std::span<const ModelRecord> records);

// PASS: every capability solved, none crashed, every figure drawn and every
// formula typeset. What was not answered and how questions read do not count.
bool self_test_passes(const SelfTestTotals& totals, const FormulaCheck& formulas);

// "{product} 1.2.0 self-test: {n} models"
std::string header_line(std::string_view product, std::size_t models);
// The table's header and one row per record, named by the model at the
// record's index (an index past the models panics).
std::string model_table(std::span<const ModelRecord> records, std::span<const ModelEntry> models);
// The first 40 not answered, every crashed, the first 40 figures not drawn.
std::string failure_lines(const SelfTestTotals& totals);
std::string ask_line(const QuestionCheck& check);
// The first 20 formula failures and the MATH line.
std::string math_lines(const FormulaCheck& check);
std::string summary_line(const SelfTestTotals& totals, std::size_t models, double seconds, unsigned threads,
                         bool pass);

}  // namespace qorven
