/*
 * Tests the runtime's value layer: how values share boxes, convert between number kinds, iterate
 * and report errors. A typical case builds a value, runs one operation and compares the result or
 * the exact error. The float list tests run the same operations on a list that stores raw doubles
 * and on one with general items, and expect equal answers. The work budget outlives a single call,
 * so the test that sets a limit clears it again.
 */
#include <gtest/gtest.h>

#include "py/budget.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/iter.h"
#include "py/lookup.h"
#include "py/methods.h"
#include "py/repr.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

TEST(PyValue, ScalarsAreInlineAndBoxesAreShared) {
  // Checked at compile time: growing the value past 24 bytes stops the build.
  static_assert(sizeof(PyValue) <= 24);
  PyValue a = list({i(1)});
  PyValue b = a;  // the same list, as two Python names bound to one object
  seq_items(b).push_back(i(2));
  EXPECT_EQ(seq_items(a).size(), 2u);
  EXPECT_EQ(a.box()->refs, 2u);
  { PyValue c = std::move(b); }
  // The move hands b's reference to c, and c's end at the closing brace releases it, which takes
  // the count from 2 to 1.
  EXPECT_EQ(a.box()->refs, 1u);
}

TEST(PyValue, Truthiness) {
  for (const PyValue& v : {f(0.0), f(-0.0), make_complex(0, 0), frac(0, 1), str(""), list({}),
                           tuple({}), make_dict({}), set({}), make_none(), i(0), make_bool(false)})
    EXPECT_FALSE(truthy(v)) << py_repr(v);
  // NaN is truthy because it does not equal zero; for a complex number one NaN part is enough.
  for (const PyValue& v : {f(kNaN), make_complex(kNaN, 0), make_complex(0, kNaN), pow2(64),
                           make_function([](auto) -> PyResult { return make_none(); }), i(-1)})
    EXPECT_TRUE(truthy(v)) << py_repr(v);
}

TEST(PyValue, ToIndex) {
  EXPECT_EQ(to_index(make_bool(true)), 1);
  // A whole-valued float is still refused; a bool counts as 0 or 1.
  EXPECT_EQ(to_index(f(3.0)).error(), type_error("an integer is required"));
  EXPECT_EQ(to_index(pow2(64)).error(), unsupported("an integer beyond 64 bits"));
}

TEST(PyValue, ToFloatRoundsOnceToNearest) {
  // 2^1024 - 1 would round up to 2^1024, past the largest double, so an int reports an error here;
  // the Fraction 2^1500 below gives infinity instead.
  EXPECT_EQ(to_float(pow2(1024, -1)).error(), overflow_error());
  EXPECT_EQ(to_float(pow2(1023)), std::ldexp(1.0, 1023));
  EXPECT_EQ(to_float(pow2(53, 1)), std::ldexp(1.0, 53));   // int: ties to even
  // Doubles near 2^64 are 4096 apart.
  EXPECT_EQ(to_float(pow2(64, 2049)), std::ldexp(1.0, 64) + 4096);  // above the half: up
  // 2048 is exactly half the gap, so the even neighbour 2^64 wins.
  EXPECT_EQ(to_float(pow2(64, 2048)), std::ldexp(1.0, 64));         // tie: to even, down
  // 6144 is 1.5 gaps, midway between the first and second double above 2^64; the second is the
  // even one.
  EXPECT_EQ(to_float(pow2(64, 6144)), std::ldexp(1.0, 64) + 8192);  // tie: to even, up
  EXPECT_EQ(to_float(make_fraction(make_ratio(BigInteger(1) << 1500, 1))), kInf);
  EXPECT_EQ(to_float(frac(1, 3)), 1.0 / 3.0);
  EXPECT_EQ(to_float(frac(-2, 3)), -2.0 / 3.0);
  // 1 / 3^700 lies deep in the subnormals: still one correct rounding.
  BigInteger three_700;
  mpz_ui_pow_ui(three_700.get_mpz_t(), 3, 700);
  // 3^700 is about 1e334, so the quotient is far below half of the smallest subnormal 2^-1074 and
  // rounds to zero.
  EXPECT_EQ(to_float(make_fraction(make_ratio(1, three_700))), 0.0);
  EXPECT_EQ(to_float(make_fraction(make_ratio(BigInteger(1), BigInteger(1) << 1074))),
            std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(to_float(str("1.5")).error(), type_error("a number is required"));
}

TEST(PyValue, FractionFromFloat) {
  Rational tenth = *fraction_from_float(0.1);
  // The double nearest 0.1 is 3602879701896397 / 2^55; the odd numerator shows that this is
  // already in lowest terms.
  EXPECT_EQ(tenth.get_den(), BigInteger(1) << 55);
  EXPECT_EQ(tenth.get_num(), BigInteger("3602879701896397"));
  EXPECT_EQ(*fraction_from_float(5e-324), make_ratio(1, BigInteger(1) << 1074));
  EXPECT_EQ(*fraction_from_float(-0.0), Rational(0));
  // 3e20 is exactly representable as a double, so the integer comes out with no stray digits.
  EXPECT_EQ(*fraction_from_float(-3e20), Rational(BigInteger("-300000000000000000000")));
  EXPECT_EQ(fraction_from_float(kNaN).error(), value_error("cannot convert NaN to integer ratio"));
  EXPECT_EQ(fraction_from_float(-kInf).error(), overflow_error());
}

TEST(PyValue, IterateValue) {
  // The literal is split because \xa9cd would be read as one hex escape. Six bytes give five
  // items, as iteration goes by code point.
  auto chars = *iterate_value(str("ab\xc3\xa9" "cd"));
  ASSERT_EQ(chars.size(), 5u);
  EXPECT_EQ(str_text(chars[2]), "\xc3\xa9");
  // Iterating a dict yields its keys in insertion order, hence b before a.
  auto keys = *iterate_value(make_dict({{str("b"), i(1)}, {str("a"), i(2)}}));
  EXPECT_EQ(py_repr(make_list(keys)), "['b', 'a']");
  EXPECT_EQ(iterate_value(i(3)).error(), type_error("object is not iterable"));
}

TEST(PyValue, LiveListLoopSeesAppends) {
  PyValue items = list({i(1), i(2)});
  PyIter it = *py_iter(items);
  int visited = 0;
  while (auto item = iter_next(it)) {
    // The guard ends the growth: two initial items plus three appended on visits 0, 1 and 2 make
    // five visits. Appending on each visit would never finish.
    if (visited < 3) seq_items(items).push_back(i(10 + visited));
    ++visited;
  }
  EXPECT_EQ(visited, 5);
}

// A list of floats keeps doubles until a value view or a non-float is needed;
// every reader sees the same items either way.
TEST(PyValue, FloatListsReadAlikeInBothForms) {
  const auto general_copy = [](const PyValue& l) {
    PyValue g = list({});
    // Filling the list through seq_items gives it the general form, with the same items as the
    // source.
    seq_items(g) = seq_view(l).values();
    return g;
  };
  const PyValue packed = list({f(1.5), f(-0.0), f(kNaN), f(2.0)});
  const PyValue general = general_copy(packed);
  ASSERT_NE(packed_floats(packed), nullptr);
  ASSERT_EQ(packed_floats(general), nullptr);
  for (const PyValue* l : {&packed, &general}) {
    EXPECT_EQ(py_repr(*l), "[1.5, -0.0, nan, 2.0]");
    EXPECT_EQ(py_repr(*py_slice(*l, 1, 3)), "[-0.0, nan]");
    EXPECT_EQ(py_repr(*py_getitem(*l, i(-1))), "2.0");
    EXPECT_EQ(py_repr(*py_zip(*l, str("ab"))), "[(1.5, 'a'), (-0.0, 'b')]");
    EXPECT_EQ(show(py_len(*l)), "int 4");
    EXPECT_EQ(py_getitem(*l, i(4)).error(), index_error());
  }
  // Both slices stop before the NaN at index 2, so equality rests on 1.5 and -0.0.
  EXPECT_TRUE(values_equal(*py_slice(packed, 0, 2), *py_slice(general, 0, 2)));
  // [1.5] is a proper prefix of [1.5, -0.0], and the shorter list orders first.
  EXPECT_EQ(py_lt(*py_slice(packed, 0, 1), *py_slice(general, 0, 2)), true);
  // The readers above left the packed list packed.
  EXPECT_NE(packed_floats(packed), nullptr);
}

// max, min and fsum of a packed list take the general form's result, steps
// and work-limit failure, NaN and -0.0 included.
TEST(PyValue, FloatListReductionsMatchTheGeneralForm) {
  const PyValue packed = list({f(1.5), f(-0.0), f(kNaN), f(0.0), f(2.0)});
  const PyValue general = list({});
  seq_items(general) = seq_view(packed).values();
  for (const PyValue* l : {&packed, &general}) {
    // A span of one argument stands for max(l) or min(l): the list's items are the candidates, not
    // the list.
    const std::span<const PyValue> arg(l, 1);
    const std::uint64_t start = budget_counter();
    EXPECT_EQ(py_repr(*py_min_max(arg, true)), "2.0");
    EXPECT_EQ(py_repr(*py_min_max(arg, false)), "-0.0");
    // Five items need four comparisons per pass, which fits eight steps for max and min together.
    EXPECT_EQ(budget_counter() - start, 8u);
    EXPECT_EQ(py_repr(*py_fsum(*l)), "nan");
    // Two more steps are fewer than max needs on five items, so the next call must stop partway.
    set_budget_limit(budget_counter() + 2);
    EXPECT_EQ(py_min_max(arg, true).error(), unsupported("work limit"));
    // The fsum call and the interrupted max together add three steps to the earlier eight.
    EXPECT_EQ(budget_counter() - start, 11u);
    // Limit and flag are both reset, or the second list would start under the first one's failure.
    clear_budget_limit();
    clear_budget_flag();
  }
  // With NaN first, 1.0 < NaN is false and the NaN stays; in the lists above it comes later and
  // never replaces a candidate.
  const PyValue backwards = list({f(kNaN), f(1.0)});
  EXPECT_EQ(py_repr(*py_min_max(std::span(&backwards, 1), false)), "nan");
  EXPECT_NE(packed_floats(packed), nullptr);
}

TEST(PyValue, FloatListChangesFormInPlaceForEveryName) {
  PyValue a = list({f(1.0), f(2.0)});
  const PyValue b = a;
  ASSERT_TRUE(call_method(a, "append", std::vector{f(3.0)}));
  EXPECT_NE(packed_floats(b), nullptr);
  const std::span<const double> view = *seq_view(a).floats();
  // A str cannot be stored as a double, so this write forces the general form, and b sees it
  // because both names share one box.
  ASSERT_TRUE(py_setitem(a, i(0), str("x")));
  EXPECT_EQ(packed_floats(b), nullptr);
  EXPECT_EQ(py_repr(b), "['x', 2.0, 3.0]");
  ASSERT_TRUE(call_method(b, "append", std::vector{f(4.0)}));
  EXPECT_EQ(py_repr(a), "['x', 2.0, 3.0, 4.0]");
  // A view taken before the change still reads the doubles it was given.
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0], 1.0);
  EXPECT_FALSE(seq_view(a).floats());
}

TEST(PyValue, IntRuleAndSizeLimit) {
  // The boundary from both sides: 2^63 - 1 and -2^63 are the last plain ints, and one step further
  // out is a bigint.
  EXPECT_TRUE(pow2(63, -1).is(Kind::Int));
  EXPECT_TRUE(pow2(63).is(Kind::BigInt));
  EXPECT_TRUE(normalize_int(-(BigInteger(1) << 63)).is(Kind::Int));
  EXPECT_TRUE(normalize_int(-(BigInteger(1) << 63) - 1).is(Kind::BigInt));
  EXPECT_TRUE(normalize_int(bigint_add_int(BigInteger(1) << 63, -1)).is(Kind::Int));
  EXPECT_TRUE(check_int_size((BigInteger(1) << 4194303)).has_value());  // exactly 2^22 bits
  // 1 << 4194304 has 4194305 bits, one over the limit.
  EXPECT_EQ(check_int_size(BigInteger(1) << 4194304).error(),
            unsupported("an integer beyond 64 bits"));
}

TEST(PyValue, FloatToIntIsExact) {
  EXPECT_EQ(py_repr(float_to_int(-0.0)), "0");
  EXPECT_EQ(py_repr(float_to_int(-0x1p63)), "-9223372036854775808");
  EXPECT_TRUE(float_to_int(-0x1p63).is(Kind::Int));
  EXPECT_EQ(py_repr(float_to_int(0x1p63)), "9223372036854775808");
  // The first 17 digits look like a power of ten; 525 belongs to the exact value of the double
  // nearest 1e300.
  EXPECT_EQ(py_repr(float_to_int(1e300)).substr(0, 20), "10000000000000000525");
  EXPECT_EQ(py_repr(float_to_int(-3.0)), "-3");
}

TEST(PyValue, StrContainsAndCapabilityLookup) {
  // The needle comes first; an empty one is found in any text, even an empty one.
  EXPECT_TRUE(str_contains("", ""));
  EXPECT_TRUE(str_contains("", "abc"));
  EXPECT_TRUE(str_contains("bc", "abc"));
  EXPECT_FALSE(str_contains("abcd", "abc"));
  struct Record {
    std::string key;
  };
  // The similar key comes first, so a lookup that settled for a near match would return the wrong
  // record.
  std::vector<Record> records{{"ar1_forecast"}, {"ar_forecast"}};
  EXPECT_EQ(find_capability(records, "ar_forecast"), &records[1]);
  EXPECT_EQ(find_capability(records, "AR_forecast"), nullptr);
}

TEST(PyError, DebugText) {
  EXPECT_EQ(type_error("a number is required").debug_text(), "Type(\"a number is required\")");
  EXPECT_EQ(zero_division().debug_text(), "ZeroDivision");
  EXPECT_EQ(key_error("'x'").debug_text(), "Key(\"'x'\")");
  EXPECT_EQ(value_error("a \"b\"\\\n\t\x01").debug_text(), "Value(\"a \\\"b\\\"\\\\\\n\\t\\u{1}\")");
}

}  // namespace
}  // namespace nuvo
