// The exactly rounded sum of n doubles: exact_sum (a compensated pass with a
// proof of its rounding) against the partial-sums accumulator alone, which
// was math.fsum's whole algorithm before, and math.fsum on a list of floats.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "num/exact_sum.h"
#include "py/builtins.h"
#include "py/value.h"

namespace nuvo {
namespace {

std::vector<double> random_doubles(std::size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> dist(100.0, 30.0);
  std::vector<double> xs(n);
  for (double& x : xs) x = dist(rng);
  return xs;
}

void BM_ExactSum(benchmark::State& state) {
  const std::vector<double> xs = random_doubles(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(exact_sum(xs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AccumulatorSum(benchmark::State& state) {
  const std::vector<double> xs = random_doubles(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ExactAccumulator sum;
    for (const double x : xs) sum.add(x);
    benchmark::DoNotOptimize(sum.rounded());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FsumOfList(benchmark::State& state) {
  const PyValue list = make_float_list(random_doubles(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto r = py_fsum(list);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ExactSum)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_AccumulatorSum)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FsumOfList)->Arg(1000);

}  // namespace
}  // namespace nuvo
