// Cost of one request end to end: request text to answer JSON text, through
// the solving front, the dispatcher, a body, its self-check and the finisher.
// A trivial body shows the fixed cost of a request; requests of the real
// model, from the cheapest bodies up, show what that cost weighs beside them.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <string_view>

#include "engine/solve.h"
#include "lib.h"
#include "pack/load_pack.h"
#include "panic.h"
#include "procedures/dispatcher.h"
#include "py/arith.h"

namespace {

using nuvo::PyResult;
using nuvo::PyValue;

// Times requests against two models along one path: the text is parsed, read as a request, solved
// and written back as text. The first model is loaded from the small pack below and has its
// dispatcher set to a table of one procedure, last_plus. The second is the real model, timed over
// a list of requests. Both go through time_requests, which solves a request once before the loop.
constexpr std::string_view kPack = R"pack({
  "kinds": {"number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": "1"}},
  "relations": [],
  "procedures": [
    {"key": "last_plus", "name": "Last value plus a step", "method": "x[-1] + h * step",
     "primary": "forecast", "native": true, "structured_example": "solve('last_plus', x=[1, 2], step=0.5)",
     "inputs": [
       {"symbol": "x", "kind": "number", "meaning": "the series", "type": "vector"},
       {"symbol": "step", "kind": "number", "meaning": "the step", "type": "number"},
       {"symbol": "h", "kind": "number", "meaning": "the horizon", "type": "integer", "required": false, "min": 1}],
     "outputs": [{"symbol": "forecast", "kind": "number", "meaning": "the forecast"}]}
  ]
})pack";

// For x = [1, 2, 4], step = 0.5 and h = 3, ahead is 1.5 and the forecast is 4 + 1.5 = 5.5. x must
// hold at least one item, since its last one is read. The dict key has to match the output symbol
// in the pack.
PyResult last_plus(PyValue x, PyValue step, PyValue h) {
  NUVO_TRY(ahead, nuvo::py_mul(h, step));
  NUVO_TRY(forecast, nuvo::py_add(nuvo::seq_items(x).back(), ahead));
  return nuvo::make_dict({{nuvo::make_str("forecast"), std::move(forecast)}});
}

// The inputs are listed in the order of last_plus's parameters, under the pack's symbols. h is
// optional in both places and defaults to 1 here.
constexpr time_series::NativeProcedure kProcedures[] = {time_series::body<last_plus>(
    "last_plus", {time_series::req("x"), time_series::req("step"), time_series::opt_int("h", 1)})};

nuvo::NativeResult bench_dispatch(std::string_view key, const nuvo::NativeInputs& inputs) {
  // The table is built on the first call and reused, so the untimed solve in time_requests pays
  // for it.
  static const time_series::NativeTable table({kProcedures});
  const time_series::NativeProcedure* procedure = table.find(key);
  if (procedure == nullptr) return nuvo::NotNative{};
  return time_series::run_native(*procedure, inputs);
}

const nuvo::Model& bench_model() {
  static const nuvo::Model model = [] {
    auto loaded = nuvo::load_pack(kPack);
    if (!loaded) nuvo::panic(loaded.error());
    // The dispatcher is set before the model is moved into the const static, which cannot be
    // changed afterwards.
    loaded->dispatcher = &bench_dispatch;
    return std::move(*loaded);
  }();
  return model;
}

// The text must be valid JSON that reads as a request, because both results are dereferenced
// directly.
std::string answer_text(const nuvo::Model& model, std::string_view request_text) {
  const auto json = nuvo::parse_json(request_text);
  const auto request = nuvo::read_request(*json);
  const nuvo::SolveResult answer = nuvo::solve_capability(model, request->key, request->inputs);
  return nuvo::json_text(nuvo::answer_json(answer));
}

void time_requests(benchmark::State& state, const nuvo::Model& model, std::string_view request) {
  // A request that ends without an answer could take a shorter path and give a misleading time, so
  // it stops the run. The quotes are part of the search, so a longer word ending in SOLVED does
  // not match.
  if (answer_text(model, request).find("\"SOLVED\"") == std::string::npos)
    nuvo::panic("the bench request is not solved: " + std::string(request));
  for (auto _ : state) benchmark::DoNotOptimize(answer_text(model, request));
}

void BM_SolveRequestText(benchmark::State& state) {
  time_requests(state, bench_model(),
                R"({"key": "last_plus", "inputs": {"x": "1, 2, 4", "step": "0.5", "h": "3"}})");
}
BENCHMARK(BM_SolveRequestText);

// Real procedures, cheapest first: scalar updates, a closed-form forecast, a
// short smoothing run, and searches over a series.
constexpr std::string_view kModelRequests[] = {
    R"({"key": "kalman_update", "inputs": {"m": "10", "p": "4", "z": "12", "r": "1"}})",
    R"({"key": "ar1_forecast", "inputs": {"x": "58", "phi": "0.7", "mu": "50", "h": "3"}})",
    R"({"key": "simple_exponential_smoothing", "inputs": {"x": "3, 5, 4, 6, 7, 6, 8", "alpha": "0.3"}})",
    R"({"key": "sample_autocorrelation", "inputs": {"x": "3, 5, 4, 6, 7, 6, 8, 9, 7, 10", "k": "2"}})",
    R"({"key": "linear_trend_forecast", "inputs": {"x": "3, 5, 4, 6, 7, 6, 8, 9, 7, 10", "h": "2"}})",
    R"({"key": "change_point_mean_shift", "inputs": {"x": "1, 2, 1, 2, 1, 8, 9, 8, 9, 8, 9, 8"}})",
};

void BM_SolveModelRequest(benchmark::State& state) {
  const std::string_view request = kModelRequests[static_cast<std::size_t>(state.range(0))];
  // The label is the request's key. The opening {"key": " is 9 characters long, so the key starts
  // at index 9 and runs to the next quote: for kalman_update that quote is at 22, giving 13
  // characters. Each request in the list must keep this exact opening.
  state.SetLabel(std::string(request.substr(9, request.find('"', 9) - 9)));
  time_requests(state, time_series::model(), request);
}
// DenseRange includes both ends, hence the - 1: six requests give the indices 0 to 5.
BENCHMARK(BM_SolveModelRequest)->DenseRange(0, std::size(kModelRequests) - 1);

}  // namespace
