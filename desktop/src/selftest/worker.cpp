/*
 * Computes the worked examples of the models, shared out among the pool's threads. A thread draws
 * the next index from the shared counter, tests that model into a record of its own and takes the
 * mutex just to file it. An exception is stopped at the capability that threw it, so the model's
 * remaining capabilities still run.
 */
#include "selftest/worker.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "compute/bridge.h"
#include "compute/form_model.h"
#include "selftest/clock.h"

namespace qorven {
namespace {

void write_error(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

// An example that is not solved returns its answer with no figures. An exception while drawing
// figures loses the answer too, and the capability counts as Crashed.
Answered compute_worked_example(const ModelEntry& entry, const CapabilityForm& form) {
  ComputeResult computed = compute_answer(entry, form);
  Answered answered{std::move(computed.answer), {}};
  if (computed.solved) answered.figures = solved_figures(model_accessor(entry), std::move(*computed.solved), false, 1.0f);
  return answered;
}

}  // namespace

void ModelResults::add(std::size_t model_index, ModelTestResult result) {
  const std::lock_guard lock(mutex_);
  records_.emplace_back(model_index, std::move(result));
}

std::vector<std::pair<std::size_t, ModelTestResult>> ModelResults::take_sorted() {
  const std::lock_guard lock(mutex_);
  std::vector<std::pair<std::size_t, ModelTestResult>> records = std::move(records_);
  records_.clear();
  // Threads file models in the order they finish; sorting by index restores the registry's order
  // for the report.
  std::ranges::stable_sort(records, {}, [](const auto& record) { return record.first; });
  return records;
}

CapabilityRun run_capability(const ModelEntry& entry, std::string_view key, bool verbose) {
  const auto crashed = [&](std::string_view message) {
    if (verbose) write_error(capability_label(entry.id, key) + " panicked: " + std::string(message) + "\n");
    return CapabilityRun(Crashed{});
  };
  try {
    const std::optional<CapabilityForm> form = build_capability_form(key);
    if (!form) return NotInData{};
    return compute_worked_example(entry, *form);
  } catch (const std::exception& defect) {
    return crashed(defect.what());
  } catch (...) {
    return crashed("an exception of unknown type");
  }
}

ModelTestResult test_model(const ModelEntry& entry, bool verbose) {
  if (verbose) write_error("start " + std::string(entry.id) + "\n");
  ModelTestResult result;
  const SelfTestClock::time_point model_start = SelfTestClock::now();
  const std::vector<IndexModel>& rows = catalogue();
  const auto row = std::ranges::find(rows, entry.id, &IndexModel::id);
  // A model without a catalogue row still gets a record, holding just its time.
  if (row != rows.end()) {
    for (const IndexTopic& topic : row->topics) {
      for (const TopicCap& cap : topic.caps) {
        const SelfTestClock::time_point start = SelfTestClock::now();
        const CapabilityRun run = run_capability(entry, cap.key, verbose);
        record_capability(result, capability_label(entry.id, cap.key), milliseconds_since(start), run);
      }
    }
  }
  result.total_ms = milliseconds_since(model_start);
  return result;
}

void self_test_model(std::atomic<std::size_t>& next_model, bool verbose, ModelResults& results) {
  const std::span<const ModelEntry> models = model_registry();
  // fetch_add hands out the value before the addition, so no two threads get the same model. With
  // 3 models and 2 threads the indexes 0, 1 and 2 are tested, and the counter ends at 5 because
  // both threads draw one index past the end.
  for (std::size_t i = next_model.fetch_add(1); i < models.size(); i = next_model.fetch_add(1))
    results.add(i, test_model(models[i], verbose));
}

}  // namespace qorven
