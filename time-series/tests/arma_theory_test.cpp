// The ARMA-theory procedures and their shared helpers (root test of lag
// polynomials, coefficient checks, psi weights, theoretical autocovariances):
// worked examples and refusals through the solving front, the bodies alone
// where the front refuses first, the documented questions, agreement bit for
// bit and step for step with a CPython transcription
// (tools/golden_arma_theory.py), and spot checks against statsmodels.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/lag_polynomials.h"
#include "procedures/arma_theory/weights.h"

namespace time_series {
namespace {

using namespace testing;

// ---- shared helpers ----

TEST(ArmaHelpers, StationarityOfLagPolynomials) {
  // The vector c holds the coefficients c_1, c_2, .. of the lag polynomial 1 - c_1 z - c_2 z^2 -
  // .., without the leading 1. The part counts as stationary when the roots of that polynomial all
  // lie strictly outside the unit circle.
  struct Case {
    std::vector<double> c;
    bool stationary;
  };
  // The cases sit around the boundary. {0.5, 0.5} fails because 1 - 0.5 - 0.5 = 0 puts a root at
  // exactly z = 1, while {1.5, -0.56} passes because it factors as (1 - 0.7z)(1 - 0.8z). {0.3,
  // 1.0} fails because the product of its two roots is -1, so they cannot both lie outside the
  // circle. {0.999999} must still pass, which leaves no room for a generous tolerance around 1.
  // Empty and zero lists have no roots and count as stationary.
  const Case cases[] = {
      {{}, true},           {{0}, true},           {{0.5}, true},        {{1.0}, false},
      {{-1.0}, false},      {{0.999999}, true},    {{0.5, 0.5}, false},  {{1.5, -0.56}, true},
      {{0.5, 0}, true},     {{0.3, 1.0}, false},   {{0.6, -0.2}, true},  {{1.2}, false},
  };
  for (const Case& c : cases) {
    // The helper returns a result that may carry an error instead of a value, so it is asserted
    // before it is dereferenced. A refusal then fails the test instead of reading a value that is
    // not there.
    const PyResult got = is_stationary_poly(floats(c.c));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->as_bool(), c.stationary) << py_repr(floats(c.c));
  }
}

TEST(ArmaHelpers, CoefficientChecks) {
  // A bool is an int in Python, so a plain numeric check would let True through as 1. The
  // coefficient check has to refuse it, even as the second item of an otherwise valid list.
  const PyValue bool_item = make_list({make_float(0.5), make_bool(true)});
  const PyValue small_ints = make_list({make_int(0), make_float(-0.5)});  // an int item comes back a float
  struct Case {
    PyValue phi, theta;
    bool invertible;
    const char* expected;
  };
  // On success the helper returns the pair of cleaned lists. Trailing zeros are dropped, negative
  // zero included, so {0.4, 0.0, -0.0} becomes [0.4] and {0} becomes []. A leading zero stays,
  // because {0, 0.5} is a genuine second-order model and dropping the zero would move 0.5 to lag
  // 1. The MA polynomial is 1 + theta_1 z + .., so theta = -1.0 has its root at z = 1 and fails,
  // but the test applies when the invertible flag is set: theta = 1.5 passes without it.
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
    // The text of phi is taken before the call, because the cleaning that drops zeros and turns
    // ints into floats must build a new list. Editing the caller's list in place would show up as
    // a different repr afterwards.
    const std::string phi_before = py_repr(c.phi);
    EXPECT_EQ(shown(check_arma(c.phi, c.theta, c.invertible)), c.expected) << phi_before;
    EXPECT_EQ(py_repr(c.phi), phi_before);
  }
}

TEST(ArmaHelpers, PsiWeights) {
  // The recursion is psi_j = theta_j + the sum of phi_i psi_(j-i), starting from psi_0 = 1. Here
  // psi_1 = 0.4 + 0.5 = 0.9, and each later weight is half the one before. The result has K + 1
  // entries because it includes psi_0, whereas the psi_weights procedure reports from psi_1 on.
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_int(5))),
            "[1.0, 0.9, 0.45, 0.225, 0.1125, 0.05625]");
  // With no AR part the weights are the MA coefficients themselves, followed by zeros beyond lag
  // q.
  EXPECT_EQ(shown(psi_recursion(floats({}), floats({0.4}), make_int(3))), "[1.0, 0.4, 0.0, 0.0]");
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_int(0))), "[1.0]");
  // The helper insists on an int and answers a float with a Type error, even a whole one. The
  // psi_weights body does accept 2.0 as a count, so that leniency belongs to the body and not to
  // this recursion.
  EXPECT_EQ(shown(psi_recursion(floats({0.5}), floats({0.4}), make_float(2.0))), R"(Type("an integer is required"))");
}

TEST(ArmaHelpers, TheoreticalAutocovariances) {
  // K is the last lag wanted, so the expected list runs from gamma_0 to gamma_K and has K + 1
  // entries. The lists given here are already clean; an empty vector stands for a missing AR or MA
  // part.
  struct Case {
    std::vector<double> phi, theta;
    double sigma2;
    int K;
    const char* expected;
  };
  // For one AR and one MA lag, gamma_0 = sigma2 (1 + 2 phi theta + theta^2) / (1 - phi^2), so the
  // first case gives 2 * 1.56 / 0.75 = 4.16, and gamma_1 = 0.5 * 4.16 + 0.4 * 2 = 2.88. The
  // expected text keeps the trailing digits of 2.8800000000000003 because the comparison is on the
  // repr: a different order of additions that changes the last bit fails the test. Without an AR
  // part the values stop after lag q, and pure noise keeps sigma2 at lag 0 alone.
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

// ---- the procedures through the solving front ----

TEST(ArmaVariance, WorkedExamplesThroughTheFront) {
  // Coefficient lists arrive as text and the other inputs as numbers. With phi = 0.9 and theta =
  // -0.9 the two polynomials cancel, leaving white noise with gamma_0 = sigma2 and gamma_1 = 0.
  // theta = 2.0 is solved, since a variance needs stationarity but not invertibility: (1 + 2 + 4)
  // / 0.75 = 9.33. When phi = 2.0 and sigma2 = -1 are both bad, the answer names the AR part,
  // which fixes the order of the checks. A missing sigma2 leads to a request with a worked call,
  // not to a default.
  const std::vector<FrontCase> cases = {
      {"arma_variance", R"({"phi": "0.5", "theta": "0.4", "sigma2": 2})",
       R"(SOLVED [["gamma0",4.16,""],["gamma1",2.8800000000000003,""]])"},
      {"arma_variance", R"({"phi": "0.6, -0.2", "theta": "0.3", "sigma2": 1})",
       R"(SOLVED [["gamma0",1.9305555555555556,""],["gamma1",1.215277777777778,""]])"},
      {"arma_variance", R"({"phi": "0.5", "theta": "0.4"})",
       R"(NEEDS_INPUT arma_variance needs sigma2 (innovation (white-noise) variance sigma^2). Example: )"
       R"(solve('arma_variance', phi='0.5', theta='0.4', sigma2=2).)"},
      {"arma_variance", R"({"phi": "0", "theta": "0", "sigma2": 2.5})",
       R"(SOLVED [["gamma0",2.5,""],["gamma1",0.0,""]])"},
      {"arma_variance", R"({"phi": "0.9", "theta": "-0.9", "sigma2": 1})",
       R"(SOLVED [["gamma0",1.0,""],["gamma1",0.0,""]])"},
      {"arma_variance", R"({"phi": "0.5", "theta": "2.0", "sigma2": 1})",
       R"(SOLVED [["gamma0",9.333333333333334,""],["gamma1",6.666666666666667,""]])"},
      {"arma_variance", R"({"phi": "1.0", "theta": "0.4", "sigma2": 1})",
       R"(INVALID_INPUT Variance and lag-1 autocovariance of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"arma_variance", R"({"phi": "2.0", "theta": "0.4", "sigma2": -1})",
       R"(INVALID_INPUT Variance and lag-1 autocovariance of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"arma_variance", R"({"phi": "0.5", "theta": "0.4", "sigma2": 0})",
       R"(INVALID_INPUT Variance and lag-1 autocovariance of an ARMA(p,q) process: the innovation )"
       R"(variance must be positive.)"},
      {"arma_variance", R"({"phi": "0.5, 0", "theta": "0.4, 0, 0", "sigma2": 2})",
       R"(SOLVED [["gamma0",4.16,""],["gamma1",2.8800000000000003,""]])"},
  };
  expect_answers(cases);
}

TEST(TheoreticalAcf, WorkedExamplesThroughTheFront) {
  // The acf list starts at lag 1, so rho1 repeats its first entry. Without K the ARMA procedure
  // gives 5 lags, while the MA procedure gives one more than the number of coefficients typed:
  // "0.5" yields two lags but "0.5, 0" yields three, so the default is counted before trailing
  // zeros are dropped. For theta = 0.5, 0.3, rho1 = (0.5 + 0.15) / 1.34 = 0.485. The MA procedure
  // accepts theta = 1.20, as autocorrelations exist without invertibility. A non-stationary phi
  // with K = 500 is refused for phi, so the bound on K is tested later.
  const std::vector<FrontCase> cases = {
      {"arma_theoretical_acf", R"({"phi": "0.5, 0.2", "theta": "0.4"})",
       R"(SOLVED [["acf",[0.8012048192771084,0.6006024096385542,0.46054216867469877,0.35039156626506024,)"
       R"(0.2673042168674699],""],["rho1",0.8012048192771084,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.5, 0.2", "theta": "0.4", "K": 5})",
       R"(SOLVED [["acf",[0.8012048192771084,0.6006024096385542,0.46054216867469877,0.35039156626506024,)"
       R"(0.2673042168674699],""],["rho1",0.8012048192771084,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.7", "theta": "0.2, -0.3", "K": 4})",
       R"(SOLVED [["acf",[0.665406976744186,0.31752906976744183,0.22227034883720928,0.15558924418604647],)"
       R"(""],["rho1",0.665406976744186,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.7", "theta": "0.2, -0.51", "K": 4})",
       R"(SOLVED [["acf",[0.559104,0.11393279999999995,0.07975295999999996,0.055827071999999964],""],)"
       R"(["rho1",0.559104,""]])"},
      {"arma_theoretical_acf", R"({"phi": "1.06", "theta": "0.2, -0.3", "K": 4})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"arma_theoretical_acf", R"({"phi": "1.1", "theta": "0.4"})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"arma_theoretical_acf", R"({"phi": "1.1", "theta": "0.4", "K": 500})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"arma_theoretical_acf", R"({"phi": "0.6", "theta": "0", "K": 3})",
       R"(SOLVED [["acf",[0.6,0.36,0.21599999999999997],""],["rho1",0.6,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0", "theta": "0", "K": 3})",
       R"(SOLVED [["acf",[0.0,0.0,0.0],""],["rho1",0.0,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.5, 0.2, 0.1", "theta": "0.4", "K": 2})",
       R"(SOLVED [["acf",[0.8499686126804769,0.7099811676082862],""],["rho1",0.8499686126804769,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.5", "theta": "0.4", "K": 1})",
       R"(SOLVED [["acf",[0.6923076923076924],""],["rho1",0.6923076923076924,""]])"},
      {"arma_theoretical_acf", R"({"phi": "0.5", "theta": "0.4", "K": 201})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the number of lags K must )"
       R"(be at most 200.)"},
      {"ma_theoretical_acf", R"({"theta": "0.5, 0.3"})",
       R"(SOLVED [["acf",[0.48507462686567165,0.22388059701492535,0.0],""],["rho1",0.48507462686567165,""]])"},
      {"ma_theoretical_acf", R"({"theta": "0.8", "K": 3})",
       R"(SOLVED [["acf",[0.4878048780487805,0.0,0.0],""],["rho1",0.4878048780487805,""]])"},
      {"ma_theoretical_acf", R"({"theta": "1.20", "K": 3})",
       R"(SOLVED [["acf",[0.4918032786885246,0.0,0.0],""],["rho1",0.4918032786885246,""]])"},
      {"ma_theoretical_acf", R"({"theta": "-0.4, 0.2, 0.6", "K": 4})",
       R"(SOLVED [["acf",[-0.23076923076923078,-0.025641025641025626,0.3846153846153846,0.0],""],["rho1",)"
       R"(-0.23076923076923078,""]])"},
      {"ma_theoretical_acf", R"({"theta": "0.5"})",
       R"(SOLVED [["acf",[0.4,0.0],""],["rho1",0.4,""]])"},
      {"ma_theoretical_acf", R"({"theta": "0.5, 0"})",
       R"(SOLVED [["acf",[0.4,0.0,0.0],""],["rho1",0.4,""]])"},
      {"ma_theoretical_acf", R"({"theta": "0"})",
       R"(SOLVED [["acf",[0.0,0.0],""],["rho1",0.0,""]])"},
      {"ma_theoretical_acf", R"({"theta": "0.5", "K": 201})",
       R"(INVALID_INPUT Theoretical autocorrelations of an MA(q) process: the number of lags K must be at most 200.)"},
  };
  expect_answers(cases);
}

TEST(TheoreticalPacf, WorkedExamplesThroughTheFront) {
  // The first partial autocorrelation equals rho1, and the second is (rho2 - rho1^2) / (1 -
  // rho1^2): with rho1 = 0.6923 and rho2 = 0.3462 that is -0.2557. A pure AR(1) cuts off to zeros
  // after lag 1, while a pure MA(1) keeps decaying with alternating sign. theta = 1.0 is accepted
  // here and gives 1/2, -1/3, 1/4, although the dedicated MA(1) procedure refuses it. In the last
  // case both phi and K are bad and the stationarity message wins.
  const std::vector<FrontCase> cases = {
      {"arma_theoretical_pacf", R"({"phi": "0.5", "theta": "0.4"})",
       R"(SOLVED [["pacf",[0.6923076923076924,-0.2556818181818184,0.1010327795240235,-0.04033486904612524,)"
       R"(0.016128951324258605],""],["pacf1",0.6923076923076924,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0.6, -0.3", "theta": "0.2", "K": 4})",
       R"(SOLVED [["pacf",[0.5515075376884422,-0.3926998491704374,0.07804182053618533,)"
       R"(-0.015604405193828833],""],["pacf1",0.5515075376884422,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0.6, -0.3", "theta": "0.2", "K": 5})",
       R"(SOLVED [["pacf",[0.5515075376884422,-0.3926998491704374,0.07804182053618533,)"
       R"(-0.015604405193828833,0.003120849375812857],""],["pacf1",0.5515075376884422,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0.5", "theta": "0", "K": 3})",
       R"(SOLVED [["pacf",[0.5,0.0,0.0],""],["pacf1",0.5,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0", "theta": "0.5", "K": 3})",
       R"(SOLVED [["pacf",[0.4,-0.19047619047619052,0.09411764705882356],""],["pacf1",0.4,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0", "theta": "1.0", "K": 3})",
       R"(SOLVED [["pacf",[0.5,-0.3333333333333333,0.25],""],["pacf1",0.5,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0", "theta": "0", "K": 2})",
       R"(SOLVED [["pacf",[0.0,0.0],""],["pacf1",0.0,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0.5", "theta": "0.4", "K": 1})",
       R"(SOLVED [["pacf",[0.6923076923076924],""],["pacf1",0.6923076923076924,""]])"},
      {"arma_theoretical_pacf", R"({"phi": "0.5", "theta": "0.4", "K": 201})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an ARMA(p,q) process: the number of lags )"
       R"(K must be at most 200.)"},
      {"arma_theoretical_pacf", R"({"phi": "1.0", "theta": "0.4", "K": 201})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an ARMA(p,q) process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
  };
  expect_answers(cases);
}

TEST(Arma11Acf, WorkedExamplesThroughTheFront) {
  // Here phi and theta are single numbers, and the closed form is rho1 = (phi + theta)(1 + phi
  // theta) / (1 + 2 phi theta + theta^2): for 0.6 and 0.3 that is 0.9 * 1.18 / 1.45 = 0.7324.
  // Later lags multiply the previous one by phi. With theta = 0 the third lag prints as 0.216,
  // whereas the general ARMA procedure prints 0.21599999999999997 for the same model, so expected
  // values cannot be copied between the two. The bounds phi = 1 and phi = -1 are themselves
  // refused.
  const std::vector<FrontCase> cases = {
      {"arma11_theoretical_acf", R"({"phi": 0.6, "theta": 0.3})",
       R"(SOLVED [["acf",[0.7324137931034482,0.4394482758620689,0.26366896551724134,0.1582013793103448,)"
       R"(0.09492082758620689],""],["rho1",0.7324137931034482,""]])"},
      {"arma11_theoretical_acf", R"({"phi": -0.5, "theta": 0.8, "K": 3})",
       R"(SOLVED [["acf",[0.2142857142857143,-0.10714285714285715,0.053571428571428575],""],["rho1",)"
       R"(0.2142857142857143,""]])"},
      {"arma11_theoretical_acf", R"({"phi": -0.79, "theta": 0.8, "K": 3})",
       R"(SOLVED [["acf",[0.009787234042553201,-0.00773191489361703,0.006108212765957454],""],["rho1",)"
       R"(0.009787234042553201,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 1.2, "theta": 0.3})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(1,1) process: |phi| must be less than 1 )"
       R"((stationarity).)"},
      {"arma11_theoretical_acf", R"({"phi": 1, "theta": 0.3})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(1,1) process: |phi| must be less than 1 )"
       R"((stationarity).)"},
      {"arma11_theoretical_acf", R"({"phi": -1, "theta": 0.3})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(1,1) process: |phi| must be less than 1 )"
       R"((stationarity).)"},
      {"arma11_theoretical_acf", R"({"phi": 0.999, "theta": 0.3, "K": 2})",
       R"(SOLVED [["acf",[0.9993549780987332,0.9983556231206344],""],["rho1",0.9993549780987332,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 0.5, "theta": -0.5, "K": 3})",
       R"(SOLVED [["acf",[0.0,0.0,0.0],""],["rho1",0.0,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 0.6, "theta": 0, "K": 3})",
       R"(SOLVED [["acf",[0.6,0.36,0.216],""],["rho1",0.6,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 0, "theta": -0.5, "K": 3})",
       R"(SOLVED [["acf",[-0.4,0.0,0.0],""],["rho1",-0.4,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 0.6, "theta": 0.3, "K": 1})",
       R"(SOLVED [["acf",[0.7324137931034482],""],["rho1",0.7324137931034482,""]])"},
      {"arma11_theoretical_acf", R"({"phi": 0.6, "theta": 0.3, "K": 201})",
       R"(INVALID_INPUT Theoretical autocorrelations of an ARMA(1,1) process: the number of lags K must )"
       R"(be at most 200.)"},
  };
  expect_answers(cases);
}

TEST(PsiPiWeights, WorkedExamplesThroughTheFront) {
  // Both lists leave out the weight 1 at lag 0. With phi = 0.5 and theta = 0.3, psi_1 = 0.8 and
  // each later weight is half the last. The pi weights follow the sign convention x_t = pi_1
  // x_(t-1) + pi_2 x_(t-2) + .. + e_t, so pi_1 = phi + theta = 0.8 and pi_2 = -0.3 * 0.8 = -0.24.
  // Psi weights need a stationary AR part but accept theta = 1.5; pi weights need both conditions.
  // K defaults to 10 for psi, and a bad model is reported before a K beyond 500.
  const std::vector<FrontCase> cases = {
      {"psi_weights", R"({"phi": "0.5", "theta": "0.3", "K": 5})",
       R"(SOLVED [["psi",[0.8,0.4,0.2,0.1,0.05],""],["psi1",0.8,""]])"},
      {"psi_weights", R"({"phi": "0.6, -0.2", "theta": "0.4, 0.1", "K": 6})",
       R"(SOLVED [["psi",[1.0,0.5,0.09999999999999998,-0.04000000000000002,-0.04400000000000001,-0.0184],)"
       R"(""],["psi1",1.0,""]])"},
      {"psi_weights", R"({"phi": "0.5", "theta": "1.5", "K": 4})",
       R"(SOLVED [["psi",[2.0,1.0,0.5,0.25],""],["psi1",2.0,""]])"},
      {"psi_weights", R"({"phi": "0.5", "theta": "0.3"})",
       R"(SOLVED [["psi",[0.8,0.4,0.2,0.1,0.05,0.025,0.0125,0.00625,0.003125,0.0015625],""],["psi1",0.8,""]])"},
      {"psi_weights", R"({"phi": "1.2", "theta": "0.3"})",
       R"(INVALID_INPUT Psi weights (MA-infinity representation) of an ARMA process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"psi_weights", R"({"phi": "0.5, 0.5", "theta": "0.3"})",
       R"(INVALID_INPUT Psi weights (MA-infinity representation) of an ARMA process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"psi_weights", R"({"phi": "0", "theta": "0.3, 0.2", "K": 4})",
       R"(SOLVED [["psi",[0.3,0.2,0.0,0.0],""],["psi1",0.3,""]])"},
      {"psi_weights", R"({"phi": "0.5", "theta": "0.3", "K": 501})",
       R"(INVALID_INPUT Psi weights (MA-infinity representation) of an ARMA process: the number of )"
       R"(weights K must be at most 500.)"},
      {"pi_weights", R"({"phi": "0.5", "theta": "0.3", "K": 5})",
       R"(SOLVED [["pi",[0.8,-0.24,0.072,-0.021599999999999998,0.006479999999999999],""],["pi1",0.8,""]])"},
      {"pi_weights", R"({"phi": "0", "theta": "0.6", "K": 4})",
       R"(SOLVED [["pi",[0.6,-0.36,0.216,-0.1296],""],["pi1",0.6,""]])"},
      {"pi_weights", R"({"phi": "0.5", "theta": "1.5", "K": 4})",
       R"(INVALID_INPUT Pi weights (AR-infinity representation) of an ARMA process: the MA part must be )"
       R"(invertible (every root outside the unit circle).)"},
      {"pi_weights", R"({"phi": "1.2", "theta": "0.3", "K": 1000})",
       R"(INVALID_INPUT Pi weights (AR-infinity representation) of an ARMA process: the AR part must be )"
       R"(stationary (every root outside the unit circle).)"},
      {"pi_weights", R"({"phi": "0.5", "theta": "0", "K": 3})",
       R"(SOLVED [["pi",[0.5,0.0,0.0],""],["pi1",0.5,""]])"},
      {"pi_weights", R"({"phi": "0.5, 0", "theta": "0.3, 0, 0", "K": 3})",
       R"(SOLVED [["pi",[0.8,-0.24,0.072],""],["pi1",0.8,""]])"},
      {"pi_weights", R"({"phi": "0.5", "theta": "0.3", "K": 501})",
       R"(INVALID_INPUT Pi weights (AR-infinity representation) of an ARMA process: the number of weights )"
       R"(K must be at most 500.)"},
  };
  expect_answers(cases);
}

TEST(ForecastErrorVariance, WorkedExamplesThroughTheFront) {
  // The variance is sigma2 (1 + psi_1^2 + .. + psi_(h-1)^2), and sd is its square root. For phi =
  // 0.5, theta = 0.3, sigma2 = 2 and h = 3 that is 2 * (1 + 0.64 + 0.16) = 3.6. At h = 1 no weight
  // beyond psi_0 enters and the variance is sigma2 itself. theta = 1.5 is accepted: 2 * (1 + 2^2)
  // = 10 at h = 2. Unlike the lag counts, h has no default, so leaving it out asks for input.
  const std::vector<FrontCase> cases = {
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": 2, "h": 3})",
       R"(SOLVED [["variance",3.6000000000000005,""],["sd",1.8973665961010278,""]])"},
      {"forecast_error_variance", R"({"phi": "0.8", "theta": "0", "sigma2": 1, "h": 5})",
       R"(SOLVED [["variance",2.4795161600000006,""],["sd",1.574647947955352,""]])"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": 2, "h": 1})",
       R"(SOLVED [["variance",2.0,""],["sd",1.4142135623730951,""]])"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "1.5", "sigma2": 2, "h": 2})",
       R"(SOLVED [["variance",10.0,""],["sd",3.1622776601683795,""]])"},
      {"forecast_error_variance", R"({"phi": "1.2", "theta": "0.3", "sigma2": 2, "h": 3})",
       R"(INVALID_INPUT h-step forecast error variance of an ARMA model: the AR part must be stationary )"
       R"((every root outside the unit circle).)"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": 0, "h": 3})",
       R"(INVALID_INPUT h-step forecast error variance of an ARMA model: the innovation variance must be positive.)"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": -1, "h": 3})",
       R"(INVALID_INPUT h-step forecast error variance of an ARMA model: the innovation variance must be positive.)"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": 1, "h": 1001})",
       R"(INVALID_INPUT h-step forecast error variance of an ARMA model: the horizon h must be at most 1000.)"},
      {"forecast_error_variance", R"({"phi": "0.5", "theta": "0.3", "sigma2": 1})",
       R"(NEEDS_INPUT forecast_error_variance needs h (forecast horizon). Example: )"
       R"(solve('forecast_error_variance', phi='0.5', theta='0.3', sigma2=2, h=3).)"},
  };
  expect_answers(cases);
}

TEST(Ma1Pacf, WorkedExamplesThroughTheFront) {
  // The closed form at lag k is -(-theta)^k (1 - theta^2) / (1 - theta^(2k+2)), rounded to 12
  // significant digits. For theta = 0.6 lag 1 is 0.6 * 0.64 / 0.8704 = 0.441176470588. |theta| = 1
  // would make it 0/0 and is refused, even before an excessive K, but 0.999999 still works and
  // lands close to 1/2, -1/3, 1/4. theta = 2 is allowed and matches theta = 0.5. With theta = 3
  // and K = 500 the power 3^1002 is far beyond the largest double, so the procedure answers with a
  // refusal instead of an infinity or NaN.
  const std::vector<FrontCase> cases = {
      {"ma1_theoretical_pacf", R"({"theta": 0.6})",
       R"(SOLVED [["pacf",[0.441176470588,-0.241675617615,0.140601566406,-0.0834485816626,)"
       R"(0.0498749669471],""],["pacf1",0.441176470588,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": -0.8, "K": 3})",
       R"(SOLVED [["pacf",[-0.487804878049,-0.312256049961,-0.221477810692],""],["pacf1",-0.487804878049,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": 1})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an MA(1) process: |theta| = 1 is not )"
       R"(allowed (the partial autocorrelations do not decay).)"},
      {"ma1_theoretical_pacf", R"({"theta": -1, "K": 501})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an MA(1) process: |theta| = 1 is not )"
       R"(allowed (the partial autocorrelations do not decay).)"},
      {"ma1_theoretical_pacf", R"({"theta": 0.999999, "K": 3})",
       R"(SOLVED [["pacf",[0.500000000003,-0.333333333338,0.250000000002],""],["pacf1",0.500000000003,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": 0, "K": 3})",
       R"(SOLVED [["pacf",[0.0,0.0,0.0],""],["pacf1",0.0,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": 2, "K": 3})",
       R"(SOLVED [["pacf",[0.4,-0.190476190476,0.0941176470588],""],["pacf1",0.4,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": 0.6, "K": 1})",
       R"(SOLVED [["pacf",[0.441176470588],""],["pacf1",0.441176470588,""]])"},
      {"ma1_theoretical_pacf", R"({"theta": 0.6, "K": 501})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an MA(1) process: the number of lags K )"
       R"(must be at most 500.)"},
      {"ma1_theoretical_pacf", R"({"theta": 3, "K": 500})",
       R"(INVALID_INPUT Theoretical partial autocorrelations of an MA(1) process: the powers of theta )"
       R"(leave the float range at this number of lags (1/theta has the same partial autocorrelations).)"},
  };
  expect_answers(cases);
}

// ---- the bodies alone, for inputs the front refuses first ----

TEST(ArmaTheoryBodies, RefusalsTheFrontLetsNoInputReach) {
  // In a direct call the arguments are positional, so an optional K that was not given has to be
  // passed as an explicit None.
  const PyValue none = make_none();
  // Bodies return the bare reason as a Value error, without the outcome word and procedure title
  // that the front adds. A bool is refused both as a number and as a count, and counts must be
  // whole and at least 1. Where two inputs are bad the row fixes the order: phi = 2.0 with a NaN
  // in theta reports the NaN, because finiteness of both lists is checked before the root test.
  expect_bodies({
      {"arma_variance", {floats({0.5}), floats({0.4}), make_float(kInf)},
       R"(Value("the innovation variance must be a finite number"))"},
      {"arma_variance", {floats({0.5}), floats({0.4}), make_bool(true)},
       R"(Value("the innovation variance must be a finite number"))"},
      {"arma_variance", {floats({kNaN}), floats({0.4}), make_float(1)},
       R"(Value("the AR coefficients must contain finite numbers only"))"},
      {"arma_theoretical_acf", {floats({2.0}), floats({kNaN}), make_int(5)},
       R"(Value("the MA coefficients must contain finite numbers only"))"},
      {"arma_theoretical_acf", {floats({0.5}), floats({0.4}), make_int(0)},
       R"(Value("the number of lags K must be at least 1"))"},
      {"arma_theoretical_acf", {floats({0.5}), floats({0.4}), make_float(2.5)},
       R"(Value("the number of lags K must be a whole number"))"},
      {"ma_theoretical_acf", {make_list({make_bool(true)}), none},
       R"(Value("the MA coefficients must contain finite numbers only"))"},
      {"ma_theoretical_acf", {floats({0.5}), make_int(0)}, R"(Value("the number of lags K must be at least 1"))"},
      {"arma_theoretical_pacf", {floats({0.5}), floats({0.4}), make_bool(true)},
       R"(Value("the number of lags K must be a whole number"))"},
      {"arma11_theoretical_acf", {make_float(kNaN), make_float(0.3), make_int(5)},
       R"(Value("phi must be a finite number"))"},
      {"arma11_theoretical_acf", {make_float(0.6), make_float(kInf), make_int(5)},
       R"(Value("theta must be a finite number"))"},
      {"arma11_theoretical_acf", {make_bool(false), make_float(0.3), make_int(5)},
       R"(Value("phi must be a finite number"))"},
      {"arma11_theoretical_acf", {make_float(0.6), make_float(0.3), make_int(0)},
       R"(Value("the number of lags K must be at least 1"))"},
      {"arma11_theoretical_acf", {make_float(0.6), make_float(0.3), make_float(1.5)},
       R"(Value("the number of lags K must be a whole number"))"},
      {"psi_weights", {floats({0.5}), floats({0.3}), make_int(0)},
       R"(Value("the number of weights K must be at least 1"))"},
      {"pi_weights", {floats({0.5}), floats({0.3}), make_float(0.5)},
       R"(Value("the number of weights K must be a whole number"))"},
      // The invertibility test comes before the count.
      {"pi_weights", {floats({0.5}), floats({-1.0}), make_int(0)},
       R"x(Value("the MA part must be invertible (every root outside the unit circle)"))x"},
      {"forecast_error_variance", {floats({0.5}), floats({0.3}), make_float(kNaN), make_int(3)},
       R"(Value("the innovation variance must be a finite number"))"},
      {"forecast_error_variance", {floats({0.5}), floats({0.3}), make_float(1), make_int(0)},
       R"(Value("the horizon h must be at least 1"))"},
      {"forecast_error_variance", {floats({0.5}), floats({0.3}), make_float(1), make_float(2.5)},
       R"(Value("the horizon h must be a whole number"))"},
      {"ma1_theoretical_pacf", {make_float(kNaN), make_int(5)}, R"(Value("theta must be a finite number"))"},
      {"ma1_theoretical_pacf", {make_float(0.6), make_int(0)}, R"(Value("the number of lags K must be at least 1"))"},
      {"ma1_theoretical_pacf", {make_float(0.6), make_float(2.5)},
       R"(Value("the number of lags K must be a whole number"))"},
  });
}

// Empty coefficient lists reach a body only in a direct call: they mean no
// part of that kind, and the MA default K then counts no coefficient.
TEST(ArmaTheoryBodies, EmptyListsAndWholeNumbers) {
  // For ma_theoretical_acf a None K means the default of one lag more than the number of
  // coefficients. With an empty list that is 0 + 1, which is why the expected acf has a single
  // zero.
  const PyValue none = make_none();
  // These rows compare the repr of the whole dict, so key order, int versus float and the sign of
  // zero all count. Two rows show -0.0 from a body where the matching inputs through the front
  // print 0.0, so the signed zero is visible only at this level. With phi = 0 and theta = 1 given
  // as ints, rho1 = 1 * 1 / (1 + 0 + 1) = 0.5.
  expect_bodies({
      {"arma_theoretical_acf", {floats({}), floats({}), make_int(2)}, "{'acf': [0.0, 0.0], 'rho1': 0.0}"},
      {"ma_theoretical_acf", {floats({}), none}, "{'acf': [0.0], 'rho1': 0.0}"},
      {"arma_theoretical_pacf", {floats({}), floats({}), make_int(2)}, "{'pacf': [0.0, 0.0], 'pacf1': 0.0}"},
      {"arma_variance", {floats({}), floats({}), make_int(2)}, "{'gamma0': 2.0, 'gamma1': 0.0}"},
      // Int inputs compute as floats; a whole float K counts as its int.
      {"arma11_theoretical_acf", {make_int(0), make_int(1), make_float(2.0)}, "{'acf': [0.5, 0.0], 'rho1': 0.5}"},
      {"psi_weights", {make_list({make_int(0)}), make_list({make_int(1)}), make_float(2.0)},
       "{'psi': [1.0, 0.0], 'psi1': 1.0}"},
      // phi = 0 times a negative autocorrelation is a negative zero.
      {"arma11_theoretical_acf", {make_float(0.0), make_float(-0.5), make_int(3)},
       "{'acf': [-0.4, -0.0, -0.0], 'rho1': -0.4}"},
      // Beyond lag p each c_j is +0.0 and its negation a negative zero.
      {"pi_weights", {floats({0.5}), floats({0}), make_int(3)}, "{'pi': [0.5, -0.0, -0.0], 'pi1': 0.5}"},
      // The rounding turns the negative zeros of even lags into +0.0.
      {"ma1_theoretical_pacf", {make_float(0.0), make_int(4)}, "{'pacf': [0.0, 0.0, 0.0, 0.0], 'pacf1': 0.0}"},
  });
}

// The largest counts: 500 weights, 200 lags, a horizon of 1000.
TEST(ArmaTheoryBodies, LargestCounts) {
  // Outputs are read by position: the first pair of the returned dict is the list of weights, the
  // second its first element. A reordering of the outputs would break these reads.
  const PyResult psi = call_body("psi_weights", {floats({0.5}), floats({0.3}), make_int(500)});
  ASSERT_TRUE(psi);
  EXPECT_EQ(seq_items(dict_pairs(*psi)[0].second).size(), 500u);
  // The AR coefficients add up to 0.99, so a root lies just outside the unit circle and the
  // autocorrelations decay slowly. That makes 200 lags a run on a model close to the stationarity
  // limit.
  const PyResult acf = call_body("arma_theoretical_acf", {floats({0.79, 0.2}), floats({0.4}), make_int(200)});
  ASSERT_TRUE(acf);
  EXPECT_EQ(seq_items(dict_pairs(*acf)[0].second).size(), 200u);
  // The variance of the forecast error never falls as the horizon grows.
  double previous = 0.0;
  // The horizons must stay in ascending order, because each variance is compared with the one from
  // the previous pass. The last must stay the largest, since its value is carried out of the loop
  // for the comparison with the process variance.
  for (int h : {1, 2, 5, 50, 1000}) {
    const PyResult v =
        call_body("forecast_error_variance", {floats({0.9}), floats({-0.3}), make_float(1.5), make_int(h)});
    // The assertion also names no horizon, but it has to come first: the next line dereferences
    // the result and would be invalid on an error.
    ASSERT_TRUE(v);
    const double variance = dict_pairs(*v)[0].second.as_float();
    EXPECT_GE(variance, previous) << h;
    previous = variance;
  }
  // ... and approaches the process variance.
  const PyResult gamma = call_body("arma_variance", {floats({0.9}), floats({-0.3}), make_float(1.5)});
  // The limit is 1.5 * (1 - 0.54 + 0.09) / (1 - 0.81), about 4.342. The weights are 0.6 *
  // 0.9^(j-1), so the squares left out after 1000 steps are far below double precision and the
  // 1e-12 tolerance covers rounding alone. A phi much closer to 1 would need a looser bound.
  ASSERT_TRUE(gamma);
  EXPECT_NEAR(previous, dict_pairs(*gamma)[0].second.as_float(), 1e-12);
}

// ---- the documented questions ----

const std::set<std::string>& group_keys() {
  // The set is built on the first call and then shared by reference. It serves twice: as the
  // filter for the documented forms and as the full list that must have been seen at the end. A
  // procedure added to this group has to be added here to be covered.
  static const std::set<std::string> keys = {
      "arma_variance", "arma_theoretical_acf", "ma_theoretical_acf", "arma_theoretical_pacf",
      "arma11_theoretical_acf", "psi_weights", "pi_weights", "forecast_error_variance", "ma1_theoretical_pacf"};
  return keys;
}

// Every documented question of these procedures, and every variant the pack
// lists beside it, solved with the inputs the pack gives it; the one variant
// with a non-stationary AR part is refused.
TEST(ArmaTheoryGroup, DocumentedQuestionsAreSolved) {
  // Keys are collected while looping so that a procedure without any documented form is noticed.
  // Without this the loop would simply skip it and the test would pass.
  std::set<std::string> seen;
  for (const Json* form : documented_forms(group_keys())) {
    const std::string& key = form->find("key")->as_string();
    seen.insert(key);
    // This tests the recorded outcome of the form itself, before the next line solves it again. It
    // guards the assumption that the filtered forms are the solved ones, since refusals are
    // covered in a separate test.
    EXPECT_EQ(form->find("outcome")->as_string(), "SOLVED");
    // Comparing the first six characters takes the outcome word "SOLVED" and leaves the numbers
    // aside; the exact values are pinned by the worked examples and the recorded cases.
    EXPECT_EQ(outcome_of(key, *form->find("inputs")).substr(0, 6), "SOLVED") << form->find("q")->as_string();
    for (const Json& check : form->find("checks")->items()) {
      const std::string got = outcome_of(key, *check.find("inputs"));
      // Not every procedure has a phi, and for the ARMA(1,1) one it can be a plain number, so the
      // pointer and the type are both tested before the text is read.
      const Json* phi = check.find("inputs")->find("phi");
      // The exception is recognised by its exact text, brackets included. If the pack wrote the
      // same coefficient as "1.06", the variant would fall into the other branch and fail there.
      if (phi != nullptr && phi->is_string() && phi->as_string() == "[1.06]")
        EXPECT_EQ(got,
                  "INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the AR part must be "
                  "stationary (every root outside the unit circle).");
      else
        EXPECT_EQ(got.substr(0, 6), "SOLVED") << check.find("q")->as_string();
    }
  }
  // Comparing whole sets reports a missing procedure by name, which a comparison of sizes would
  // not.
  EXPECT_EQ(seen, group_keys());
}

// The documented questions the pack answers without solving, with the
// inputs their words state.
TEST(ArmaTheoryGroup, DocumentedRefusals) {
  // The coefficient lists here are written in brackets, "[0.5]", unlike the bare "0.5" of the
  // worked examples, so these rows also show that both spellings reach the same answers. For the
  // MA row the default K is again one more than the single coefficient, giving 0.5 / 1.25 = 0.4
  // and then 0.
  const std::vector<FrontCase> cases = {
      {"arma11_theoretical_acf", R"({"phi": 1.2, "theta": 0.3})",
       "INVALID_INPUT Theoretical autocorrelations of an ARMA(1,1) process: |phi| must be less than 1 "
       "(stationarity)."},
      {"arma_theoretical_acf", R"({"phi": "[1.1]", "theta": "[0.4]"})",
       "INVALID_INPUT Theoretical autocorrelations of an ARMA(p,q) process: the AR part must be stationary "
       "(every root outside the unit circle)."},
      {"arma_variance", R"({"phi": "[0.5]", "theta": "[0.4]"})",
       "NEEDS_INPUT arma_variance needs sigma2 (innovation (white-noise) variance sigma^2). Example: "
       "solve('arma_variance', phi='0.5', theta='0.4', sigma2=2)."},
      {"ma1_theoretical_pacf", R"({"theta": 1})",
       "INVALID_INPUT Theoretical partial autocorrelations of an MA(1) process: |theta| = 1 is not allowed "
       "(the partial autocorrelations do not decay)."},
      {"pi_weights", R"({"phi": "[0.5]", "theta": "[1.5]", "K": 4})",
       "INVALID_INPUT Pi weights (AR-infinity representation) of an ARMA process: the MA part must be "
       "invertible (every root outside the unit circle)."},
      // Out of scope as a question (the list does not fill the named order);
      // solved with the list as given.
      {"ma_theoretical_acf", R"({"theta": "[0.5]"})", R"(SOLVED [["acf",[0.4,0.0],""],["rho1",0.4,""]])"},
  };
  expect_answers(cases);
}

// ---- the CPython transcription and statsmodels ----

// A procedure key through its body, or one of the shared helpers.
PyResult run_golden(const std::string& key, const std::vector<PyValue>& a) {
  // Helpers are matched by name first because they are not called through a body; any other key
  // goes to call_body. The arguments are positional and not counted here, so a recorded row must
  // supply as many as its helper reads: one, three, three or four.
  if (key == "is_stationary_poly") return is_stationary_poly(a[0]);
  if (key == "check_arma") return check_arma(a[0], a[1], a[2].as_bool());
  if (key == "psi_recursion") return psi_recursion(a[0], a[1], a[2]);
  if (key == "arma_autocov") return arma_autocov(a[0], a[1], a[2], a[3]);
  return call_body(key, a);
}

// Worked examples and random models: the repr of the answer (or the error's
// kind and message) and the number of work-budget steps, exactly; the
// arguments are left as they were.
TEST(ArmaTheoryGroup, MatchesTheCPythonTranscriptionBitForBit) {
  const std::vector<Json> rows = golden_rows("arma_theory/cases.jsonl");
  // A missing or truncated file would give few or no rows, and the loop below would then pass
  // without testing anything. The lower bound turns that into a failure.
  ASSERT_GT(rows.size(), 400u) << "missing golden file";
  for (const Json& c : rows) {
    // The callable takes its arguments by value and picks the function from the row's key. The
    // running, the step count and the comparison with the record are left to expect_as_recorded,
    // so procedures and helpers share one path.
    expect_as_recorded(c, [&](std::vector<PyValue> args) { return run_golden(c.find("key")->as_string(), args); });
  }
}

std::vector<double> numbers(const Json& list) {
  std::vector<double> out;
  // The conversion is dereferenced without a test, so the list must hold numbers only.
  for (const Json& v : list.items()) out.push_back(*v.number_as_double());
  return out;
}

void expect_close(const std::vector<double>& got, const std::vector<double>& expected, double tolerance,
                  const std::string& what) {
  // A fatal assertion leaves just this helper, so the caller goes on with its next comparison. It
  // must precede the loop, which indexes both vectors by the size of the first.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(close(got[i], expected[i], 1.0, tolerance))
        << what << " [" << i << "] " << got[i] << " vs " << expected[i];
}

// The first output of a body: its list, or its number and the second output's.
std::vector<double> first_output(std::string_view key, std::vector<PyValue> args) {
  // The arguments are moved into the call, so the local vector must not be used after this line.
  const PyResult got = call_body(key, std::move(args));
  // A fatal assertion cannot be used in a function that returns a value, so this is a plain
  // expectation followed by an early return. The error text is evaluated only when the expectation
  // fails, as a success has no error to read. The empty vector then also fails the size check in
  // expect_close.
  EXPECT_TRUE(got) << key << " " << got.error().debug_text();
  if (!got) return {};
  const auto& pairs = dict_pairs(*got);
  // List-valued procedures repeat the list's first entry as their second output, so the list is
  // enough. The number-valued ones used here, arma_variance and forecast_error_variance, have two
  // independent outputs, and both are returned to be checked together.
  if (pairs[0].second.is(Kind::List)) return floats_of(pairs[0].second);
  return {pairs[0].second.as_float(), pairs[1].second.as_float()};
}

// Random stationary and invertible models against statsmodels (arma_acf,
// arma_pacf, arma2ma, arma2ar, arma_acovf; MA polynomial 1 + theta_1 L + ..
// as here, AR polynomial 1 - phi_1 L - ..). Relative 1e-12 (to a scale of at
// least 1); the MA(1) partial autocorrelations are rounded to 12 significant
// digits, so they agree to 5e-12 only.
TEST(ArmaTheoryGroup, AgreesWithStatsmodels) {
  const std::vector<Json> rows = golden_rows("arma_theory/statsmodels.jsonl");
  ASSERT_GE(rows.size(), 40u) << "missing golden file";
  for (const Json& c : rows) {
    // The start of the row serves as a label in failure messages, cut to 100 characters because a
    // row carries several long lists.
    const std::string line = json_text(c).substr(0, 100);
    const PyValue phi = value_of(*c.find("phi"));
    const PyValue theta = value_of(*c.find("theta"));
    const PyValue sigma2 = value_of(*c.find("sigma2"));
    // The same K drives the acf, pacf, psi and pi calls, so the reference lists in a row must each
    // have K entries, starting at lag 1. One that included lag 0 would fail the size check.
    const std::int64_t K = *c.find("K")->number_as_int64();
    const std::vector<double> acf = numbers(*c.find("acf"));
    expect_close(first_output("arma_theoretical_acf", {phi, theta, make_int(K)}), acf, 1e-12, "acf " + line);
    expect_close(first_output("arma_theoretical_pacf", {phi, theta, make_int(K)}), numbers(*c.find("pacf")), 1e-12,
                 "pacf " + line);
    const std::vector<double> psi = numbers(*c.find("psi"));
    expect_close(first_output("psi_weights", {phi, theta, make_int(K)}), psi, 1e-12, "psi " + line);
    expect_close(first_output("pi_weights", {phi, theta, make_int(K)}), numbers(*c.find("pi")), 1e-12, "pi " + line);
    // This reference holds gamma_0 and gamma_1, matching the pair that first_output returns for a
    // number-valued procedure.
    const std::vector<double> gamma = numbers(*c.find("gamma"));
    expect_close(first_output("arma_variance", {phi, theta, sigma2}), gamma, 1e-12, "gamma " + line);
    // sigma2 (1 + psi_1^2 + .. + psi_K^2): the forecast error of horizon K + 1.
    double squares = 1.0;
    // The sum starts at 1 because psi_0 is not in the list. With psi = 0.8, 0.4 and sigma2 = 2 it
    // reaches 1.8 and the variance is 3.6, which is the forecast error for h = 3, one more than
    // the two weights.
    for (double w : psi) squares += w * w;
    const double variance = sigma2.as_float() * squares;
    // The expected variance is built from the statsmodels weights, not from this code's own, so
    // the check stays independent of the psi recursion tested above. The second number is the
    // standard deviation.
    expect_close(first_output("forecast_error_variance", {phi, theta, sigma2, make_int(K + 1)}),
                 {variance, std::sqrt(variance)}, 1e-12, "forecast error variance " + line);

    // The sizes decide which special-case procedures can be checked against the same reference.
    // They are lengths as written in the row, so a zero coefficient still counts.
    const std::size_t p = seq_items(phi).size(), q = seq_items(theta).size();
    // The closed form for ARMA(1,1) takes bare numbers, so the single items are unpacked from
    // their lists. It must reproduce the general autocorrelations, which ties the two separate
    // formulas together.
    if (p == 1 && q == 1)
      expect_close(first_output("arma11_theoretical_acf", {seq_items(phi)[0], seq_items(theta)[0], make_int(K)}),
                   acf, 1e-12, "arma11 acf " + line);
    // An empty AR part is written [0.0].
    if (p == 1 && seq_items(phi)[0].as_float() == 0.0) {
      // With phi equal to zero the model is a pure MA, so the ARMA reference applies unchanged. K
      // is passed explicitly, since the MA default would give a list of another length.
      expect_close(first_output("ma_theoretical_acf", {theta, make_int(K)}), acf, 1e-12, "ma acf " + line);
      // The reference is unrounded, while the procedure rounds to 12 significant digits. That
      // alone can move a value between 0.1 and 1 by up to 5e-13, half the tolerance used for the
      // other outputs, hence the wider one. The rows are invertible models, so the refusal of
      // |theta| = 1 does not come up.
      if (q == 1)
        expect_close(first_output("ma1_theoretical_pacf", {seq_items(theta)[0], make_int(K)}),
                     numbers(*c.find("pacf")), 5e-12, "ma1 pacf " + line);
    }
  }
}

// A work limit passed inside a body ends it with the runtime's error, unchanged.
TEST(ArmaTheoryGroup, AWorkLimitStopsABody) {
  // The three procedures share the argument order phi, theta, K, so one argument list serves them
  // all. The model is stationary and invertible and K is valid, which means a refusal of the input
  // cannot be what ends the body. The limit of 3 has to stay below the steps needed for 5 lags or
  // weights, or the body would finish normally.
  for (const char* key : {"arma_theoretical_pacf", "pi_weights", "psi_weights"})
    expect_work_limit_stops(key, {floats({0.5, 0.2}), floats({0.4}), make_int(5)}, 3);
}

}  // namespace
}  // namespace time_series
