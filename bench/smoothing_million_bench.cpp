// One run of each smoothing body on a million values, ordinary and far starts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/simple.h"
#include "py/value.h"

namespace {

// Builds one series of a million values during static initialisation and times whole calls of a
// smoothing body over it. Both benchmark functions share that series and take their starting
// values as arguments. The captures at the end pass either none or a far starting level.
std::vector<double> series(int n) {
  std::vector<double> x;
  for (int t = 0; t < n; ++t) {
    // At t = 3 the season term peaks: 200 + 2.4 + 15 - 2.777 is stored as 214.623 after rounding
    // to three decimals.
    const double v = 200.0 + 0.8 * t + 15.0 * std::sin(0.5235987755982988 * t) + 3.0 * std::sin(1.7 * t);
    x.push_back(std::round(v * 1000.0) / 1000.0);
  }
  return x;
}

const nuvo::PyValue kX = nuvo::make_float_list(series(1000000));

void ses(benchmark::State& state, nuvo::PyValue l0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        time_series::simple_exponential_smoothing(kX, nuvo::make_float(0.3), l0));
}
void holt(benchmark::State& state, nuvo::PyValue l0, nuvo::PyValue b0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::holt_linear_trend(kX, nuvo::make_float(0.5),
                                                            nuvo::make_float(0.3), l0, b0, nuvo::make_int(1)));
}

BENCHMARK_CAPTURE(ses, ordinary, nuvo::make_none())->Unit(benchmark::kMillisecond);
// The data stays below about 800,220. With alpha 0.3 the gap to it shrinks by a factor of 0.7 a
// step, so 1e15 takes about 100 steps to fade below 1.
BENCHMARK_CAPTURE(ses, far, nuvo::make_float(1e15))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt, ordinary, nuvo::make_none(), nuvo::make_none())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt, far, nuvo::make_float(1e15), nuvo::make_float(0.0))->Unit(benchmark::kMillisecond);

}  // namespace
