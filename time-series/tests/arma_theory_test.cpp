// The ARMA-theory procedures and their shared helpers (root tests, coefficient
// checks, psi weights, theoretical autocovariances).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "procedures/arima/lag_polynomials.h"
#include "procedures/arima/weights.h"
#include "py/builtins.h"
#include "py/repr.h"

namespace time_series {
namespace {

using namespace nuvo;

PyValue floats(std::vector<double> values) { return make_float_list(values); }

std::string shown(const PyResult& r) { return r ? py_repr(*r) : r.error().debug_text(); }

TEST(ArmaHelpers, StationarityOfLagPolynomials) {
  struct Case {
    std::vector<double> c;
    bool stationary;
  };
  const Case cases[] = {
      {{}, true},           {{0}, true},           {{0.5}, true},        {{1.0}, false},
      {{-1.0}, false},      {{0.999999}, true},    {{0.5, 0.5}, false},  {{1.5, -0.56}, true},
      {{0.5, 0}, true},     {{0.3, 1.0}, false},   {{0.6, -0.2}, true},  {{1.2}, false},
  };
  for (const Case& c : cases) {
    const PyResult got = is_stationary_poly(floats(c.c));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->as_bool(), c.stationary) << py_repr(floats(c.c));
  }
}

TEST(ArmaHelpers, CoefficientChecks) {
  const PyValue bool_item = make_list({make_float(0.5), make_bool(true)});
  const PyValue small_ints = make_list({make_int(0), make_float(-0.5)});  // an int item comes back a float
  struct Case {
    PyValue phi, theta;
    bool invertible;
    const char* expected;
  };
  const Case cases[] = {
      {floats({0.5}), floats({0.4}), false, "([0.5], [0.4])"},
      {floats({0}), floats({0}), false, "([], [])"},
      {floats({0.5, 0.0}), floats({0.4, 0.0, -0.0}), false, "([0.5], [0.4])"},
      {floats({0, 0.5}), floats({}), false, "([0.0, 0.5], [])"},
      {small_ints, floats({-0.5}), true, "([0.0, -0.5], [-0.5])"},
      {floats({1.2}), floats({0.4}), false,
       R"x(Value("the AR part must be stationary (every root outside the unit circle)"))x"},
      {floats({0.5}), floats({1.5}), false, "([0.5], [1.5])"},
      {floats({0.5}), floats({1.5}), true,
       R"x(Value("the MA part must be invertible (every root outside the unit circle)"))x"},
      {floats({0.5}), floats({-1.0}), true,
       R"x(Value("the MA part must be invertible (every root outside the unit circle)"))x"},
      // Both finiteness checks come before either root test.
      {floats({2.0}), floats({NAN}), false, R"(Value("the MA coefficients must contain finite numbers only"))"},
      {bool_item, floats({0.4}), false, R"(Value("the AR coefficients must contain finite numbers only"))"},
  };
  for (const Case& c : cases) {
    const std::string phi_before = py_repr(c.phi);
    EXPECT_EQ(shown(check_arma(c.phi, c.theta, c.invertible)), c.expected) << phi_before;
    EXPECT_EQ(py_repr(c.phi), phi_before);
  }
}

TEST(ArmaHelpers, PsiWeights) {
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_int(5))),
            "[1.0, 0.9, 0.45, 0.225, 0.1125, 0.05625]");
  EXPECT_EQ(shown(psi_recursion(floats({}), floats({0.4}), make_int(3))), "[1.0, 0.4, 0.0, 0.0]");
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_int(0))), "[1.0]");
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_float(2.0))), R"(Type("an integer is required"))");
}

TEST(ArmaHelpers, TheoreticalAutocovariances) {
  struct Case {
    std::vector<double> phi, theta;
    double sigma2;
    int K;
    const char* expected;
  };
  const Case cases[] = {
      {{0.5}, {0.4}, 2.0, 1, "[4.16, 2.8800000000000003]"},
      {{0.6, -0.2}, {0.3}, 1.0, 1, "[1.9305555555555556, 1.215277777777778]"},  // 139/72, 175/144
      {{0.5}, {}, 1.0, 1, "[1.3333333333333333, 0.6666666666666666]"},
      {{}, {0.4}, 1.0, 2, "[1.1600000000000001, 0.4, 0.0]"},
      {{}, {}, 3.0, 2, "[3.0, 0.0, 0.0]"},
      // Three AR lags solve a 4 x 4 system; only two lags are kept.
      {{0.5, 0.2, 0.1}, {0.4}, 1.0, 1, "[3.670506912442397, 3.1198156682027647]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(arma_autocov(floats(c.phi), floats(c.theta), make_float(c.sigma2), make_int(c.K))), c.expected);
}

}  // namespace
}  // namespace time_series
