#pragma once
// What the self-test learns of one model: counts, the lists of what went
// wrong and the times, filled one capability at a time.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/answer_view_data.h"
#include "compute/figures.h"

namespace qorven {

struct ModelTestResult {
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0;
  std::string slowest;
  std::uint64_t capability_count = 0;
  std::uint64_t solved_count = 0;
  std::uint64_t figure_count = 0;
  std::uint64_t with_figures_count = 0;
  std::uint64_t explained_count = 0;
  double total_ms = 0;
};

// How one capability's worked example ended.
struct Crashed {};    // the computation panicked
struct NotInData {};  // the model has no form for the key
struct Answered {
  ComputedAnswer answer;
  std::vector<FigureImage> figures;  // none unless solved
};
using CapabilityRun = std::variant<Crashed, NotInData, Answered>;

// "time_series/ar1_forecast"
std::string capability_label(std::string_view model_id, std::string_view key);

// Adds one tried capability, which took `ms`, to the result. The slowest
// capability changes only for a strictly longer time.
void record_capability(ModelTestResult& result, std::string_view label, double ms, const CapabilityRun& run);

}  // namespace qorven
