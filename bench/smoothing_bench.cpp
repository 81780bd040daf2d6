// Cost of one exponential-smoothing request end to end: request text to
// answer JSON text through the model's solving front, the body, its
// self-check and the finisher. Beside each whole request, its stages on
// their own show where the time goes: reading the request JSON, solving
// (input coercion, two runs of the body, the finisher), one run of the body
// on a ready list, and writing the answer JSON.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib.h"
#include "num/float_text.h"
#include "panic.h"
#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_winters.h"
#include "procedures/exponential_smoothing/simple.h"

namespace {

using nuvo::PyValue;

// n values of a trend with a season of 12 and a deterministic wiggle.
std::vector<double> series(int n) {
  std::vector<double> x;
  for (int t = 0; t < n; ++t) {
    const double v = 200.0 + 0.8 * t + 15.0 * std::sin(0.5235987755982988 * t) + 3.0 * std::sin(1.7 * t);
    x.push_back(std::round(v * 1000.0) / 1000.0);
  }
  return x;
}

// The series as the comma-separated text a user would type.
std::string series_text(const std::vector<double>& x) {
  std::string text;
  for (double v : x) {
    if (!text.empty()) text += ", ";
    text += nuvo::float_repr(v);
  }
  return text;
}

struct Case {
  const char* name;
  std::string request;
  nuvo::PyResult (*run_body)(const std::vector<double>& x);
  std::vector<double> x;
};

nuvo::Request read(const std::string& text) {
  const auto json = nuvo::parse_json(text);
  auto request = nuvo::read_request(*json);
  if (!request) nuvo::panic("the bench request does not read");
  return std::move(*request);
}

nuvo::SolveResult solve(const nuvo::Request& request) {
  return nuvo::solve_capability(time_series::model(), request.key, request.inputs);
}

std::string answer_text(const std::string& text) { return nuvo::json_text(nuvo::answer_json(solve(read(text)))); }

void register_case(const Case& c) {
  if (answer_text(c.request).find("\"SOLVED\"") == std::string::npos) nuvo::panic("the bench request is not solved");
  const std::string name = c.name;
  benchmark::RegisterBenchmark((name + "/request").c_str(), [c](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(answer_text(c.request));
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/read_json").c_str(), [c](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(read(c.request));
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/solve").c_str(), [c](benchmark::State& state) {
    const nuvo::Request request = read(c.request);
    for (auto _ : state) benchmark::DoNotOptimize(solve(request));
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/one_body_run").c_str(), [c](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(c.run_body(c.x));
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/write_json").c_str(), [c](benchmark::State& state) {
    const nuvo::SolveResult answer = solve(read(c.request));
    for (auto _ : state) benchmark::DoNotOptimize(nuvo::json_text(nuvo::answer_json(answer)));
  })->Unit(benchmark::kMicrosecond);
}

nuvo::PyResult holt_winters_body(const std::vector<double>& x) {
  return time_series::holt_winters(nuvo::make_float_list(x), nuvo::make_int(12), nuvo::make_float(0.3),
                                   nuvo::make_float(0.1), nuvo::make_float(0.2), nuvo::make_int(6),
                                   nuvo::make_bool(false));
}

nuvo::PyResult holt_body(const std::vector<double>& x) {
  return time_series::holt_linear_trend(nuvo::make_float_list(x), nuvo::make_float(0.5), nuvo::make_float(0.3),
                                        nuvo::make_none(), nuvo::make_none(), nuvo::make_int(1));
}

nuvo::PyResult simple_body(const std::vector<double>& x) {
  return time_series::simple_exponential_smoothing(nuvo::make_float_list(x), nuvo::make_float(0.3),
                                                   nuvo::make_none());
}

const bool registered = [] {
  const std::vector<double> x1000 = series(1000);
  const std::vector<double> x10000 = series(10000);
  register_case({"holt_winters_additive_1000",
                 R"({"key": "holt_winters_additive", "inputs": {"x": ")" + series_text(x1000) +
                     R"(", "m": "12", "alpha": "0.3", "beta": "0.1", "gamma": "0.2", "h": "6"}})",
                 &holt_winters_body, x1000});
  register_case({"simple_exponential_smoothing_10000",
                 R"({"key": "simple_exponential_smoothing", "inputs": {"x": ")" + series_text(x10000) +
                     R"(", "alpha": "0.3"}})",
                 &simple_body, x10000});
  register_case({"holt_linear_trend_10000",
                 R"({"key": "holt_linear_trend", "inputs": {"x": ")" + series_text(x10000) +
                     R"(", "alpha": "0.5", "beta": "0.3"}})",
                 &holt_body, x10000});
  return true;
}();

// One run of each smoothing body on a million values, ordinary and far starts.
const nuvo::PyValue kMillion = nuvo::make_float_list(series(1000000));

void ses_million(benchmark::State& state, nuvo::PyValue l0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::simple_exponential_smoothing(kMillion, nuvo::make_float(0.3), l0));
}

void holt_million(benchmark::State& state, nuvo::PyValue l0, nuvo::PyValue b0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::holt_linear_trend(kMillion, nuvo::make_float(0.5), nuvo::make_float(0.3),
                                                            l0, b0, nuvo::make_int(1)));
}

void damped_million(benchmark::State& state, nuvo::PyValue l0, nuvo::PyValue b0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::holt_damped_trend(kMillion, nuvo::make_float(0.5), nuvo::make_float(0.3),
                                                            nuvo::make_float(0.9), l0, b0, nuvo::make_int(1)));
}

BENCHMARK_CAPTURE(ses_million, ordinary, nuvo::make_none())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ses_million, far, nuvo::make_float(1e15))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_million, ordinary, nuvo::make_none(), nuvo::make_none())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_million, far, nuvo::make_float(1e15), nuvo::make_float(0.0))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(damped_million, ordinary, nuvo::make_none(), nuvo::make_none())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(damped_million, far, nuvo::make_float(1e15), nuvo::make_float(0.0))->Unit(benchmark::kMillisecond);

}  // namespace
