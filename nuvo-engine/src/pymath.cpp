/*
 * Evaluates a one-argument math function chosen by name and reports domain and range failures as
 * Python errors. math_call maps the name to an Fn and picks a route: integer arithmetic for
 * rounding ints and fractions, mantissa and bit length for logarithms of integers beyond a
 * double's range, and a double handed to apply for the rest. Gamma and log-gamma are computed here
 * from one shared Lanczos sum, with reflection for negative arguments. The tables are constants,
 * so no state passes from one call to the next.
 */
#include "pymath.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "num/logs.h"
#include "panic.h"
#include "py/bigint.h"
#include "py/convert.h"

namespace nuvo {

namespace {

// A new function needs an enumerator here, a row in kFunctions (whose array size must grow with
// it) and a case in apply; a name without a row is reported as unsupported.
enum class Fn : std::uint8_t {
  Exp, Log, Sin, Cos, Tan, Erf, Sqrt, Log2, Asin, Acos, Atan, Sinh, Cosh, Tanh, Fabs, Ceil,
  Erfc, Expm1, Log10, Log1p, Asinh, Acosh, Atanh, Isnan, Isinf, Floor, Trunc, Gamma, Lgamma,
  Radians, Degrees, Isfinite,
};

struct NamedFn {
  std::string_view name;
  Fn fn;
};

// The most used names come first: the lookup is a plain scan.
constexpr std::array<NamedFn, 32> kFunctions{{
    {"exp", Fn::Exp},         {"log", Fn::Log},         {"sin", Fn::Sin},
    {"cos", Fn::Cos},         {"tan", Fn::Tan},         {"erf", Fn::Erf},
    {"sqrt", Fn::Sqrt},       {"log2", Fn::Log2},       {"asin", Fn::Asin},
    {"acos", Fn::Acos},       {"atan", Fn::Atan},       {"sinh", Fn::Sinh},
    {"cosh", Fn::Cosh},       {"tanh", Fn::Tanh},       {"fabs", Fn::Fabs},
    {"ceil", Fn::Ceil},       {"erfc", Fn::Erfc},       {"expm1", Fn::Expm1},
    {"log10", Fn::Log10},     {"log1p", Fn::Log1p},     {"asinh", Fn::Asinh},
    {"acosh", Fn::Acosh},     {"atanh", Fn::Atanh},     {"isnan", Fn::Isnan},
    {"isinf", Fn::Isinf},     {"floor", Fn::Floor},     {"trunc", Fn::Trunc},
    {"gamma", Fn::Gamma},     {"lgamma", Fn::Lgamma},   {"radians", Fn::Radians},
    {"degrees", Fn::Degrees}, {"isfinite", Fn::Isfinite},
}};

std::optional<Fn> find_function(std::string_view name) {
  for (const NamedFn& f : kFunctions)
    if (f.name == name) return f.fn;
  return std::nullopt;
}

using Real = std::expected<double, PyError>;

std::unexpected<PyError> domain_error() { return std::unexpected(value_error("math domain error")); }
std::unexpected<PyError> range_error() { return std::unexpected(overflow_error()); }

constexpr double kPi = 3.141592653589793;
constexpr double kLogPi = 1.1447298858494002;
constexpr double kLanczosG = 6.024680040776729583740234375;
// Must stay equal to kLanczosG - 0.5, and both belong to the coefficients below: changing one
// without the others breaks gamma and lgamma.
constexpr double kLanczosGMinusHalf = 5.524680040776729583740234375;

// Lanczos approximation (N = 13, g above): numerator and denominator
// coefficients from the constant term up; the denominator is x(x+1)...(x+11).
constexpr std::array<double, 13> kLanczosNum{
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,
    6039542586.352028,  1439720407.3117216, 248874557.86205417, 31426415.585400194,
    2876370.6289353725, 186056.26539522348, 8071.672002365816,  210.82427775157936,
    2.5066282746310002,
};
constexpr std::array<double, 13> kLanczosDen{
    0.0,      39916800.0, 120543840.0, 150917976.0, 105258076.0, 45995730.0, 13339535.0,
    2637558.0, 357423.0,  32670.0,     1925.0,      66.0,        1.0,
};

// (n - 1)! for n = 1 ... 23, all exact in a double.
constexpr std::array<double, 23> kGammaIntegral{
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

// Horner evaluation of numerator over denominator. The second branch computes both polynomials
// divided by x^12, a factor that cancels in the quotient. x must be positive: the denominator has
// no constant term and is zero at x = 0, which is why the callers handle tiny arguments first.
double lanczos_sum(double x) {
  double num = 0.0;
  double den = 0.0;
  if (x < 5.0) {
    for (std::size_t i = kLanczosNum.size(); i-- > 0;) {
      num = num * x + kLanczosNum[i];
      den = den * x + kLanczosDen[i];
    }
  } else {
    // In powers of 1/x, so that large x cannot overflow.
    for (std::size_t i = 0; i < kLanczosNum.size(); ++i) {
      num = num / x + kLanczosNum[i];
      den = den / x + kLanczosDen[i];
    }
  }
  return num / den;
}

// sin(pi x), exact at the integers and half-integers; x finite.
double sinpi(double x) {
  // y lies in [0, 2), and rounding 2y picks the nearest half-integer, so sin and cos only see
  // arguments within about pi/4 of zero. For x = 2.5, y is 0.5, case 1 applies and the result is
  // cos(0) = 1.
  const double y = std::fmod(std::fabs(x), 2.0);
  double r = 0.0;
  switch (static_cast<int>(std::round(2.0 * y))) {
    case 0: r = std::sin(kPi * y); break;
    case 1: r = std::cos(kPi * (y - 0.5)); break;
    case 2: r = std::sin(kPi * (1.0 - y)); break;  // not -sin(pi(y-1)): keeps +0.0 at y = 1
    case 3: r = -std::cos(kPi * (y - 1.5)); break;
    default: r = std::sin(kPi * (y - 2.0)); break;
  }
  // Sine is odd, so the sign dropped by fabs is put back here; x = -1 gives -0.0.
  return std::copysign(1.0, x) * r;
}

// The order of the tests matters: poles and special values go first, then the exact table, then
// the tiny and huge ranges, so that the Lanczos formula only sees magnitudes from 1e-20 to 200.
Real gamma_value(double x) {
  if (!std::isfinite(x)) {
    if (std::isnan(x) || x > 0.0) return x;
    return domain_error();
  }
  if (x == 0.0) return domain_error();
  if (x == std::floor(x)) {
    if (x < 0.0) return domain_error();
    // Gamma of 5 reads entry 4, which is 24. Whole numbers above 23 go on to the approximation.
    if (x <= 23.0) return kGammaIntegral[static_cast<std::size_t>(x) - 1];
  }
  const double a = std::fabs(x);
  // Close to zero gamma(x) is 1/x to double precision. The reciprocal itself overflows for the
  // smallest subnormals, hence the check for infinity.
  if (a < 1e-20) {
    const double r = 1.0 / x;
    if (std::isinf(r)) return range_error();
    return r;
  }
  if (a > 200.0) {
    // Negative integers were refused above, so sinpi is not zero here and only supplies the sign:
    // x = -200.5 gives -0.0.
    if (x < 0.0) return 0.0 / sinpi(x);  // underflows to a signed zero
    return range_error();
  }
  const double y = a + kLanczosGMinusHalf;
  // The rounding error of y, carried as a relative correction of the result.
  double z = a > kLanczosGMinusHalf ? (y - a) - kLanczosGMinusHalf : (y - kLanczosGMinusHalf) - a;
  // z so far is the absolute error of y. The factor y^(a - 0.5) / e^y has the relative slope (a -
  // 0.5 - y) / y, which is -g / y, so multiplying by g / y gives the relative correction.
  z = z * kLanczosG / y;
  double r = 0.0;
  if (x < 0.0) {
    // Reflection: gamma(-a) = -pi / (a * sin(pi a) * gamma(a)). The Lanczos factors of gamma(a)
    // therefore appear inverted, and the correction z is subtracted instead of added.
    r = -kPi / sinpi(a) / a * std::exp(y) / lanczos_sum(a);
    r -= z * r;
    if (a < 140.0) {
      r /= std::pow(y, a - 0.5);
    } else {
      const double p = std::pow(y, a / 2.0 - 0.25);  // y^(a - 0.5) itself would overflow
      r /= p;
      r /= p;
    }
  } else {
    r = lanczos_sum(a) / std::exp(y);
    r += z * r;
    if (a < 140.0) {
      r *= std::pow(y, a - 0.5);
    } else {
      const double p = std::pow(y, a / 2.0 - 0.25);
      r *= p;
      r *= p;
    }
  }
  // Arguments between about 171.62 and 200 pass the earlier cut-off but overflow in the
  // multiplications, and are caught here.
  if (std::isinf(r)) return range_error();
  return r;
}

Real lgamma_value(double x) {
  if (!std::isfinite(x)) {
    if (std::isnan(x)) return x;
    return std::numeric_limits<double>::infinity();
  }
  // The non-positive integers are poles, while 1 and 2 give exactly zero, which the formula below
  // could miss by a rounding error.
  if (x == std::floor(x) && x <= 2.0) {
    if (x <= 0.0) return domain_error();
    return 0.0;
  }
  const double a = std::fabs(x);
  if (a < 1e-20) return -std::log(a);
  // The logarithm of the Lanczos form of gamma, summed term by term so that gamma itself is never
  // formed and cannot overflow. Taking g out here leaves a - 0.5 as the common factor of the next
  // line.
  double r = std::log(lanczos_sum(a)) - kLanczosG;
  r += (a - 0.5) * (std::log(a + kLanczosG - 0.5) - 1.0);
  if (x < 0.0) r = kLogPi - std::log(std::fabs(sinpi(a))) - std::log(a) - r;  // reflection
  // A finite argument can still be too large: at 1e306 the product is about 7e308, beyond a
  // double.
  if (std::isinf(r)) return range_error();
  return r;
}

// log, log2 or log10 of a positive integer too large for a double: the
// logarithm of its mantissa in [0.5, 1) plus its bit length times log(2).
Real bigint_log(Fn fn, const BigInteger& b) {
  // The caller tests for an infinity of either sign, so a huge negative integer can arrive here.
  if (sgn(b) < 0) return domain_error();
  long bits = static_cast<long>(mpz_sizeinbase(b.get_mpz_t(), 2));
  double u = round_to_double(b, false, -bits);
  // A mantissa of nearly all ones rounds up to 1.0. For 2^1025 - 1, u = 1.0 with 1025 bits becomes
  // 0.5 with 1026, the same value with u back in [0.5, 1).
  if (u == 1.0) {
    u = 0.5;
    ++bits;
  }
  const double m = static_cast<double>(bits);
  switch (fn) {
    case Fn::Log: return std::log(u) + m * std::log(2.0);
    case Fn::Log2: return std::log2(u) + m;
    default: return log10_f64(u) + m * 0.3010299956639812;
  }
}

// floor, ceil and trunc of an exact number, without going through a double.
PyValue exact_rounding(Fn fn, const PyValue& x) {
  // Integers are their own floor, ceil and trunc.
  if (!x.is(Kind::Fraction)) return x;
  const Rational& q = fraction_value(x);
  BigInteger r;
  // The three GMP divisions differ in direction: -7/2 gives -4 for floor, and -3 for both ceil and
  // trunc.
  if (fn == Fn::Floor)
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  else if (fn == Fn::Ceil)
    mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  else
    mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return normalize_int(std::move(r));
}

PyResult integral(double whole) {
  if (std::isnan(whole)) return std::unexpected(value_error("cannot convert float NaN to integer"));
  if (std::isinf(whole)) return range_error();
  return float_to_int(whole);
}

PyResult float_result(const Real& r) {
  if (!r) return std::unexpected(r.error());
  return make_float(*r);
}

// exp, expm1, sinh and cosh: NaN from a finite argument is a domain failure,
// an infinity from a finite argument a range failure.
PyResult grown(double r, double d) {
  // exp(1000) overflows and is a range failure, while exp(inf) skips these checks and returns
  // infinity.
  if (std::isfinite(d)) {
    if (std::isnan(r)) return domain_error();
    if (std::isinf(r)) return range_error();
  }
  return make_float(r);
}

// Domain tests come before the library calls, which would otherwise answer with a NaN or an
// infinity. Tests written as d < 0.0 or d <= 0.0 are false for a NaN, so sqrt and log pass it
// through, whereas the rounding functions, asin and acos refuse it.
PyResult apply(Fn fn, double d) {
  switch (fn) {
    case Fn::Floor: return integral(std::floor(d));
    case Fn::Ceil: return integral(std::ceil(d));
    case Fn::Trunc: return integral(std::trunc(d));
    case Fn::Fabs: return make_float(std::fabs(d));
    case Fn::Sqrt:
      if (d < 0.0) return domain_error();
      return make_float(std::sqrt(d));
    case Fn::Exp: return grown(std::exp(d), d);
    case Fn::Expm1: return grown(std::expm1(d), d);
    case Fn::Sinh: return grown(std::sinh(d), d);
    case Fn::Cosh: return grown(std::cosh(d), d);
    case Fn::Log:
      if (d <= 0.0) return domain_error();
      return make_float(std::log(d));
    case Fn::Log2:
      if (d <= 0.0) return domain_error();
      return make_float(std::log2(d));
    case Fn::Log10:
      if (d <= 0.0) return domain_error();
      return make_float(log10_f64(d));
    case Fn::Log1p:
      if (d <= -1.0) return domain_error();
      return make_float(log1p_f64(d));
    case Fn::Sin:
    case Fn::Cos:
    case Fn::Tan:
      if (std::isinf(d)) return domain_error();
      return make_float(fn == Fn::Sin ? std::sin(d) : fn == Fn::Cos ? std::cos(d) : std::tan(d));
    case Fn::Asin:
    case Fn::Acos:
      if (!(std::fabs(d) <= 1.0)) return domain_error();  // NaN included
      return make_float(fn == Fn::Asin ? std::asin(d) : std::acos(d));
    case Fn::Atan: return make_float(std::atan(d));
    case Fn::Tanh: return make_float(std::tanh(d));
    case Fn::Asinh: return make_float(std::asinh(d));
    case Fn::Erf: return make_float(std::erf(d));
    case Fn::Erfc: return make_float(std::erfc(d));
    case Fn::Acosh:
      if (d < 1.0) return domain_error();
      return make_float(std::acosh(d));
    case Fn::Atanh:
      if (std::fabs(d) >= 1.0) return domain_error();
      return make_float(std::atanh(d));
    case Fn::Gamma: return float_result(gamma_value(d));
    case Fn::Lgamma: return float_result(lgamma_value(d));
    case Fn::Radians: return make_float(d * 0.017453292519943295);
    case Fn::Degrees: return make_float(d * 57.29577951308232);
    case Fn::Isnan: return make_bool(std::isnan(d));
    case Fn::Isinf: return make_bool(std::isinf(d));
    case Fn::Isfinite: return make_bool(std::isfinite(d));
  }
  panic("math function without a case");
}

bool is_rounding(Fn fn) { return fn == Fn::Floor || fn == Fn::Ceil || fn == Fn::Trunc; }
bool is_logarithm(Fn fn) { return fn == Fn::Log || fn == Fn::Log2 || fn == Fn::Log10; }

}  // namespace

PyResult math_call(std::string_view name, const PyValue& x) {
  const std::optional<Fn> fn = find_function(name);
  if (!fn) return std::unexpected(unsupported("math." + std::string(name)));
  // This has to come before any conversion to double, which would lose digits: 2^53 + 1 would come
  // back as 2^53.
  if (is_rounding(*fn) && (x.is(Kind::Int) || x.is(Kind::BigInt) || x.is(Kind::Fraction)))
    return exact_rounding(*fn, x);
  if (is_logarithm(*fn) && x.is(Kind::BigInt)) {
    const double d = bigint_to_double(bigint_value(x));
    // Only an integer that overflows the conversion takes the mantissa route; smaller big integers
    // use the ordinary logarithm.
    if (std::isinf(d)) return float_result(bigint_log(*fn, bigint_value(x)));
    return apply(*fn, d);
  }
  NUVO_TRY(d, to_float(x));
  return apply(*fn, d);
}

}  // namespace nuvo
