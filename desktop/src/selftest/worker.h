#pragma once
// The self-test's work on one model: every capability of the model's
// catalogue row computes its worked example as the desktop computes a form
// (form, solve, answer, explanation, figures), timed, with a defect of one
// capability recorded and the next one tried.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "data.h"
#include "selftest/record.h"

namespace qorven {

// The records of the models tried, filled by the pool's threads.
class ModelResults {
 public:
  void add(std::size_t model_index, ModelTestResult result);
  // The records, by model index; read once every thread has ended.
  std::vector<std::pair<std::size_t, ModelTestResult>> take_sorted();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::size_t, ModelTestResult>> records_;
};

// Takes model indexes from the shared counter until they run past the model
// registry, and files one record per model taken. When verbose, writes
// "start {model id}" and the message of every caught defect to standard error.
void self_test_model(std::atomic<std::size_t>& next_model, bool verbose, ModelResults& results);

// One model's record.
ModelTestResult test_model(const ModelEntry& entry, bool verbose);

// One capability's worked example, computed with its figures (light theme,
// scale 1), a defect caught as Crashed.
CapabilityRun run_capability(const ModelEntry& entry, std::string_view key, bool verbose);

}  // namespace qorven
