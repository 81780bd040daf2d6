/*
 * Folds the outcome of one capability into its model's counts and lists. Each run counts towards
 * the capabilities and the slowest time; a crash, a missing form or an unsolved answer then adds
 * one list entry and ends there, while a solved one goes on to its explanation and figures.
 */
#include "selftest/record.h"

namespace qorven {

std::string capability_label(std::string_view model_id, std::string_view key) {
  return std::string(model_id) + "/" + std::string(key);
}

void record_capability(ModelTestResult& result, std::string_view label, double ms, const CapabilityRun& run) {
  ++result.capability_count;
  if (ms > result.slowest_ms) {
    result.slowest_ms = ms;
    result.slowest = label;
  }
  if (std::holds_alternative<Crashed>(run)) {
    result.crashed.emplace_back(label);
    return;
  }
  if (std::holds_alternative<NotInData>(run)) {
    result.not_answered.push_back(std::string(label) + ": not in the model's data");
    return;
  }
  const Answered& answered = std::get<Answered>(run);
  if (!answered.answer.solved) {
    result.not_answered.push_back(std::string(label) + ": " + answered.answer.outcome + " " + answered.answer.message);
    return;
  }
  ++result.solved_count;
  if (answered.answer.explanation) ++result.explained_count;
  if (answered.figures.empty()) return;
  ++result.with_figures_count;
  for (const FigureImage& figure : answered.figures) {
    // Counts figures without an image too: three figures, one of them not drawn, add 3 here and
    // one list entry.
    ++result.figure_count;
    if (!figure.image) result.figures_not_drawn.push_back(std::string(label) + "#" + figure.slug);
  }
}

}  // namespace qorven
