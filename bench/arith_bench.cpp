// Scalar operators of the value runtime through PyValue, each with its
// work-budget step: float and int + * and <, the int overflow into a big int,
// and a power.
#include <benchmark/benchmark.h>

#include "py/arith.h"
#include "py/compare.h"
#include "py/power.h"
#include "py/value.h"

namespace nuvo {
namespace {

// Times one operator per benchmark. The operator is a template argument, so each instantiation
// names its function at compile time and the loop has nothing to choose. The operands are
// temporaries built by the caller before the loop starts and alive until run returns, so making
// them is not timed, while making and releasing the result is.
template <auto op>
void run(benchmark::State& state, const PyValue& a, const PyValue& b) {
  for (auto _ : state) {
    auto r = op(a, b);
    benchmark::DoNotOptimize(r);
  }
}

void BM_AddFloat(benchmark::State& s) { run<py_add>(s, make_float(1.5), make_float(2.25)); }
void BM_AddInt(benchmark::State& s) { run<py_add>(s, make_int(12345), make_int(678)); }
void BM_MulFloat(benchmark::State& s) { run<py_mul>(s, make_float(1.5), make_float(2.25)); }
void BM_MulInt(benchmark::State& s) { run<py_mul>(s, make_int(12345), make_int(678)); }
void BM_MulIntFloat(benchmark::State& s) { run<py_mul>(s, make_int(3), make_float(2.25)); }
void BM_LessFloat(benchmark::State& s) { run<py_lt>(s, make_float(1.5), make_float(2.25)); }
void BM_LessInt(benchmark::State& s) { run<py_lt>(s, make_int(12345), make_int(678)); }
void BM_DivFloat(benchmark::State& s) { run<py_truediv>(s, make_float(1.5), make_float(2.25)); }
// INT64_MAX + 1 is 9223372036854775808, one past the largest signed 64-bit int, so the sum leaves
// that range on every iteration.
void BM_AddIntOverflow(benchmark::State& s) {
  run<py_add>(s, make_int(INT64_MAX), make_int(1));
}
void BM_PowFloatInt(benchmark::State& s) { run<py_pow>(s, make_float(1.5), make_int(2)); }

BENCHMARK(BM_AddFloat);
BENCHMARK(BM_AddInt);
BENCHMARK(BM_MulFloat);
BENCHMARK(BM_MulInt);
BENCHMARK(BM_MulIntFloat);
BENCHMARK(BM_LessFloat);
BENCHMARK(BM_LessInt);
BENCHMARK(BM_DivFloat);
BENCHMARK(BM_AddIntOverflow);
BENCHMARK(BM_PowFloatInt);

}  // namespace
}  // namespace nuvo
