/*
 * Checks how runtime values are compared for equality, order, identity and membership.
 * values_equal gives a plain bool, while compare_values, py_lt, py_le and py_contains can also
 * fail, so their tests fix the exact error as well as the answer. Two tests build containers that
 * hold themselves and clear them before returning, because such a cycle would otherwise keep its
 * lists alive. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "py/compare.h"
#include "py/repr.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

struct EqualCase {
  PyValue a, b;
  bool equal;
};

TEST(Compare, ValuesEqual) {
  PyValue fn = make_function([](auto) -> PyResult { return make_none(); });
  // There is no shortcut for identical operands: a function is not equal to itself. Fractions meet
  // floats exactly, so 1/10 differs from the double 0.1, but against a complex number the fraction
  // is rounded first and the two are equal. 2**53 + 1 has no double of its own and rounds to
  // 2**53, which makes that row true.
  const EqualCase cases[] = {
      {make_bool(true), i(1), true},
      {i(1), f(1.0), true},
      {f(0.0), f(-0.0), true},
      {frac(1, 2), f(0.5), true},
      {f(kNaN), f(kNaN), false},
      {list({f(kNaN)}), list({f(kNaN)}), false},
      {tuple({i(1), i(2)}), list({i(1), i(2)}), false},
      {make_none(), i(0), false},
      {frac(1, 10), f(0.1), false},
      {fn, fn, false},
      {pow2(64), f(std::ldexp(1.0, 64)), true},
      {pow2(53, 1), f(std::ldexp(1.0, 53)), true},
      {make_dict({{i(1), i(2)}}), make_dict({{i(1), f(2.0)}}), true},
      {make_dict({{i(1), i(2)}}), make_dict({{i(1), i(3)}}), false},
      {set({i(1), i(2)}), set({i(2), i(1)}), true},
      {make_complex(0.1, 0), frac(1, 10), true},
      {make_complex(1, 0), i(1), true},
      {str("ab"), str("ab"), true},
      {str("ab"), list({str("a"), str("b")}), false},
      {make_none(), make_none(), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(values_equal(c.a, c.b), c.equal) << py_repr(c.a) << " == " << py_repr(c.b);
}

TEST(Compare, SelfContainingContainersEndWithoutCrashing) {
  PyValue a = list({i(1)});
  // The list becomes [1, itself]. Comparing a with b reaches their second items, which are a and b
  // again, so only a depth limit ends the walk. Equality then answers false and ordering gives a
  // type error.
  seq_items(a).push_back(a);
  PyValue b = list({i(1)});
  seq_items(b).push_back(b);
  EXPECT_FALSE(values_equal(a, b));
  EXPECT_EQ(compare_values(a, b).error().kind, ErrorKind::Type);
  EXPECT_EQ(py_repr(a), "[1, [...]]");
  seq_items(a).clear();  // break the cycle so the list is freed
  seq_items(b).clear();
}

TEST(Compare, SelfContainingSetsAndDictsGiveUpAtOnce) {
  // Each level offers two candidate pairs; were the candidates tried again
  // after the depth limit, the work would double at every level.
  PyValue first = list({i(0), i(1)});
  PyValue second = list({i(0), i(2)});
  PyValue members = set({first, second});
  // The zeros were placeholders, since the set had to exist before it could be put inside its own
  // members. The 1 and 2 keep the two lists different.
  seq_items(first)[0] = members;
  seq_items(second)[0] = members;
  PyValue key_a = list({i(0), i(1)});
  PyValue key_b = list({i(0), i(2)});
  // Both values are 1, so they cannot rule out a candidate pair and the keys have to be compared.
  PyValue pairs = make_dict({{key_a, i(1)}, {key_b, i(1)}});
  seq_items(key_a)[0] = pairs;
  seq_items(key_b)[0] = pairs;

  EXPECT_FALSE(values_equal(members, members));
  EXPECT_FALSE(values_equal(pairs, pairs));
  EXPECT_EQ(py_lt(members, members), false);
  EXPECT_EQ(py_contains(list({first}), first), false);
  EXPECT_EQ(compare_values(list({first}), list({first})).error(), type_error("'<' not supported"));
  EXPECT_EQ(py_repr(members), "{[{...}, 1], [{...}, 2]}");
  for (PyValue* cycle : {&first, &second, &key_a, &key_b}) seq_items(*cycle).clear();
}

TEST(Compare, CompareValues) {
  // The third character decides, d against c, before the lengths matter; below, "abc" is a prefix
  // and so comes first.
  EXPECT_EQ(compare_values(str("abd"), str("abcd")), Ordering::Greater);
  EXPECT_EQ(compare_values(str("abc"), str("abcd")), Ordering::Less);
  EXPECT_EQ(compare_values(list({i(1), i(2)}), list({i(1), i(2), i(0)})), Ordering::Less);
  // The first items are equal, so the order depends on 'a' against 2, which have none.
  EXPECT_EQ(compare_values(tuple({i(1), str("a")}), tuple({i(1), i(2)})).error(),
            type_error("'<' not supported"));
  EXPECT_EQ(compare_values(f(1.0), f(kNaN)).error(), unsupported("nan"));
  EXPECT_EQ(compare_values(frac(1, 3), f(0.333)), Ordering::Greater);
  EXPECT_EQ(compare_values(make_none(), i(1)).error(), type_error("'<' not supported"));
  EXPECT_EQ(compare_values(frac(1, 3), str("a")).error(), type_error("unsupported operand for <"));
  EXPECT_EQ(compare_values(pow2(64), f(kInf)), Ordering::Less);
}

TEST(Compare, LessThanAndLessOrEqual) {
  // An int against NaN is simply false, while the fraction in the next check is refused.
  EXPECT_EQ(py_lt(i(1), f(kNaN)), false);
  EXPECT_EQ(py_lt(frac(1, 1), f(kNaN)).error(), unsupported("nan"));
  // For sets, less than means a proper subset and less or equal means a subset, so equal sets
  // differ between the two operators.
  EXPECT_EQ(py_lt(set({i(1)}), set({i(1), i(2)})), true);
  EXPECT_EQ(py_lt(set({i(1)}), set({i(1)})), false);
  EXPECT_EQ(py_le(set({i(1)}), set({i(1)})), true);
  EXPECT_EQ(py_lt(set({i(1)}), list({i(1)})).error(), type_error("unsupported operand for <"));
  EXPECT_EQ(py_le(list({i(1)}), set({i(1)})).error(), type_error("unsupported operand for <="));
  EXPECT_EQ(py_lt(f(std::ldexp(1.0, 53)), pow2(53, 1)), false);  // both become 2^53
  EXPECT_EQ(py_lt(f(std::ldexp(1.0, 64)), pow2(64, 1)), true);   // exact against a big int
  EXPECT_EQ(py_le(i(2), f(2.0)), true);
  EXPECT_EQ(py_lt(str("a"), str("b")), true);
  EXPECT_EQ(py_lt(str("a"), i(1)).error(), type_error("'<' not supported"));
}

TEST(Compare, Identity) {
  // Ints from -5 to 256 count as one object even when made separately; the checks sit on both
  // sides of each bound.
  EXPECT_TRUE(py_is(i(256), i(256)));
  EXPECT_FALSE(py_is(i(257), i(257)));
  EXPECT_TRUE(py_is(i(-5), i(-5)));
  EXPECT_FALSE(py_is(i(-6), i(-6)));
  EXPECT_FALSE(py_is(f(1.0), f(1.0)));
  EXPECT_TRUE(py_is(make_bool(true), make_bool(true)));
  PyValue s = str("x");
  // A copied PyValue still refers to the same object, while an equal str made anew does not.
  EXPECT_TRUE(py_is(s, PyValue(s)));
  EXPECT_FALSE(py_is(s, str("x")));
}

TEST(Compare, MembershipAndDistinct) {
  EXPECT_EQ(py_contains(str("abc"), str("")), true);
  EXPECT_EQ(py_contains(str("abc"), i(1)).error(), type_error("a str is required"));
  EXPECT_EQ(py_contains(make_dict({{i(2), str("v")}}), i(2)), true);
  EXPECT_EQ(py_contains(list({i(1)}), f(1.0)), true);
  EXPECT_EQ(py_contains(i(5), i(1)).error(), type_error("object is not iterable"));
  // 1, 1.0 and True are equal, and the first of them is the one kept.
  auto kept = distinct_values({i(1), f(1.0), make_bool(true), i(2)});
  EXPECT_EQ(py_repr(make_list(std::move(kept))), "[1, 2]");
}

}  // namespace
}  // namespace nuvo
