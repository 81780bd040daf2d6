#pragma once
// Multiprecision floats (the mpf kind) on MPFR, with a working precision per
// thread. While that precision is below 54 bits every mpf operation delivers a
// float, computed with 64 guard bits and rounded once to the nearest double.
#include <mpfr.h>

#include <optional>
#include <string>
#include <string_view>

#include "py/compare.h"
#include "py/extension.h"
#include "py/value.h"

namespace nuvo {

// An MPFR number with its own precision; every operation makes a new one.
class Mpf {
 public:
  // A NaN of `bits` bits, to be set by the caller.
  explicit Mpf(mpfr_prec_t bits) { mpfr_init2(x_, bits); }
  Mpf(const Mpf& other) : Mpf(mpfr_get_prec(other.x_)) { mpfr_set(x_, other.x_, MPFR_RNDN); }
  Mpf(Mpf&& other) noexcept : Mpf(MPFR_PREC_MIN) { mpfr_swap(x_, other.x_); }
  Mpf& operator=(const Mpf&) = delete;
  Mpf& operator=(Mpf&&) = delete;
  ~Mpf() { mpfr_clear(x_); }

  mpfr_ptr get() noexcept { return x_; }
  mpfr_srcptr get() const noexcept { return x_; }

 private:
  mpfr_t x_;
};

struct MpfBox final : ExtensionBox {
  Mpf value;
  explicit MpfBox(Mpf v) : value(std::move(v)) {}

  std::string repr() const override;
  bool truthy() const override { return !mpfr_zero_p(value.get()); }  // a NaN is true
  std::expected<double, PyError> to_float() const override;
  PyResult negate(const PyValue& self) const override;
  PyResult absolute(const PyValue& self) const override;
  std::optional<PyResult> binop(const PyValue& a, const PyValue& b, std::string_view op) const override;
  bool equals(const PyValue& a, const PyValue& b) const override;
  PartialOrdering order(const PyValue& a, const PyValue& b) const override;
};

inline const Mpf& mpf_value(const PyValue& v) { return v.payload<MpfBox>().value; }
// An mpf value in a new shared box, at the precision `x` has.
PyValue make_mpf(Mpf x);

// The thread's multiprecision state, created on the thread's first use.
class MpfContext {
 public:
  static constexpr mpfr_prec_t kInitialPrecision = 53;

  MpfContext() = default;
  MpfContext(const MpfContext&) = delete;
  MpfContext& operator=(const MpfContext&) = delete;
  // Frees the constants (log 2 and the like) that MPFR cached for this
  // thread's general powers: they are kept until the thread ends.
  ~MpfContext();

  mpfr_prec_t precision() const { return precision_; }
  // Nothing in the system changes the precision; tests do. Panics outside
  // 1 ... MPFR's largest precision less the guard bits.
  void set_precision(mpfr_prec_t bits);
  // max(p, 64): every int of 64 bits and every double converts exactly.
  mpfr_prec_t conversion_precision() const;
  // p + 64 guard bits, and never less than 117.
  mpfr_prec_t computing_precision() const;

 private:
  mpfr_prec_t precision_ = kInitialPrecision;
};

MpfContext& mpf_context();

// bool, int, big int, float, Fraction and mpf at the conversion precision;
// nothing for every other kind.
std::optional<Mpf> to_mpf(const PyValue& v);
// a + b, a - b, a * b, a / b or a ** b (`op` is the operator's text), one
// operand an mpf; nothing when the other is a complex.
std::optional<PyResult> mpf_binop(const PyValue& a, const PyValue& b, std::string_view op);
// A float below 54 bits of working precision, else an mpf of that precision.
PyValue finish_mpf(Mpf x);
// x rounded to nearest, ties to even, to `bits` mantissa bits; a mantissa
// whose 64-bit words hold no more than `bits` is kept as it is.
Mpf mpf_to_precision(const Mpf& x, mpfr_prec_t bits);
// The nearest double; a zero of either sign gives +0.0.
double mpf_to_double(const Mpf& x);
// Both operands through to_mpf; unordered when either does not convert or is a NaN.
PartialOrdering mpf_compare(const PyValue& a, const PyValue& b);
// -x and abs(x) of an mpf value, delivered by finish_mpf.
PyValue mpf_neg(const PyValue& x);
PyValue mpf_abs(const PyValue& x);
// "mpf('0.1')": the text of the nearest double, not the full precision.
std::string mpf_repr(const Mpf& x);

}  // namespace nuvo
