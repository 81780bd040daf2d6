/*
 * Decides equality, order, identity and membership between two values of possibly different kinds.
 * The public functions open one Nesting for a question and pass it down by reference; equal_at and
 * compare_at charge it a level, then equal_kinds or compare_kinds picks a rule by kind, and
 * containers recurse through the same pair. The order of the kind tests is part of the result,
 * since the first rule that matches decides. Pairs with a BigInt or Fraction generally go through
 * exact rationals, other plain numbers through integers or doubles. The < and <= entry points add
 * set and NaN rules before falling back on compare_values.
 */
#include "py/compare.h"

#include <cmath>

#include "py/convert.h"
#include "py/iter.h"
#include "py/lookup.h"
#include "py/extension.h"
#include "text.h"

namespace nuvo {

namespace {

// Containers nested deeper than this (in practice: a container that holds
// itself) are not equal and cannot be ordered, instead of recursing without end.
constexpr int kMaxNesting = 400;

// The depth of one equality or ordering question. Once it passes kMaxNesting
// the whole question gives up: every further step fails at once, so that the
// pairs a set or dict comparison would still try cannot multiply the work.
class Nesting {
 public:
  // Gives false at the 401st open level and on every later call, even after levels have been left,
  // because gave_up_ is never reset. A Nesting therefore serves one question and must not be
  // reused for the next.
  bool enter() {
    if (gave_up_ || depth_ == kMaxNesting) {
      gave_up_ = true;
      return false;
    }
    ++depth_;
    return true;
  }
  // Call this only after an enter that gave true; a refused enter has not raised depth_.
  void leave() { --depth_; }

 private:
  int depth_ = 0;
  bool gave_up_ = false;
};

bool is_real_int(const PyValue& v) { return v.is(Kind::Bool) || v.is(Kind::Int); }
bool is_exact_big(const PyValue& v) { return v.is(Kind::BigInt) || v.is(Kind::Fraction); }
bool is_plain_number(const PyValue& v) {
  return is_real_int(v) || v.is(Kind::BigInt) || v.is(Kind::Float);
}

// Needs only <. Two values where neither is less count as Equal, so a NaN must be ruled out before
// the call.
template <class T>
Ordering order_of(const T& a, const T& b) {
  return a < b ? Ordering::Less : (b < a ? Ordering::Greater : Ordering::Equal);
}

// Takes a three-way result of any size, as string compare and cmp promise only the sign.
Ordering order_of_sign(int s) {
  return s < 0 ? Ordering::Less : (s > 0 ? Ordering::Greater : Ordering::Equal);
}

PyError unsupported_operand(const char* op) {
  return type_error(std::string("unsupported operand for ") + op);
}

bool equal_at(const PyValue& a, const PyValue& b, Nesting& nesting);

bool sequences_equal(SeqView a, SeqView b, Nesting& nesting) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal_at(a[i], b[i], nesting)) return false;
  return true;
}

bool holds_equal(SeqView items, const PyValue& v, Nesting& nesting) {
  for (const PyValue& item : items)
    if (equal_at(item, v, nesting)) return true;
  return false;
}

// Scans b once for each member of a, so the cost is the product of the sizes. An empty a is a
// subset of anything.
bool is_subset(const PyValue& a, const PyValue& b, Nesting& nesting) {
  for (const PyValue& member : seq_view(a))
    if (!holds_equal(seq_view(b), member, nesting)) return false;
  return true;
}

// Entry order does not matter: each pair of a is searched for in all of b. Equal sizes plus this
// one-way search are enough as long as the keys within a dict are distinct.
bool dicts_equal(const PyValue& a, const PyValue& b, Nesting& nesting) {
  const auto& pa = dict_pairs(a);
  const auto& pb = dict_pairs(b);
  if (pa.size() != pb.size()) return false;
  for (const auto& [key, value] : pa) {
    bool found = false;
    for (const auto& [other_key, other_value] : pb) {
      if (equal_at(key, other_key, nesting) && equal_at(value, other_value, nesting)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool equal_kinds(const PyValue& a, const PyValue& b, Nesting& nesting) {
  const Kind ka = a.kind();
  const Kind kb = b.kind();
  if (ka == kb) {
    switch (ka) {
      case Kind::None: return true;
      // The same box means the same text, which saves comparing the characters.
      case Kind::Str: return a.box() == b.box() || str_text(a) == str_text(b);
      case Kind::List:
      case Kind::Tuple: return sequences_equal(seq_view(a), seq_view(b), nesting);
      // With equal sizes and distinct members, one direction is enough: {1, 2} against {1, 3}
      // fails at 2, and no extra member can hide in b.
      case Kind::Set: return seq_size(a) == seq_size(b) && is_subset(a, b, nesting);
      case Kind::Float: return a.as_float() == b.as_float();
      case Kind::Int: return a.as_int() == b.as_int();
      default: break;
    }
  }
  // Tested ahead of the other number rules, so an Mpf paired with a float or a big int is judged
  // by the Mpf's own equality.
  if (ka == Kind::Mpf || kb == Kind::Mpf) return deciding_box(a, b, is_mpf).equals(a, b);
  if (is_symbolic(a) || is_symbolic(b)) return deciding_box(a, b, is_symbolic).equals(a, b);
  if (kb == Kind::Dict && ka == Kind::Dict) return dicts_equal(a, b, nesting);
  if (ka == Kind::Complex || kb == Kind::Complex) {
    auto ca = to_complex(a);
    auto cb = to_complex(b);
    if (ca && cb) return ca->re == cb->re && ca->im == cb->im;
  }
  if (is_exact_big(a) || is_exact_big(b)) {
    // Both a failed comparison and an unordered one (NaN) come out as not equal.
    auto order = compare_exact(a, b);
    return order && *order == Ordering::Equal;
  }
  if (!is_plain_number(a) || !is_plain_number(b)) return false;
  if (auto ints = int_pair(a, b)) return ints->first == ints->second;
  // Only Bool, Int and Float are left here, with at least one Float, so the conversions are
  // dereferenced unchecked.
  return *to_float(a) == *to_float(b);
}

bool equal_at(const PyValue& a, const PyValue& b, Nesting& nesting) {
  if (!nesting.enter()) return false;
  const bool equal = equal_kinds(a, b, nesting);
  nesting.leave();
  return equal;
}

std::expected<Ordering, PyError> compare_at(const PyValue& a, const PyValue& b, Nesting& nesting);

// The first unequal pair decides, and the sizes matter only when there is none: [1, 2, 5] against
// [1, 3] is Less because 2 < 3, and [1, 2] against [1, 2, 0] is Less because 2 items are fewer
// than 3. If equal_at gave up on nesting, compare_at fails at once, so too deep a pair becomes an
// error and not an order.
std::expected<Ordering, PyError> compare_sequences(SeqView a, SeqView b, Nesting& nesting) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (!equal_at(a[i], b[i], nesting)) return compare_at(a[i], b[i], nesting);
  return order_of(a.size(), b.size());
}

std::expected<Ordering, PyError> compare_as_doubles(const PyValue& a, const PyValue& b) {
  auto x = to_float(a);
  if (!x) return std::unexpected(std::move(x).error());
  auto y = to_float(b);
  if (!y) return std::unexpected(std::move(y).error());
  // order_of would call a NaN Equal to everything, so it is turned into an error first.
  if (std::isnan(*x) || std::isnan(*y)) return std::unexpected(unsupported("nan"));
  return order_of(*x, *y);
}

std::expected<Ordering, PyError> compare_kinds(const PyValue& a, const PyValue& b, Nesting& nesting) {
  if (is_real_int(a) && is_real_int(b)) return order_of(a.as_int(), b.as_int());
  if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) {
    if (auto order = deciding_box(a, b, is_mpf).order(a, b)) return *order;
    return std::unexpected(unsupported("nan or not a number"));
  }
  // Comes before the exact rule, so an Expr against a BigInt or Fraction is ordered by doubles.
  if (a.is(Kind::Expr) || b.is(Kind::Expr)) return compare_as_doubles(a, b);
  if (is_exact_big(a) || is_exact_big(b)) {
    auto order = compare_exact(a, b);
    if (!order) return std::unexpected(std::move(order).error());
    if (!*order) return std::unexpected(unsupported("nan"));
    return **order;
  }
  if (is_plain_number(a) && is_plain_number(b)) return compare_as_doubles(a, b);
  if (a.is(Kind::Str) && b.is(Kind::Str))
    return order_of_sign(str_text(a).compare(str_text(b)));
  if ((a.is(Kind::List) && b.is(Kind::List)) || (a.is(Kind::Tuple) && b.is(Kind::Tuple)))
    return compare_sequences(seq_view(a), seq_view(b), nesting);
  return std::unexpected(type_error("'<' not supported"));
}

std::expected<Ordering, PyError> compare_at(const PyValue& a, const PyValue& b, Nesting& nesting) {
  if (!nesting.enter()) return std::unexpected(type_error("'<' not supported"));
  auto order = compare_kinds(a, b, nesting);
  nesting.leave();
  return order;
}

std::optional<double> infinity_of(const PyValue& v) {
  if (v.is(Kind::Float) && std::isinf(v.as_float())) return v.as_float();
  return std::nullopt;
}

// Has three outcomes: a value, an empty optional for NaN, and an error for what has no exact
// rational. An infinity must be handled by the caller beforehand, because the float conversion is
// dereferenced unchecked.
std::expected<std::optional<Rational>, PyError> rational_for_compare(const PyValue& v) {
  if (v.is(Kind::Float)) {
    if (std::isnan(v.as_float())) return std::optional<Rational>();
    return std::optional<Rational>(*fraction_from_float(v.as_float()));
  }
  if (auto r = exact_rational(v)) return std::optional<Rational>(std::move(*r));
  return std::unexpected(unsupported_operand("<"));
}

// The set operand rules shared by < and <=.
std::optional<std::expected<bool, PyError>> compare_sets(const PyValue& a, const PyValue& b,
                                                         const char* op, bool proper) {
  const bool a_set = a.is(Kind::Set);
  if (!a_set && !b.is(Kind::Set)) return std::nullopt;
  if (!a_set || !b.is(Kind::Set)) return std::unexpected(unsupported_operand(op));
  Nesting nesting;
  if (!is_subset(a, b, nesting)) return false;
  return !proper || !is_subset(b, a, nesting);
}

bool is_le_number(const PyValue& v) { return is_plain_number(v) || v.is(Kind::Mpf); }

// Expects operands already known to be plain numbers or mpfs. A big int is kept out because its
// double may be rounded or out of range, and two ints because doubles blur neighbours above 2^53.
bool prefers_doubles_for_lt(const PyValue& a, const PyValue& b) {
  if (a.is(Kind::BigInt) || b.is(Kind::BigInt)) return false;
  return !(is_real_int(a) && is_real_int(b));
}

}  // namespace

bool values_equal(const PyValue& a, const PyValue& b) {
  Nesting nesting;
  return equal_at(a, b, nesting);
}

std::expected<Ordering, PyError> compare_values(const PyValue& a, const PyValue& b) {
  Nesting nesting;
  return compare_at(a, b, nesting);
}

std::optional<std::pair<std::int64_t, std::int64_t>> int_pair(const PyValue& a, const PyValue& b) {
  if (is_real_int(a) && is_real_int(b)) return std::pair{a.as_int(), b.as_int()};
  return std::nullopt;
}

// Compares without rounding: Fraction 1/10 against the float 0.1 is Less, as that double is
// slightly above one tenth. Infinities have no rational form and are settled first; the callers
// here always pass a BigInt or Fraction, so at most one side is infinite.
std::expected<PartialOrdering, PyError> compare_exact(const PyValue& a, const PyValue& b) {
  if (auto inf = infinity_of(b)) return *inf > 0 ? Ordering::Less : Ordering::Greater;
  if (auto inf = infinity_of(a)) return *inf > 0 ? Ordering::Greater : Ordering::Less;
  auto ra = rational_for_compare(a);
  if (!ra) return std::unexpected(std::move(ra).error());
  auto rb = rational_for_compare(b);
  if (!rb) return std::unexpected(std::move(rb).error());
  if (!*ra || !*rb) return PartialOrdering();
  return order_of_sign(cmp(**ra, **rb));
}

std::expected<bool, PyError> py_lt_slow(const PyValue& a, const PyValue& b) {
  if (auto sets = compare_sets(a, b, "<", true)) return *sets;
  // An unordered result is an empty optional, which differs from Less, so a NaN gives false and
  // not an error.
  if (a.is(Kind::Mpf) || b.is(Kind::Mpf)) return deciding_box(a, b, is_mpf).order(a, b) == Ordering::Less;
  // The bare double < makes a NaN give false, where compare_values would report an error.
  if (is_plain_number(a) && is_plain_number(b) && prefers_doubles_for_lt(a, b))
    return *to_float(a) < *to_float(b);
  auto order = compare_values(a, b);
  if (!order) return std::unexpected(std::move(order).error());
  return *order == Ordering::Less;
}

std::expected<bool, PyError> py_le_slow(const PyValue& a, const PyValue& b) {
  if (auto sets = compare_sets(a, b, "<=", false)) return *sets;
  // Among plain numbers and mpfs only a pair holding a big int, or two ints, is
  // compared exactly: unlike <, an mpf meets an mpf, float or int as a double.
  if (is_le_number(a) && is_le_number(b) && prefers_doubles_for_lt(a, b))
    return *to_float(a) <= *to_float(b);
  auto order = compare_values(a, b);
  if (!order) return std::unexpected(std::move(order).error());
  return *order != Ordering::Greater;
}

// Ints count as identical only from -5 to 256, the range in which CPython shares one object per
// value: 256 is 256 holds, 257 is 257 does not. True is 1 is false because the kinds differ.
// Strings and containers need the same box, equal contents are not enough.
bool py_is(const PyValue& a, const PyValue& b) {
  switch (a.kind()) {
    case Kind::None: return b.is(Kind::None);
    case Kind::Bool: return b.is(Kind::Bool) && a.as_bool() == b.as_bool();
    case Kind::Int:
      return b.is(Kind::Int) && a.as_int() == b.as_int() && a.as_int() >= -5 && a.as_int() <= 256;
    case Kind::Str:
    case Kind::List:
    case Kind::Tuple:
    case Kind::Dict:
    case Kind::Set: return b.kind() == a.kind() && a.box() == b.box();
    default: return false;
  }
}

std::expected<bool, PyError> py_contains(const PyValue& container, const PyValue& item) {
  if (container.is(Kind::Str)) {
    if (!item.is(Kind::Str)) return std::unexpected(type_error("a str is required"));
    // The text searched for goes first, the text searched in second.
    return str_contains(str_text(item), str_text(container));
  }
  if (container.is(Kind::Dict)) {
    // Each key gets a Nesting of its own through values_equal, so one key that is too deep does
    // not stop the later ones from matching.
    for (const auto& [key, value] : dict_pairs(container))
      if (values_equal(key, item)) return true;
    return false;
  }
  Nesting nesting;
  if (is_seq(container)) return holds_equal(seq_view(container), item, nesting);
  auto items = iterate_value(container);
  if (!items) return std::unexpected(std::move(items).error());
  return holds_equal(*items, item, nesting);
}

// Keeps the first of equal items in their original order: 1, True, 1.0, 2 becomes 1, 2. Each item
// is checked against all those kept, so the cost grows with the square of the count. A NaN equals
// nothing, so every NaN stays.
std::vector<PyValue> distinct_values(std::vector<PyValue> items) {
  std::vector<PyValue> kept;
  kept.reserve(items.size());
  for (PyValue& item : items) {
    // Made anew for each item, because one that has given up would make all later items look
    // distinct.
    Nesting nesting;
    if (!holds_equal(kept, item, nesting)) kept.push_back(std::move(item));
  }
  return kept;
}

}  // namespace nuvo
