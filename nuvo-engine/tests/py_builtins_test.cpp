// Subscripts, slices and the builtin functions: worked examples and messages,
// the sort's stability and its failures, aliasing (functions and stores that
// touch the container being read), a procedure-shaped kernel from coerced
// inputs to answer JSON, and a golden file made by CPython
// (tools/golden_builtins.py) for fsum, int() of text and sorted/min/max.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/value_bridge.h"
#include "json.h"
#include "pack/native_input.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/iter.h"
#include "py/methods.h"
#include "py/repr.h"
#include "pyfmt.h"
#include "pyre/pattern.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// Folds a value and an error into one string, so the expected column of a table can hold either. A
// value gives its repr, which puts quotes round a str ('a'), while an error gives its kind and
// message, so both of those are compared too.
std::string outcome(const PyResult& r) { return r ? py_repr(*r) : r.error().debug_text(); }

// The call has already been made by the time a row exists: result holds its outcome, and call is
// just the label printed on a mismatch. The rows of a braced table are evaluated from top to
// bottom, all of them before check looks at the first, so a call that changed a shared operand
// would show in the rows below it.
struct Case {
  const char* call;
  PyResult result;
  std::string expected;  // repr of the result, or the error's debug text
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(outcome(c.result), c.expected) << c.call;
}

// The key function for sorts in which each item is its own key. It reads a[0] without looking at
// the length, so it must be called with at least one argument. None cannot stand in for it:
// py_sorted answers "object is not callable" once there is an item to call it with.
PyValue identity() {
  return make_function([](std::span<const PyValue> a) -> PyResult { return a[0]; });
}

const PyValue kNone = make_none();

// A negative index has the length added once: with three items -1 becomes 2 and finds 30, while -4
// becomes -1 and is an Index error. True counts as 1, but a float is refused even when it is
// whole. Strings are indexed by character and not by byte: é takes two bytes in UTF-8, so byte 4
// of 'héllo' is an 'l', yet index 4 must give 'o'.
TEST(Builtins, Subscripts) {
  const PyValue xs = list({i(10), i(20), i(30)});
  // The single int key 1 must also be found through 1.0 and True, because lookup goes by equality
  // and not by the kind of the key.
  const PyValue d = make_dict({{i(1), str("a")}});
  check({
      {"xs[-1]", py_getitem(xs, i(-1)), "30"},
      {"xs[-4]", py_getitem(xs, i(-4)), "Index"},
      {"xs[3]", py_getitem(xs, i(3)), "Index"},
      {"xs[True]", py_getitem(xs, make_bool(true)), "20"},
      {"xs[1.0]", py_getitem(xs, f(1.0)), "Type(\"an integer is required\")"},
      {"xs[2**64]", py_getitem(xs, pow2(64)), "Unsupported(\"an integer beyond 64 bits\")"},
      {"xs[min]", py_getitem(xs, i(INT64_MIN)), "Index"},
      {"(1, 2)[-2]", py_getitem(tuple({i(1), i(2)}), i(-2)), "1"},
      {"'héllo'[1]", py_getitem(str("héllo"), i(1)), "'é'"},
      {"'héllo'[4]", py_getitem(str("héllo"), i(4)), "'o'"},
      {"'héllo'[-5]", py_getitem(str("héllo"), i(-5)), "'h'"},
      {"''[0]", py_getitem(str(""), i(0)), "Index"},
      {"d[1.0]", py_getitem(d, f(1.0)), "'a'"},
      {"d[True]", py_getitem(d, make_bool(true)), "'a'"},
      {"d['x']", py_getitem(d, str("x")), "Key(\"'x'\")"},
      {"None[0]", py_getitem(kNone, i(0)), "Type(\"object is not subscriptable\")"},
      {"{1}[0]", py_getitem(set({i(1)}), i(0)), "Type(\"object is not subscriptable\")"},
  });
  // A match object takes a group number or a group name as its subscript. In "abbc" the whole
  // match and the named group cover the same text, so both rows give 'bb'.
  auto pattern = compile_pattern("(?P<word>b+)", 0);
  ASSERT_TRUE(pattern);
  auto match = call_method(*pattern, "search", {{str("abbc")}});
  ASSERT_TRUE(match);
  check({
      {"m[0]", py_getitem(*match, i(0)), "'bb'"},
      {"m['word']", py_getitem(*match, str("word")), "'bb'"},
  });
}

TEST(Builtins, ItemAssignment) {
  const PyValue xs = list({i(1), i(2), i(3)});
  // Index -1 resolves to 2, the last of the three items, just as it does when reading.
  ASSERT_TRUE(py_setitem(xs, i(-1), str("z")));
  EXPECT_EQ(py_repr(xs), "[1, 2, 'z']");
  // Index 3 equals the length, so the store fails; assignment never extends a list.
  EXPECT_EQ(py_setitem(xs, i(3), i(0)).error().debug_text(), "Index");
  EXPECT_EQ(py_setitem(xs, f(0.0), i(0)).error().debug_text(), "Type(\"an integer is required\")");

  const PyValue d = make_dict({{i(1), str("a")}});
  ASSERT_TRUE(py_setitem(d, f(1.0), str("b")));
  EXPECT_EQ(py_repr(d), "{1: 'b'}");  // the stored key stays the int
  // A key that is not there yet goes in after the existing ones, and the repr shows that order.
  ASSERT_TRUE(py_setitem(d, str("k"), i(2)));
  EXPECT_EQ(py_repr(d), "{1: 'b', 'k': 2}");

  // A tuple and a str can be read by index but not stored into, and they give the same message as
  // a float, which has no items at all.
  for (const PyValue& fixed : {tuple({i(1)}), str("ab"), make_float(1.0)})
    EXPECT_EQ(py_setitem(fixed, i(0), i(9)).error().debug_text(),
              "Type(\"object does not support item assignment\")");
}

TEST(Builtins, StoresThatReadTheirOwnContainer) {
  // The new key is a value held by the dict itself, and the dict must grow.
  const PyValue d = make_dict({});
  // Fills the dict with k0: 'v0' to k7: 'v7', so that each value is a str that is not yet a key.
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(py_setitem(d, str(("k" + std::to_string(k)).c_str()), str(("v" + std::to_string(k)).c_str())));
  // The key argument is read straight out of the dict's own entries, and the same call has to add
  // an entry. The key must survive the entries being moved to larger storage. No 'v' text is a key
  // yet, so the eight stores add eight entries to the first eight, giving 16 with 'v7' as the last
  // key.
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(py_setitem(d, dict_pairs(d)[k].second, i(k)));
  EXPECT_EQ(dict_pairs(d).size(), 16u);
  EXPECT_EQ(py_repr(dict_pairs(d)[15].first), "'v7'");

  // A list whose only holder is its own item: replacing that item keeps the list alive.
  PyValue outer = list({});
  const PyValue inner = list({outer});
  // From here outer holds inner and inner holds outer. The container passed to the store below is
  // itself read out of outer's items, and writing 5 over inner's only item drops inner's hold on
  // outer during the call. That also breaks the cycle, so both lists can be freed at the end of
  // the test.
  seq_items(outer).push_back(inner);
  ASSERT_TRUE(py_setitem(seq_items(outer)[0], i(0), i(5)));
  EXPECT_EQ(py_repr(inner), "[5]");
}

// Slice bounds are clamped and never raise an Index error. With three items, a start of -10
// becomes -7 and then 0, a start of 5 becomes 3 and leaves nothing, and a start beyond the stop
// gives an empty result. An absent bound is nullopt.
TEST(Builtins, Slices) {
  const PyValue xs = list({i(1), i(2), i(3)});
  const PyValue none;
  // The kind of result depends on the source: a str gives a str, a tuple gives a tuple, and a
  // list, dict or set gives a list, with a dict yielding its keys. The row with the smallest and
  // largest 64-bit integers covers bounds for which careless arithmetic on the length would
  // overflow.
  check({
      {"'abcdef'[-2:]", py_slice(str("abcdef"), -2, std::nullopt), "'ef'"},
      {"'héllo'[1:3]", py_slice(str("héllo"), 1, 3), "'él'"},
      {"'abc'[2:1]", py_slice(str("abc"), 2, 1), "''"},
      {"xs[5:]", py_slice(xs, 5, std::nullopt), "[]"},
      {"xs[-10:2]", py_slice(xs, -10, 2), "[1, 2]"},
      {"xs[:]", py_slice(xs, std::nullopt, std::nullopt), "[1, 2, 3]"},
      {"xs[:-1]", py_slice(xs, std::nullopt, -1), "[1, 2]"},
      {"xs[min:max]", py_slice(xs, INT64_MIN, INT64_MAX), "[1, 2, 3]"},
      {"(1, 2, 3)[1:]", py_slice(tuple({i(1), i(2), i(3)}), 1, std::nullopt), "(2, 3)"},
      {"{'a': 1, 'b': 2}[:]", py_slice(make_dict({{str("a"), i(1)}, {str("b"), i(2)}}), std::nullopt, std::nullopt), "['a', 'b']"},
      {"{1, 2}[1:]", py_slice(set({i(1), i(2)}), 1, std::nullopt), "[2]"},
      {"5[:]", py_slice(i(5), std::nullopt, std::nullopt), "Type(\"object is not iterable\")"},
  });
  auto copy = py_slice(xs, std::nullopt, std::nullopt);
  seq_items(*copy).push_back(i(4));
  EXPECT_EQ(py_repr(xs), "[1, 2, 3]");  // a slice is a new list
}

// The length of a str is its number of characters, so 'héllo' is 5 although it takes six bytes in
// UTF-8. A dict counts its entries.
TEST(Builtins, Len) {
  check({
      {"len('héllo')", py_len(str("héllo")), "5"},
      {"len([1, 2])", py_len(list({i(1), i(2)})), "2"},
      {"len(())", py_len(tuple({})), "0"},
      {"len({1: 2})", py_len(make_dict({{i(1), i(2)}})), "1"},
      {"len({1, 2, 3})", py_len(set({i(1), i(2), i(3)})), "3"},
      {"len(3)", py_len(i(3)), "Type(\"object has no len()\")"},
      {"len(None)", py_len(kNone), "Type(\"object has no len()\")"},
  });
}

TEST(Builtins, SortedOrderAndMessages) {
  const PyValue xs = list({i(3), i(1), i(2)});
  // Sort by the first item of a pair: equal keys keep their input order both ways.
  const PyValue first = make_function([](std::span<const PyValue> a) { return py_getitem(a[0], i(0)); });
  // The keys are 1, 0, 1, 0. Ascending order gives b, d, a, c, and descending order gives a, c, b,
  // d. The second is not the first read backwards (c, a, d, b), so a reverse sort cannot simply
  // flip the finished ascending list.
  const PyValue pairs = list({tuple({i(1), str("a")}), tuple({i(0), str("b")}), tuple({i(1), str("c")}),
                              tuple({i(0), str("d")})});
  // Fails on its first call; the error must come out of py_sorted unchanged, with the key's own
  // message.
  const PyValue failing = make_function([](std::span<const PyValue>) -> PyResult {
    return std::unexpected(value_error("key failed"));
  });
  // Numbers of different kinds are ordered by value, so Fraction(1, 2) comes before True, which
  // counts as 1, and 2.5 follows. The two zeros are equal and keep their input order in both
  // directions. Strings go by code point, which puts 'é' after 'b'. A NaN key is refused, since no
  // consistent order exists with it. A key of None matters only when there is an item, so an empty
  // list still sorts to [].
  check({
      {"sorted(xs)", py_sorted(xs, identity(), false), "[1, 2, 3]"},
      {"sorted(xs, reverse)", py_sorted(xs, identity(), true), "[3, 2, 1]"},
      {"sorted(pairs)", py_sorted(pairs, first, false), "[(0, 'b'), (0, 'd'), (1, 'a'), (1, 'c')]"},
      {"sorted(pairs, reverse)", py_sorted(pairs, first, true), "[(1, 'a'), (1, 'c'), (0, 'b'), (0, 'd')]"},
      {"sorted mixed numbers", py_sorted(list({f(2.5), frac(1, 2), make_bool(true), pow2(70), i(-3)}), identity(), false),
       "[-3, Fraction(1, 2), True, 2.5, 1180591620717411303424]"},
      {"sorted zeros", py_sorted(list({f(0.0), f(-0.0), f(kInf), f(-kInf)}), identity(), false), "[-inf, 0.0, -0.0, inf]"},
      {"sorted zeros, reverse", py_sorted(list({f(0.0), f(-0.0)}), identity(), true), "[0.0, -0.0]"},
      {"sorted strs", py_sorted(list({str("b"), str("é"), str("a")}), identity(), false), "['a', 'b', 'é']"},
      {"sorted('cab')", py_sorted(str("cab"), identity(), false), "['a', 'b', 'c']"},
      {"sorted tuples", py_sorted(list({tuple({i(1), i(2)}), tuple({i(1)}), tuple({i(0), i(9)})}), identity(), false),
       "[(0, 9), (1,), (1, 2)]"},
      {"key None", py_sorted(xs, kNone, false), "Type(\"object is not callable\")"},
      {"key None, empty", py_sorted(list({}), kNone, false), "[]"},
      {"sorted(5)", py_sorted(i(5), identity(), false), "Type(\"object is not iterable\")"},
      {"key fails", py_sorted(xs, failing, false), "Value(\"key failed\")"},
      {"unorderable", py_sorted(list({i(1), str("a"), i(0)}), identity(), false), "Type(\"'<' not supported\")"},
      {"NaN key", py_sorted(list({f(1.0), f(kNaN), f(0.0)}), identity(), false), "Unsupported(\"nan\")"},
  });
}

TEST(Builtins, SortedMatchesAStableSort) {
  // Many equal keys over several merge levels: all ints, all floats, and ints
  // and floats of equal value mixed (each kind of key has its own path).
  enum class Keys { Ints, Floats, Mixed };
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::pair<int, int>> reference;
  // A thousand draws from 37 keys put about 27 items on each key. The second field records the
  // input position, which makes it possible to tell equal keys apart after sorting.
  for (int k = 0; k < 1000; ++k) reference.emplace_back(static_cast<int>(rng() % 37), k);
  const PyValue first = make_function([](std::span<const PyValue> a) { return py_getitem(a[0], i(0)); });
  for (Keys keys : {Keys::Ints, Keys::Floats, Keys::Mixed}) {
    std::vector<PyValue> items;
    for (const auto& [key, position] : reference) {
      // In the mixed run the odd positions carry floats and the even ones ints, so 5 and 5.0 both
      // occur and must count as a tie.
      const bool as_float = keys == Keys::Floats || (keys == Keys::Mixed && position % 2);
      items.push_back(tuple({as_float ? f(key) : i(key), i(position)}));
    }
    for (bool reverse : {false, true}) {
      auto sorted = py_sorted(list(items), first, reverse);
      ASSERT_TRUE(sorted);
      // Works on a copy, so that each direction starts again from the input order.
      auto expected = reference;
      // The comparison looks at the key alone and is strict in both directions, so equal keys stay
      // in input order for reverse as well.
      std::ranges::stable_sort(expected, [&](const auto& a, const auto& b) {
        return reverse ? a.first > b.first : a.first < b.first;
      });
      // Comparing positions is enough: each one occurs once, so the sequence fixes the order of
      // the keys and the order within each tie.
      std::vector<std::int64_t> got;
      for (const PyValue& t : seq_items(*sorted)) got.push_back(seq_items(t)[1].as_int());
      std::vector<std::int64_t> want;
      for (const auto& [key, position] : expected) want.push_back(position);
      EXPECT_EQ(got, want) << "keys " << static_cast<int>(keys) << " reverse " << reverse;
    }
  }
}

TEST(Builtins, FunctionsThatChangeWhatIsBeingRead) {
  // A key that appends to the list being sorted, and a map function that clears its source.
  const PyValue xs = list({i(3), i(1), i(2)});
  // The function captures a handle to the same list and not a copy of its items, so each call
  // makes the list being sorted one longer.
  const PyValue grow = make_function([xs](std::span<const PyValue> a) -> PyResult {
    seq_items(xs).push_back(i(0));
    return a[0];
  });
  // The items must be taken before the first key call. Only the original three are then sorted,
  // the key runs three times, and the list ends with 3 + 3 = 6 items.
  EXPECT_EQ(outcome(py_sorted(xs, grow, false)), "[1, 2, 3]");
  EXPECT_EQ(seq_items(xs).size(), 6u);

  const PyValue ys = list({i(1), i(2), i(3)});
  // The first call empties the source, and a[0] is read after that. The argument and the two items
  // still to come must therefore be held outside the list; a reference into its storage would no
  // longer be valid.
  const PyValue clear = make_function([ys](std::span<const PyValue> a) -> PyResult {
    seq_items(ys).clear();
    return py_mul(a[0], i(10));
  });
  EXPECT_EQ(outcome(py_map(clear, ys)), "[10, 20, 30]");
}

// A map, zip or enumerate result is a complete list and not a lazy iterator. zip stops at the
// shorter input, so three items against 'ab' give two pairs. As with sort keys, a function that
// cannot be called is noticed only when there is an item to pass to it.
TEST(Builtins, CallMapZipEnumerate) {
  const PyValue twice = make_function([](std::span<const PyValue> a) { return py_mul(a[0], i(2)); });
  const PyValue add = make_function([](std::span<const PyValue> a) { return py_add(a[0], a[1]); });
  const std::vector<PyValue> args{i(2), f(0.5)};
  check({
      {"add(2, 0.5)", call_value(add, args), "2.5"},
      {"None()", call_value(kNone, args), "Type(\"object is not callable\")"},
      {"map(twice, [1, 'a'])", py_map(twice, list({i(1), str("a")})), "[2, 'aa']"},
      {"map(twice, 'ab')", py_map(twice, str("ab")), "['aa', 'bb']"},
      {"map(twice, [None])", py_map(twice, list({kNone})), "Type(\"unsupported operand for *\")"},
      {"map(None, [1])", py_map(kNone, list({i(1)})), "Type(\"object is not callable\")"},
      {"map(None, [])", py_map(kNone, list({})), "[]"},
      {"map(twice, 3)", py_map(twice, i(3)), "Type(\"object is not iterable\")"},
      {"zip([1, 2, 3], 'ab')", py_zip(list({i(1), i(2), i(3)}), str("ab")), "[(1, 'a'), (2, 'b')]"},
      {"zip({1: 2}, ())", py_zip(make_dict({{i(1), i(2)}}), tuple({})), "[]"},
      {"zip(1, 2)", py_zip(i(1), kNone), "Type(\"object is not iterable\")"},
      {"enumerate('ab', 1)", py_enumerate(str("ab"), 1), "[(1, 'a'), (2, 'b')]"},
      {"enumerate([], 0)", py_enumerate(list({}), 0), "[]"},
      {"enumerate(None)", py_enumerate(kNone, 0), "Type(\"object is not iterable\")"},
  });
}

TEST(Builtins, FloatAndInt) {
  // These texts sit on either side of the digit limit: 4300 digits are accepted and 4301 are
  // refused. The sign is not counted, so the second text has 4302 characters while its message
  // reports 4301 digits.
  std::string digits_4300(4300, '7');
  std::string digits_4301 = "-" + std::string(4301, '1');
  // Surrounding white space is dropped, including the wide Unicode spaces, and a single underscore
  // may stand between two digits but not at either end or doubled. An error quotes the text as it
  // was given, so ' 1.5 ' keeps its spaces. Conversion of a number to int cuts towards zero: -2.9
  // gives -2, and -7/2 gives -3 where rounding down would give -4. Infinity and NaN fail with
  // different kinds of error.
  check({
      {"float(' 1_000.5 ')", py_float(str(" 1_000.5 ")), "1000.5"},
      {"float('1__0')", py_float(str("1__0")), "Value(\"could not convert string to float: '1__0'\")"},
      {"float('-inf')", py_float(str("-inf")), "-inf"},
      {"float('')", py_float(str("")), "Value(\"could not convert string to float: ''\")"},
      {"float(2**70)", py_float(pow2(70)), "1.1805916207174113e+21"},
      {"float(True)", py_float(make_bool(true)), "1.0"},
      {"float(Fraction(1, 3))", py_float(frac(1, 3)), "0.3333333333333333"},
      {"float(None)", py_float(kNone), "Type(\"a number is required\")"},
      {"int(' -12 ')", py_int(str(" -12 ")), "-12"},
      {"int('+1_000')", py_int(str("+1_000")), "1000"},
      {"int('\\u20037\\u3000')", py_int(str("\u20037\u3000")), "7"},
      {"int('+_1')", py_int(str("+_1")), "Value(\"invalid literal for int() with base 10: '+_1'\")"},
      {"int('1_')", py_int(str("1_")), "Value(\"invalid literal for int() with base 10: '1_'\")"},
      {"int('1__0')", py_int(str("1__0")), "Value(\"invalid literal for int() with base 10: '1__0'\")"},
      {"int('١٢')", py_int(str("١٢")), "Value(\"invalid literal for int() with base 10: '١٢'\")"},
      {"int('-')", py_int(str("-")), "Value(\"invalid literal for int() with base 10: '-'\")"},
      {"int('--1')", py_int(str("--1")), "Value(\"invalid literal for int() with base 10: '--1'\")"},
      {"int(' 1.5 ')", py_int(str(" 1.5 ")), "Value(\"invalid literal for int() with base 10: ' 1.5 '\")"},
      {"int('9223372036854775807')", py_int(str("9223372036854775807")), "9223372036854775807"},
      {"int('-9223372036854775809')", py_int(str("-9223372036854775809")), "-9223372036854775809"},
      {"int('000000000000000000000000012')", py_int(str("000000000000000000000000012")), "12"},
      {"int(2.9)", py_int(f(2.9)), "2"},
      {"int(-2.9)", py_int(f(-2.9)), "-2"},
      {"int(-0.5)", py_int(f(-0.5)), "0"},
      {"int(1e300)", py_int(f(1e300)),
       "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
      {"int(inf)", py_int(f(kInf)), "Overflow"},
      {"int(nan)", py_int(f(kNaN)), "Value(\"cannot convert float NaN to integer\")"},
      {"int(Fraction(-7, 2))", py_int(frac(-7, 2)), "-3"},
      {"int(True)", py_int(make_bool(true)), "1"},
      {"int(2**70)", py_int(pow2(70)), "1180591620717411303424"},
      {"int(None)", py_int(kNone), "Type(\"unsupported operand for int\")"},
      {"int(1j)", py_int(make_complex(0, 1)), "Type(\"unsupported operand for int\")"},
      {"int(4301 digits)", py_int(str(digits_4301.c_str())),
       "Value(\"Exceeds the limit (4300 digits) for integer string conversion: value has 4301 "
       "digits; use sys.set_int_max_str_digits() to increase the limit\")"},
  });
  auto big = py_int(str(digits_4300.c_str()));
  ASSERT_TRUE(big);
  // A value of this size cannot fit in 64 bits, so it has to be stored as a big integer.
  EXPECT_TRUE(big->is(Kind::BigInt));
  // The smallest 64-bit integer must stay a plain Int. Its digits without the sign,
  // 9223372036854775808, are one too large for a signed 64-bit integer, so the choice of kind has
  // to take the sign into account.
  EXPECT_TRUE(py_int(str("-9223372036854775808"))->is(Kind::Int));
}

TEST(Builtins, Sum) {
  // Adding 0.1 ten times in plain double arithmetic gives 0.9999999999999999. The expected 1.0
  // needs a sum that carries the rounding error along, and so does the row in which 1.0 survives
  // between 1e100 and -1e100.
  const PyValue tenths = list(std::vector<PyValue>(10, f(0.1)));
  const PyValue start_true = make_bool(true);
  // Two rows share this start value. The first adds [1] to it and then fails on the tuple; the
  // second must still give [1, 2] and not [1, 1, 2], so sum may not extend the start list in
  // place.
  const PyValue start_list = list({});
  // Doubles end just below 2**1024, so adding this integer to the float 1.5 gives an Overflow
  // error.
  const PyValue start_big = pow2(1100);
  // The start value is passed by pointer, and without one an empty sum is the int 0. Ints stay
  // exact, so the largest 64-bit integer plus 1 moves on to a big integer. With floats a running
  // total that reaches inf stays there: 1e308 twice overflows, and the -1e308 that follows does
  // not bring it back.
  check({
      {"sum([1, 2, 3])", py_sum(list({i(1), i(2), i(3)})), "6"},
      {"sum([1, 2.5, 3])", py_sum(list({i(1), f(2.5), i(3)})), "6.5"},
      {"sum([0.1] * 10)", py_sum(tenths), "1.0"},
      {"sum(['a'])", py_sum(list({str("a")})), "Type(\"unsupported operand for +\")"},
      {"sum([1, 2], True)", py_sum(list({i(1), i(2)}), &start_true), "4.0"},
      {"sum([], True)", py_sum(list({}), &start_true), "True"},
      {"sum([])", py_sum(list({})), "0"},
      {"sum([True, True])", py_sum(list({make_bool(true), make_bool(true)})), "2"},
      {"sum([max, 1])", py_sum(list({i(INT64_MAX), i(1)})), "9223372036854775808"},
      {"sum([1, Fraction(1, 2)])", py_sum(list({i(1), frac(1, 2)})), "Fraction(3, 2)"},
      {"sum([0.5, Fraction(1, 2)])", py_sum(list({f(0.5), frac(1, 2)})), "1.0"},
      {"sum([1e308, 1e308, -1e308])", py_sum(list({f(1e308), f(1e308), f(-1e308)})), "inf"},
      {"sum([inf, 1.0])", py_sum(list({f(kInf), f(1.0)})), "inf"},
      {"sum([1e100, 1.0, -1e100])", py_sum(list({f(1e100), f(1.0), f(-1e100)})), "1.0"},
      {"sum([1.5], 2**1100)", py_sum(list({f(1.5)}), &start_big), "Overflow"},
      {"sum([[1], (2,)], [])", py_sum(list({list({i(1)}), tuple({i(2)})}), &start_list),
       "Type(\"unsupported operand for +\")"},
      {"sum([[1], [2]], [])", py_sum(list({list({i(1)}), list({i(2)})}), &start_list), "[1, 2]"},
      {"sum({1: 0, 2: 0})", py_sum(make_dict({{i(1), i(0)}, {i(2), i(0)}})), "3"},
      {"sum(5)", py_sum(i(5)), "Type(\"object is not iterable\")"},
  });
}

TEST(Builtins, Fsum) {
  // The spacing of doubles just above 1.0 is 2**-52, so 1.0 + 2**-53 is an exact tie, which rounds
  // to the even neighbour 1.0. A further 2**-106 tips it up to 1.0000000000000002, and -2**-106
  // tips it down to 1.0. Items are turned into floats first, so ints, bools and fractions are
  // accepted, while 2**1100 overflows. An empty input gives 0.0, and a lone -0.0 keeps its sign.
  check({
      {"fsum([0.1] * 10)", py_fsum(list(std::vector<PyValue>(10, f(0.1)))), "1.0"},
      {"fsum([1e100, 1.0, -1e100])", py_fsum(list({f(1e100), f(1.0), f(-1e100)})), "1.0"},
      {"fsum([])", py_fsum(list({})), "0.0"},
      {"fsum([inf, 1.0])", py_fsum(list({f(kInf), f(1.0)})), "nan"},
      {"fsum([inf])", py_fsum(list({f(kInf)})), "inf"},
      {"fsum([-0.0])", py_fsum(list({f(-0.0)})), "-0.0"},
      // Half-way between two doubles, decided by a partial further down.
      {"fsum([1.0, 2**-53, 2**-106])", py_fsum(list({f(1.0), f(0x1p-53), f(0x1p-106)})), "1.0000000000000002"},
      {"fsum([1.0, 2**-53, -2**-106])", py_fsum(list({f(1.0), f(0x1p-53), f(-0x1p-106)})), "1.0"},
      {"fsum([1, True, Fraction(1, 2)])", py_fsum(list({i(1), make_bool(true), frac(1, 2)})), "2.5"},
      {"fsum(['a'])", py_fsum(list({str("a")})), "Type(\"a number is required\")"},
      {"fsum([2**1100])", py_fsum(list({pow2(1100)})), "Overflow"},
      {"fsum(None)", py_fsum(kNone), "Type(\"object is not iterable\")"},
  });
}

TEST(Builtins, MinMax) {
  // A single argument is the iterable to search, which is why max(5) fails as not iterable. Two or
  // more arguments are the candidates themselves.
  const std::vector<PyValue> one{list({i(2), i(1), f(1.0)})};
  // Among equal candidates the first one wins: the result is the int 3 and not the later 3.0. In
  // the list above, 1 likewise wins over 1.0.
  const std::vector<PyValue> several{f(1.0), i(3), i(3), f(3.0)};
  const std::vector<PyValue> empty{list({})};
  // Comparisons with NaN are false, so no later item can replace a NaN that comes first.
  const std::vector<PyValue> nan_first{list({f(kNaN), i(1), i(2)})};
  const std::vector<PyValue> mixed{i(1), str("a")};
  const std::vector<PyValue> none;
  check({
      {"min([2, 1, 1.0])", py_min_max(one, false), "1"},
      {"max([2, 1, 1.0])", py_min_max(one, true), "2"},
      {"max(1.0, 3, 3, 3.0)", py_min_max(several, true), "3"},
      {"min(1.0, 3, 3, 3.0)", py_min_max(several, false), "1.0"},
      {"min('bca')", py_min_max(std::vector<PyValue>{str("bca")}, false), "'a'"},
      {"min([])", py_min_max(empty, false), "Value(\"min() arg is an empty sequence\")"},
      {"max([])", py_min_max(empty, true), "Value(\"min() arg is an empty sequence\")"},
      {"min()", py_min_max(none, false), "Value(\"min() arg is an empty sequence\")"},
      {"max([nan, 1, 2])", py_min_max(nan_first, true), "nan"},
      {"max(1, 'a')", py_min_max(mixed, true), "Type(\"'<' not supported\")"},
      {"max(5)", py_min_max(std::vector<PyValue>{i(5)}, true), "Type(\"object is not iterable\")"},
  });
}

TEST(Builtins, DictPopStr) {
  const PyValue d = make_dict({{i(1), i(0)}, {str("a"), i(1)}, {str("b"), i(2)}});
  // A reference to the dict's own entries and not a copy, so the pop below is visible through d.
  auto& entries = dict_pairs(d);
  // A missing key gives an empty optional and no error, and the entries stay as they are.
  EXPECT_FALSE(dict_pop_str(entries, "c").has_value());
  EXPECT_FALSE(dict_pop_str(entries, "1").has_value());  // an int key never matches a text
  auto popped = dict_pop_str(entries, "a");
  ASSERT_TRUE(popped.has_value());
  EXPECT_EQ(py_repr(*popped), "1");
  EXPECT_EQ(py_repr(d), "{1: 0, 'b': 2}");
}

// A procedure written against the runtime: the mean and the sample variance of
// a series, answered as a dict of outputs.
PyResult series_moments(const PyValue& series) {
  NUVO_TRY(n, py_len(series));
  // This check has to come before the divisions: a single value would make n - 1 zero, and an
  // empty series would make n zero.
  if (n.as_int() < 2) return std::unexpected(value_error("The series needs at least two values."));
  NUVO_TRY(total, py_fsum(series));
  NUVO_TRY(mean, py_truediv(total, n));
  // The squared deviations are collected in a runtime list, because py_fsum takes an iterable
  // value and adds all of them in one accurate pass.
  const PyValue squares = make_list({});
  NUVO_TRY(loop, py_iter(series));
  while (auto x = iter_next(loop)) {
    NUVO_TRY(deviation, py_sub(*x, mean));
    NUVO_TRY(square, py_mul(deviation, deviation));
    NUVO_CHECK(call_method(squares, "append", {{square}}));
  }
  NUVO_TRY(sum_squares, py_fsum(squares));
  // The sample variance divides by n - 1 and not by n.
  NUVO_TRY(dof, py_sub(n, i(1)));
  NUVO_TRY(variance, py_truediv(sum_squares, dof));
  // Twelve significant digits turn 4.571428571428571 into 4.57142857143, and the result is a text
  // and not a number.
  NUVO_TRY(text, py_format(variance, ".12g"));
  return make_dict({{str("mean"), mean}, {str("variance"), variance}, {str("variance_text"), text}});
}

TEST(Builtins, ProcedureShapedKernel) {
  // The eight values add up to 40, so the mean is 5. The squared deviations are 9, 1, 1, 1, 0, 0,
  // 4 and 16, which add up to 32, and 32 / 7 is 4.571428571428571.
  const NativeInput input = NativeInput::vector({2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0});
  auto result = series_moments(input_to_value(input));
  ASSERT_TRUE(result) << result.error().debug_text();
  // Keeps the outputs as a vector of pairs in dict order, so the comparison also fixes their
  // order. The values are JSON text, which is why the formatted variance carries its own quotes.
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const auto& [name, value] : dict_pairs(*result))
    outputs.emplace_back(str_text(name), json_text(value_to_output(value)));
  EXPECT_EQ(outputs, (std::vector<std::pair<std::string, std::string>>{
                         {"mean", "5.0"}, {"variance", "4.571428571428571"}, {"variance_text", "\"4.57142857143\""}}));

  // One value is below the minimum of two, so the kernel returns its own error before any
  // arithmetic.
  auto short_series = series_moments(input_to_value(NativeInput::vector({1.0})));
  EXPECT_EQ(short_series.error().debug_text(), "Value(\"The series needs at least two values.\")");
}

// Golden cases made by CPython (tools/golden_builtins.py).
TEST(Builtins, GoldenCasesFromCPython) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/builtins/cases.jsonl");
  ASSERT_TRUE(in) << "missing golden file";
  // The first character of an argument is its type tag, the second is skipped, and the rest is the
  // text. Tag i goes through py_int and f through py_float, and any other tag leaves a str. The
  // conversions are dereferenced unchecked, so numbers in the file must be well formed.
  auto value_of = [](const std::string& tagged) -> PyValue {
    const PyValue text = make_str(tagged.substr(2));
    if (tagged[0] == 'i') return *py_int(text);
    if (tagged[0] == 'f') return *py_float(text);
    return text;
  };
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    auto parsed = parse_json(line);
    ASSERT_TRUE(parsed) << line;
    const Json& c = *parsed;
    const std::string& op = c.find("op")->as_string();
    std::vector<PyValue> items;
    for (const Json& item : c.find("args")->items()) items.push_back(value_of(item.as_string()));
    PyResult got;
    // The argument list is passed on in different ways: int takes its first item alone, and the
    // other operations get all items as one list, so min and max run in their single-argument
    // form.
    if (op == "fsum") got = py_fsum(list(items));
    else if (op == "int") got = py_int(items[0]);
    else if (op == "sorted") got = py_sorted(list(items), identity(), false);
    else if (op == "sorted_reverse") got = py_sorted(list(items), identity(), true);
    else if (op == "min") got = py_min_max(std::vector<PyValue>{list(items)}, false);
    else if (op == "max") got = py_min_max(std::vector<PyValue>{list(items)}, true);
    else FAIL() << "unknown op " << op;
    // For a failing case only the message is used, and it is always wrapped as a value error. A
    // golden case that fails with another kind of error would not match here.
    const std::string expected =
        c.find("error") ? value_error(c.find("message")->as_string()).debug_text()
                        : c.find("result")->as_string();
    EXPECT_EQ(outcome(got), expected) << line;
    ++count;
  }
  // Guards against a file that opens but is empty or cut short, which would otherwise pass without
  // checking anything.
  EXPECT_GT(count, 100);
}

}  // namespace
}  // namespace nuvo
