/*
 * Wraps C++ literals in runtime values and turns a result back into one comparable string, so a
 * test can write both input and expectation as plain text. Big integers pass through normalize_int
 * and therefore get the kind the runtime itself would choose.
 */
#pragma once
// Small builders for runtime tests: values from literals as Python would write them.
#include <cmath>
#include <limits>
#include <string>

#include "py/bigint.h"
#include "py/repr.h"
#include "py/value.h"

namespace nuvo::testing {

inline PyValue big(const char* decimal) { return normalize_int(BigInteger(decimal)); }
// Gives 2^e + add: pow2(63, -1) is 9223372036854775807, a plain int, while pow2(63) is a bigint.
inline PyValue pow2(unsigned long e, long add = 0) {
  BigInteger b;
  mpz_ui_pow_ui(b.get_mpz_t(), 2, e);
  return normalize_int(bigint_add_int(b, add));
}
inline PyValue frac(long n, long d) { return make_fraction(make_ratio(n, d)); }
inline PyValue str(const char* s) { return make_str(s); }
inline PyValue list(std::vector<PyValue> items) { return make_list(std::move(items)); }
inline PyValue tuple(std::vector<PyValue> items) { return make_tuple(std::move(items)); }
inline PyValue set(std::vector<PyValue> items) { return make_set(std::move(items)); }
inline PyValue f(double x) { return make_float(x); }
inline PyValue i(std::int64_t x) { return make_int(x); }
// "int 2", "bigint 9223372036854775808", "float -0.0", or the error's debug text.
inline std::string show(const PyResult& r) {
  if (!r) return r.error().debug_text();
  // BigInt gets its own word so that an expected string also pins the integer's representation.
  const std::string kind(r->is(Kind::BigInt) ? "bigint" : type_name(r->kind()));
  return kind + " " + py_repr(*r);
}

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

}  // namespace nuvo::testing
