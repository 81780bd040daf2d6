// Cost of one exponential-smoothing request end to end: request text to
// answer JSON text through the model's solving front, the body, its
// self-check and the finisher. Beside each whole request, its stages on
// their own show where the time goes: reading the request JSON, solving
// (input coercion, two runs of the body, the finisher), one run of the body
// on a ready list, and writing the answer JSON.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib.h"
#include "num/float_text.h"
#include "panic.h"
#include "procedures/exponential_smoothing/holt.h"
#include "procedures/exponential_smoothing/holt_winters.h"
#include "procedures/exponential_smoothing/simple.h"
#include "procedures/kalman/constant_velocity.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_wide.h"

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

// One run of each smoothing body on a million values, ordinary and far
// starts, each beside a plain double loop of its recursion on the same
// doubles: the arithmetic's own cost, with no checks, frame or bound.
const nuvo::PyValue kMillion = nuvo::make_float_list(series(1000000));
const std::span<const double> kMillionValues = *nuvo::seq_view(kMillion).floats();

void ses_million(benchmark::State& state, nuvo::PyValue l0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::simple_exponential_smoothing(kMillion, nuvo::make_float(0.3), l0));
}

void ses_plain_loop(benchmark::State& state) {
  const double alpha = 0.3;
  for (auto _ : state) {
    double level = kMillionValues.front();
    double sse = 0.0;
    for (const double y : kMillionValues) {
      const double e = y - level;
      sse += e * e;
      level = level + e * alpha;
    }
    benchmark::DoNotOptimize(level);
    benchmark::DoNotOptimize(sse);
  }
}

// On the trending series the plain run cannot resolve the trend under a
// level whose last place grows with it, and the carried run answers. On the
// level series below the damped method's plain run stands, while the linear
// method's bound does not hold its plain run and its carried run answers.
void holt_million(benchmark::State& state, const nuvo::PyValue& x, nuvo::PyValue l0, nuvo::PyValue b0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        time_series::holt_linear_trend(x, nuvo::make_float(0.5), nuvo::make_float(0.3), l0, b0, nuvo::make_int(1)));
}

void damped_million(benchmark::State& state, const nuvo::PyValue& x, nuvo::PyValue l0, nuvo::PyValue b0) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::holt_damped_trend(x, nuvo::make_float(0.5), nuvo::make_float(0.3),
                                                            nuvo::make_float(0.9), l0, b0, nuvo::make_int(1)));
}

// Holt's recursion damped by phi (1 for the linear method), its squared
// errors summed, and the one-step forecast.
void holt_plain_loop(benchmark::State& state, double phi) {
  const double alpha = 0.5;
  const double beta = 0.3;
  for (auto _ : state) {
    double level = kMillionValues[0];
    double trend = kMillionValues[1] - kMillionValues[0];
    double sse = 0.0;
    for (const double y : kMillionValues) {
      const double f = level + phi * trend;
      const double e = y - f;
      sse += e * e;
      const double L = alpha * y + (1.0 - alpha) * f;
      trend = beta * (L - level) + ((1.0 - beta) * phi) * trend;
      level = L;
    }
    benchmark::DoNotOptimize(level + phi * trend);
    benchmark::DoNotOptimize(sse);
  }
}

// A million values with no trend: the wiggles alone, about a level of 200.
// The local level's means stay as large as its innovations, and the plain
// run's bound trusts it where that of the trending series gives it up (the
// means' last places grow with the level, and the log-likelihood's bound
// sums their effect on every innovation).
const nuvo::PyValue kMillionLevel = [] {
  std::vector<double> x = series(1000000);
  for (std::size_t t = 0; t < x.size(); ++t) x[t] = std::round((x[t] - 0.8 * static_cast<double>(t)) * 1000.0) / 1000.0;
  return nuvo::make_float_list(std::move(x));
}();

// The same wiggles about a level of 1e6 + 200: the filter takes them less
// an exact level, each moved into its frame as it is read.
const nuvo::PyValue kMillionHighLevel = [] {
  const std::span<const double> level = *nuvo::seq_view(kMillionLevel).floats();
  std::vector<double> x(level.begin(), level.end());
  for (double& v : x) v += 1e6;
  return nuvo::make_float_list(std::move(x));
}();

void local_level_million(benchmark::State& state, nuvo::PyValue x) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::kalman_filter_local_level(
        x, nuvo::make_float(0.5), nuvo::make_float(1.0), nuvo::make_float(100.0), nuvo::make_float(1.0)));
}

// The local-level filter: every estimate kept (in a list that lives beside
// the loop, as the arithmetic needs no fresh one), the log-likelihood summed.
void local_level_plain_loop(benchmark::State& state) {
  const double q = 0.5;
  const double r = 1.0;
  std::vector<double> estimates(kMillionValues.size());
  for (auto _ : state) {
    double mean = 100.0;
    double p = 1.0;
    double log_likelihood = 0.0;
    for (std::size_t t = 0; t < kMillionValues.size(); ++t) {
      const double prior = p + q;
      const double S = prior + r;
      const double K = prior / S;
      const double v = kMillionValues[t] - mean;
      log_likelihood += -0.5 * (std::log(2.0 * std::numbers::pi * S) + v * v / S);
      mean = mean + K * v;
      p = (1.0 - K) * prior;
      estimates[t] = mean;
    }
    benchmark::DoNotOptimize(estimates.data());
    benchmark::DoNotOptimize(log_likelihood);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(ses_million, ordinary, nuvo::make_none())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ses_million, far, nuvo::make_float(1e15))->Unit(benchmark::kMillisecond);
BENCHMARK(ses_plain_loop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_million, ordinary, kMillion, nuvo::make_none(), nuvo::make_none())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_million, far, kMillion, nuvo::make_float(1e15), nuvo::make_float(0.0))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_million, level, kMillionLevel, nuvo::make_none(), nuvo::make_none())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_plain_loop, linear, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(damped_million, ordinary, kMillion, nuvo::make_none(), nuvo::make_none())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(damped_million, far, kMillion, nuvo::make_float(1e15), nuvo::make_float(0.0))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(damped_million, level, kMillionLevel, nuvo::make_none(), nuvo::make_none())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(holt_plain_loop, damped, 0.9)->Unit(benchmark::kMillisecond);
// The constant-velocity filter over the same million values, with dt 1, q
// 0.1, r 2 and the state (200, 0) of variance 100.
void constant_velocity_million(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(time_series::kalman_filter_constant_velocity(
        kMillion, nuvo::make_float(1.0), nuvo::make_float(0.1), nuvo::make_float(2.0), nuvo::make_float(200.0),
        nuvo::make_float(0.0), nuvo::make_float(100.0)));
}

// Its recursion: the state and covariance predicted by F = [[1, dt], [0,
// 1]] with the noise q [[dt^4 / 4, dt^3 / 2], [dt^3 / 2, dt^2]], then
// corrected by the measured position.
void constant_velocity_plain_loop(benchmark::State& state) {
  const double dt = 1.0;
  const double q = 0.1;
  const double r = 2.0;
  const double q11 = q * (dt * dt * dt * dt) / 4.0;
  const double q12 = q * (dt * dt * dt) / 2.0;
  const double q22 = q * (dt * dt);
  for (auto _ : state) {
    double position = 200.0;
    double velocity = 0.0;
    double p11 = 100.0;
    double p12 = 0.0;
    double p22 = 100.0;
    for (const double z : kMillionValues) {
      const double a = ((p11 + 2.0 * dt * p12) + dt * dt * p22) + q11;
      const double b = (p12 + dt * p22) + q12;
      const double c = p22 + q22;
      const double S = a + r;
      const double k1 = a / S;
      const double k2 = b / S;
      const double predicted = position + velocity * dt;
      const double y = z - predicted;
      position = predicted + k1 * y;
      velocity = velocity + k2 * y;
      p11 = (1.0 - k1) * a;
      p12 = (1.0 - k1) * b;
      p22 = c - k2 * b;
    }
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(velocity);
    benchmark::DoNotOptimize(p11 + p12 + p22);
  }
}

// The multiprecision runs alone, over the first 20,000 of those values with
// the same parameters, at the ladder's first bits and at 1,024: some 40
// operations a step on numbers of those bits.
const std::span<const double> kWideRunValues = kMillionValues.first(20000);

void constant_velocity_wide_run(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        time_series::cv_filter_wide(kWideRunValues, 1.0, 0.1, 2.0, 200.0, 0.0, 100.0, 0.0, state.range(0)));
}

void local_level_wide_run(benchmark::State& state, bool smooth) {
  const time_series::LocalLevelInputs in{kWideRunValues, 0.5, 1.0, 100.0, 1.0};
  for (auto _ : state)
    benchmark::DoNotOptimize(smooth ? time_series::local_level_smoother_wide(in, state.range(0))
                                    : time_series::local_level_filter_wide(in, state.range(0)));
}

BENCHMARK_CAPTURE(local_level_million, trend, kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(local_level_million, level, kMillionLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(local_level_million, high_level, kMillionHighLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(local_level_plain_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(constant_velocity_million)->Unit(benchmark::kMillisecond);
BENCHMARK(constant_velocity_plain_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(constant_velocity_wide_run)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(local_level_wide_run, filter, false)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(local_level_wide_run, smoother, true)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
