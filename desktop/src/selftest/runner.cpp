/*
 * Runs the whole self-test and writes its report piece by piece. The header goes out first, then
 * the pool's threads fill one shared result store, and its sorted records feed the totals, the
 * table and the failure lines. Questions and formulas are checked afterwards on the calling
 * thread. The totals and the formula check decide the verdict, which the summary line and the exit
 * status both carry.
 */
#include "selftest/runner.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "app/names.h"
#include "data.h"
#include "selftest/checks.h"
#include "selftest/clock.h"
#include "selftest/pool.h"
#include "selftest/report.h"
#include "selftest/worker.h"

namespace qorven {
namespace {

void write(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  // Flushed per piece, so finished parts of the report are out while later checks still run.
  std::fflush(out);
}

}  // namespace

int run_self_test_to(std::FILE* out, std::string_view product, unsigned threads, bool verbose) {
  const auto start = SelfTestClock::now();
  const std::span<const ModelEntry> models = model_registry();
  write(out, header_line(product, models.size()));

  std::atomic<std::size_t> next_model{0};
  ModelResults results;
  // The lambda borrows these locals, so all threads must have ended when this call returns.
  run_scoped_threads(threads, [&] { self_test_model(next_model, verbose, results); });
  const std::vector<ModelRecord> records = results.take_sorted();

  const SelfTestTotals totals = add_up(records);
  write(out, model_table(records, models));
  write(out, failure_lines(totals));
  write(out, ask_line(check_questions()));
  const FormulaCheck formulas = check_formulas();
  write(out, math_lines(formulas));

  const bool pass = self_test_passes(totals, formulas);
  write(out, summary_line(totals, models.size(), seconds_since(start), threads, pass));
  return pass ? 0 : 1;
}

int run_self_test() {
  const bool verbose = std::getenv("QORVEN_SELFTEST_VERBOSE") != nullptr;
  return run_self_test_to(stdout, product_name(), self_test_thread_count(usable_processor_count()),
                          verbose);
}

}  // namespace qorven
