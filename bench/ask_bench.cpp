// Cost of reading a question in words: through a documented form (and its
// solve), through the word road, and a capability search.
#include <benchmark/benchmark.h>

#include "ask/pipeline.h"
#include "ask/search.h"
#include "lib.h"

namespace {

void BM_AskDocumentedWording(benchmark::State& state) {
  const nuvo::Model& model = time_series::model();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        nuvo::ask(model, "Forecast 4 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58."));
}
BENCHMARK(BM_AskDocumentedWording)->Unit(benchmark::kMicrosecond);

void BM_AskOwnWording(benchmark::State& state) {
  const nuvo::Model& model = time_series::model();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        nuvo::ask(model, "What is the mean absolute error of the forecasts [10, 12, 11] for the actual values [11, 12, 13]?"));
}
BENCHMARK(BM_AskOwnWording)->Unit(benchmark::kMicrosecond);

void BM_SearchCapabilities(benchmark::State& state) {
  const nuvo::Model& model = time_series::model();
  for (auto _ : state) benchmark::DoNotOptimize(nuvo::search_capabilities(model, "seasonal indices", 20));
}
BENCHMARK(BM_SearchCapabilities)->Unit(benchmark::kMicrosecond);

}  // namespace
