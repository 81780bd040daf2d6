// A series of 10,000 values on its way in and through the runtime: the list
// text read into doubles as a request's vector input, the runtime list made
// from it, and the reads procedures make of such a list (subscripts over the
// whole list, a live loop, a slice, zip and the answer's JSON form).
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "engine/coerce.h"
#include "engine/value_bridge.h"
#include "py/builtins.h"
#include "py/iter.h"
#include "py/value.h"

namespace nuvo {
namespace {

constexpr std::size_t kLength = 10000;

// Values around 500 written with 6 to 12 significant digits, as users paste them.
std::vector<double> series_values() {
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> value(400.0, 600.0);
  std::uniform_int_distribution<int> digits(6, 12);
  std::vector<double> xs(kLength);
  for (double& x : xs) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value(rng), std::chars_format::general, digits(rng)).ptr;
    std::from_chars(text, end, x);
  }
  return xs;
}

std::string series_text() {
  std::string text;
  for (double x : series_values()) {
    if (!text.empty()) text += ", ";
    char digits[32];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
  }
  return text;
}

void BM_ReadListText(benchmark::State& state) {
  const InputValue text = InputValue::text(series_text());
  InputSpec spec;
  spec.symbol = "x";
  spec.type = "vector";
  for (auto _ : state) {
    auto input = coerce_input(spec, text);
    benchmark::DoNotOptimize(input);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_InputToValue(benchmark::State& state) {
  const NativeInput input = NativeInput::vector(series_values());
  for (auto _ : state) {
    PyValue v = input_to_value(input);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_SubscriptEveryItem(benchmark::State& state) {
  const PyValue list = make_float_list(series_values());
  for (auto _ : state) {
    for (std::size_t i = 0; i < kLength; ++i) {
      auto r = py_getitem(list, make_int(static_cast<std::int64_t>(i)));
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_LiveLoop(benchmark::State& state) {
  const PyValue list = make_float_list(series_values());
  for (auto _ : state) {
    PyIter it = *py_iter(list);
    while (auto item = iter_next(it)) benchmark::DoNotOptimize(*item);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_SliceFromOne(benchmark::State& state) {
  const PyValue list = make_float_list(series_values());
  for (auto _ : state) {
    auto r = py_slice(list, 1, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_Zip(benchmark::State& state) {
  const PyValue a = make_float_list(series_values());
  const PyValue b = make_float_list(series_values());
  for (auto _ : state) {
    auto r = py_zip(a, b);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_OutputJson(benchmark::State& state) {
  const PyValue list = make_float_list(series_values());
  for (auto _ : state) {
    Json out = value_to_output(list);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kLength);
}

BENCHMARK(BM_ReadListText);
BENCHMARK(BM_InputToValue);
BENCHMARK(BM_SubscriptEveryItem);
BENCHMARK(BM_LiveLoop);
BENCHMARK(BM_SliceFromOne);
BENCHMARK(BM_Zip);
BENCHMARK(BM_OutputJson);

}  // namespace
}  // namespace nuvo
