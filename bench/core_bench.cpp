// Hot operations of the value runtime's core: copies, equality, ordering, float text.
#include <benchmark/benchmark.h>

#include "num/float_text.h"
#include "py/compare.h"
#include "py/value.h"
#include "pyfmt.h"

namespace nuvo {
namespace {

// Times single operations on operands built before the loop, so a loop measures the operation and
// the release of its result. The string-making benchmark differs: building the value is the work
// it times. DoNotOptimize makes each result count as used, without which the compiler could drop
// the work.
void BM_CopyReleaseFloat(benchmark::State& state) {
  PyValue v = make_float(1.5);
  for (auto _ : state) {
    PyValue copy = v;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyReleaseFloat);

void BM_CopyReleaseList(benchmark::State& state) {
  PyValue v = make_list({make_int(1), make_int(2)});
  for (auto _ : state) {
    // The copy is released at the end of each iteration while v stays alive, so v's own making and
    // release fall outside the loop.
    PyValue copy = v;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyReleaseList);

void BM_MakeReleaseStr(benchmark::State& state) {
  for (auto _ : state) {
    PyValue s = make_str("abc");
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_MakeReleaseStr);

void BM_ValuesEqualIntFloat(benchmark::State& state) {
  PyValue a = make_int(3), b = make_float(3.0);
  for (auto _ : state) benchmark::DoNotOptimize(values_equal(a, b));
}
BENCHMARK(BM_ValuesEqualIntFloat);

void BM_ValuesEqualStr(benchmark::State& state) {
  // The texts are equal, so no differing length or character can settle the comparison early.
  PyValue a = make_str("alpha"), b = make_str("alpha");
  for (auto _ : state) benchmark::DoNotOptimize(values_equal(a, b));
}
BENCHMARK(BM_ValuesEqualStr);

void BM_LessFloat(benchmark::State& state) {
  PyValue a = make_float(1.5), b = make_float(2.5);
  for (auto _ : state) benchmark::DoNotOptimize(py_lt(a, b));
}
BENCHMARK(BM_LessFloat);

void BM_LessIntFloat(benchmark::State& state) {
  PyValue a = make_int(1), b = make_float(2.5);
  for (auto _ : state) benchmark::DoNotOptimize(py_lt(a, b));
}
BENCHMARK(BM_LessIntFloat);

void BM_FloatRepr(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(float_repr(x));
    // The step feeds float_repr a new value each time: 0.1, then about 0.10137, then about
    // 0.10274.
    x += 1.37e-3;
  }
}
BENCHMARK(BM_FloatRepr);

void BM_Format12g(benchmark::State& state) {
  PyValue x = make_float(0.1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(py_format(x, ".12g"));
  }
}
BENCHMARK(BM_Format12g);

}  // namespace
}  // namespace nuvo
