#pragma once
// The runtime's dynamic value. Scalars (None, bool, int, float, complex) live
// inline and never allocate; every other kind points to a reference-counted box.
// Counts are plain integers: a value never leaves the thread that made it.
#include <gmpxx.h>

#include <cstdint>
#include <expected>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvo {

// The order is fixed: messages and tables elsewhere rely on it.
enum class Kind : std::uint8_t {
  None, Bool, Int, BigInt, Float, Complex, Fraction, Str,
  List, Tuple, Dict, Set, Function, Pattern, Match, Expr, Poly, Mpf,
};

// The text the runtime uses when it names a kind.
std::string_view type_name(Kind kind);

enum class ErrorKind : std::uint8_t {
  Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other,
};

struct PyError {
  ErrorKind kind;
  std::string message;  // empty for ZeroDivision, Overflow and Index

  // `Type("a number is required")`, `ZeroDivision`: what diagnostics print.
  std::string debug_text() const;
  friend bool operator==(const PyError&, const PyError&) = default;
};

using BigInteger = mpz_class;
using Rational = mpq_class;  // always canonical: reduced, positive denominator

class PyValue;
using PyResult = std::expected<PyValue, PyError>;
using PyFunction = std::function<PyResult(std::span<const PyValue>)>;

// Base of every shared payload. Boxes of the later kinds (patterns, matches,
// symbolic values) derive from it in their own modules.
struct Box {
  std::uint32_t refs = 1;
  Box() = default;
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  virtual ~Box() = default;
};

struct BigIntBox final : Box {
  BigInteger value;
  explicit BigIntBox(BigInteger v) : value(std::move(v)) {}
};

struct FractionBox final : Box {
  Rational value;
  explicit FractionBox(Rational v) : value(std::move(v)) {}
};

struct StrBox final : Box {
  std::string text;
  explicit StrBox(std::string t) : text(std::move(t)) {}
};

struct FunctionBox final : Box {
  PyFunction call;
  explicit FunctionBox(PyFunction f) : call(std::move(f)) {}
};

class PyValue {
 public:
  struct ComplexParts {
    double re;
    double im;
  };

  PyValue() noexcept : kind_(Kind::None), i_(0) {}
  PyValue(const PyValue& other) noexcept : kind_(other.kind_) {
    copy_payload(other);
    if (is_boxed()) ++box_->refs;
  }
  PyValue(PyValue&& other) noexcept : kind_(other.kind_) {
    copy_payload(other);
    other.kind_ = Kind::None;
  }
  PyValue& operator=(const PyValue& other) noexcept {
    PyValue copy(other);
    swap(copy);
    return *this;
  }
  PyValue& operator=(PyValue&& other) noexcept {
    PyValue moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~PyValue() {
    if (is_boxed() && --box_->refs == 0) [[unlikely]]
      free_box(box_);
  }
  void swap(PyValue& other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(c_, other.c_);
  }

  static PyValue boolean(bool b) noexcept { return PyValue(Kind::Bool, b ? 1 : 0); }
  static PyValue integer(std::int64_t i) noexcept { return PyValue(Kind::Int, i); }
  static PyValue floating(double f) noexcept {
    PyValue v;
    v.kind_ = Kind::Float;
    v.f_ = f;
    return v;
  }
  static PyValue complex(double re, double im) noexcept {
    PyValue v;
    v.kind_ = Kind::Complex;
    v.c_ = {re, im};
    return v;
  }
  // Takes over a new box (reference count 1) of a boxed kind.
  static PyValue boxed(Kind kind, Box* box) noexcept {
    PyValue v;
    v.kind_ = kind;
    v.box_ = box;
    return v;
  }

  Kind kind() const noexcept { return kind_; }
  bool is(Kind k) const noexcept { return kind_ == k; }
  bool is_boxed() const noexcept {
    constexpr unsigned kInline = 1u << static_cast<unsigned>(Kind::None) |
                                 1u << static_cast<unsigned>(Kind::Bool) |
                                 1u << static_cast<unsigned>(Kind::Int) |
                                 1u << static_cast<unsigned>(Kind::Float) |
                                 1u << static_cast<unsigned>(Kind::Complex);
    return ((kInline >> static_cast<unsigned>(kind_)) & 1u) == 0;
  }

  // Payload access; the caller has checked the kind. A float read from a
  // value of another kind is a defect of the caller: it panics.
  bool as_bool() const noexcept { return i_ != 0; }
  std::int64_t as_int() const noexcept { return i_; }
  double as_float() const {
    if (kind_ != Kind::Float) [[unlikely]]
      not_a_float();
    return f_;
  }
  ComplexParts as_complex() const noexcept { return c_; }
  Box* box() const noexcept { return box_; }
  template <class B>
  B& payload() const noexcept {
    return *static_cast<B*>(box_);
  }

 private:
  PyValue(Kind k, std::int64_t i) noexcept : kind_(k), i_(i) {}
  [[noreturn]] void not_a_float() const;
  // Out of line: freeing is rare beside copying, and keeps the destructor small.
  [[gnu::noinline]] static void free_box(Box* box) noexcept;
  void copy_payload(const PyValue& other) noexcept { c_ = other.c_; }

  Kind kind_;
  union {
    std::int64_t i_;
    double f_;
    ComplexParts c_;
    Box* box_;
  };
};

static_assert(sizeof(PyValue) <= 24);

// Lists, tuples and sets hold their items the same way, except that a list
// whose items are all floats keeps them as plain doubles ("packed"), so loops
// over a series read them without a tag per item. A packed list turns general
// for good the first time its items are asked for as values (seq_items) or a
// non-float is stored in it; the same box changes form, so every alias sees it.
struct SeqBox final : Box {
  std::vector<PyValue> items;   // the items, unless packed
  std::vector<double> floats;   // the items when packed; kept when the list turns
                                // general, so a float view taken before stays readable
  bool packed = false;
  explicit SeqBox(std::vector<PyValue> v) : items(std::move(v)) {}
  explicit SeqBox(std::vector<double> f) : floats(std::move(f)), packed(true) {}
};

struct DictBox final : Box {
  std::vector<std::pair<PyValue, PyValue>> pairs;  // insertion order
  explicit DictBox(std::vector<std::pair<PyValue, PyValue>> p) : pairs(std::move(p)) {}
};

inline PyValue make_none() noexcept { return PyValue(); }
inline PyValue make_bool(bool b) noexcept { return PyValue::boolean(b); }
inline PyValue make_int(std::int64_t i) noexcept { return PyValue::integer(i); }
inline PyValue make_float(double f) noexcept { return PyValue::floating(f); }
inline PyValue make_complex(double re, double im) noexcept { return PyValue::complex(re, im); }
PyValue make_str(std::string text);
PyValue make_list(std::vector<PyValue> items);
PyValue make_float_list(std::vector<double> items);
PyValue make_tuple(std::vector<PyValue> items);
PyValue make_set(std::vector<PyValue> distinct_items);
PyValue make_dict(std::vector<std::pair<PyValue, PyValue>> pairs);
PyValue make_function(PyFunction call);
// A Fraction value; `value` must be canonical (see make_ratio).
PyValue make_fraction(Rational value);
// numerator/denominator reduced, with a positive denominator; the denominator is never 0.
Rational make_ratio(BigInteger numerator, BigInteger denominator);

// Payload readers for boxed kinds; the caller has checked the kind.
inline const std::string& str_text(const PyValue& v) { return v.payload<StrBox>().text; }
// The items of a list, tuple or set as values, for a caller that may change
// them; a packed list turns general first. Readers use seq_view.
std::vector<PyValue>& seq_items(const PyValue& v);
// The doubles of a packed list; nothing for any other list, tuple or set.
inline std::vector<double>* packed_floats(const PyValue& v) {
  SeqBox& box = v.payload<SeqBox>();
  return box.packed ? &box.floats : nullptr;
}
inline std::vector<std::pair<PyValue, PyValue>>& dict_pairs(const PyValue& v) {
  return v.payload<DictBox>().pairs;
}
inline const BigInteger& bigint_value(const PyValue& v) { return v.payload<BigIntBox>().value; }
inline const Rational& fraction_value(const PyValue& v) { return v.payload<FractionBox>().value; }

inline bool is_seq(const PyValue& v) {
  return v.is(Kind::List) || v.is(Kind::Tuple) || v.is(Kind::Set);
}

// A read-only run of items, stored as values or as doubles; an item is read
// as a value copy (a float made on the spot). Like a span, it is valid while
// its container keeps its items: nothing may be stored in that container
// meanwhile.
class SeqView {
 public:
  SeqView() = default;
  SeqView(std::span<const PyValue> values) : values_(values.data()), size_(values.size()) {}
  SeqView(std::span<const double> floats) : floats_(floats.data()), size_(floats.size()) {}
  SeqView(const std::vector<PyValue>& values) : SeqView(std::span<const PyValue>(values)) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PyValue operator[](std::size_t i) const { return floats_ ? make_float(floats_[i]) : values_[i]; }
  // The doubles when the items are stored as doubles.
  std::optional<std::span<const double>> floats() const {
    if (!floats_) return std::nullopt;
    return std::span(floats_, size_);
  }
  // Copies of the items.
  std::vector<PyValue> values() const {
    std::vector<PyValue> out;
    out.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) out.push_back((*this)[i]);
    return out;
  }
  SeqView subspan(std::size_t offset) const {
    SeqView rest = *this;
    rest.size_ -= offset;
    if (floats_) rest.floats_ += offset;
    else rest.values_ += offset;
    return rest;
  }

  class iterator {
   public:
    using value_type = PyValue;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const PyValue* values, const double* floats, std::size_t at)
        : values_(values), floats_(floats), at_(at) {}
    PyValue operator*() const { return floats_ ? make_float(floats_[at_]) : values_[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const PyValue* values_ = nullptr;
    const double* floats_ = nullptr;
    std::size_t at_ = 0;
  };
  iterator begin() const { return {values_, floats_, 0}; }
  iterator end() const { return {values_, floats_, size_}; }

 private:
  const PyValue* values_ = nullptr;
  const double* floats_ = nullptr;
  std::size_t size_ = 0;
};

// The items of a list, tuple or set for reading, in whichever form they are stored.
inline SeqView seq_view(const PyValue& v) {
  const SeqBox& box = v.payload<SeqBox>();
  if (box.packed) return SeqView(std::span<const double>(box.floats));
  return SeqView(std::span<const PyValue>(box.items));
}
inline std::size_t seq_size(const PyValue& v) {
  const SeqBox& box = v.payload<SeqBox>();
  return box.packed ? box.floats.size() : box.items.size();
}

PyError value_error(std::string message);
PyError type_error(std::string message);
PyError key_error(std::string message);
PyError unsupported(std::string message);
PyError other_error(std::string message);
inline PyError zero_division() { return {ErrorKind::ZeroDivision, {}}; }
inline PyError overflow_error() { return {ErrorKind::Overflow, {}}; }
inline PyError index_error() { return {ErrorKind::Index, {}}; }

}  // namespace nuvo

// Runs `expr` (a std::expected); on failure returns its error from the enclosing
// function, otherwise binds the value to `name`.
#define NUVO_TRY(name, expr)                                              \
  auto name##_result_ = (expr);                                           \
  if (!name##_result_) return std::unexpected(std::move(name##_result_).error()); \
  auto name = std::move(*name##_result_)

// Runs `expr` (a std::expected<void, PyError> or any expected) and returns its error on failure.
#define NUVO_CHECK(expr)                                                   \
  do {                                                                     \
    auto nuvo_check_result_ = (expr);                                      \
    if (!nuvo_check_result_) return std::unexpected(std::move(nuvo_check_result_).error()); \
  } while (false)

// Runs `expr` (a std::expected); on failure returns its error from the enclosing
// function, otherwise assigns the value to the existing variable `var`.
#define NUVO_ASSIGN(var, expr)                                                       \
  do {                                                                               \
    auto nuvo_assign_result_ = (expr);                                               \
    if (!nuvo_assign_result_) return std::unexpected(std::move(nuvo_assign_result_).error()); \
    var = std::move(*nuvo_assign_result_);                                           \
  } while (false)
