// Container access and builtins through PyValue: list append by method name,
// a list subscript, math.fsum of 1,000 floats and sorted() of 1,000 floats
// with an identity key.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "py/builtins.h"
#include "py/methods.h"
#include "py/value.h"

namespace nuvo {
namespace {

PyValue random_floats(std::size_t n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
  std::vector<double> xs(n);
  for (double& x : xs) x = dist(rng);
  return make_float_list(xs);
}

// 1,000 appends to a new list per iteration, as a loop that builds a result does.
void BM_ListAppend1000(benchmark::State& state) {
  const PyValue x = make_float(1.5);
  for (auto _ : state) {
    const PyValue list = make_list({});
    for (int k = 0; k < 1000; ++k) {
      auto r = call_method(list, "append", {&x, 1});
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ListSubscript(benchmark::State& state) {
  const PyValue list = random_floats(1000);
  const PyValue index = make_int(-3);
  for (auto _ : state) {
    auto r = py_getitem(list, index);
    benchmark::DoNotOptimize(r);
  }
}

void BM_Fsum1000(benchmark::State& state) {
  const PyValue list = random_floats(1000);
  for (auto _ : state) {
    auto r = py_fsum(list);
    benchmark::DoNotOptimize(r);
  }
}

void BM_Sorted1000(benchmark::State& state) {
  const PyValue list = random_floats(1000);
  const PyValue identity =
      make_function([](std::span<const PyValue> args) -> PyResult { return args[0]; });
  for (auto _ : state) {
    auto r = py_sorted(list, identity, false);
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_ListAppend1000);
BENCHMARK(BM_ListSubscript);
BENCHMARK(BM_Fsum1000);
BENCHMARK(BM_Sorted1000);

}  // namespace
}  // namespace nuvo
