// The shared argument checks: results, the exact refusal sentences, the
// work-budget steps each check counts, and the small shared values.
#include "procedures/checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "procedure_test_support.h"
#include "py/bigint.h"

namespace time_series {
namespace {

using namespace testing;

PyValue s(const char* text) { return make_str(text); }
// The vector is taken by value and moved on, so a case can write its items in braces, mixed kinds
// included, as in list({i(1), f(2.5)}).
PyValue list(std::vector<PyValue> items) { return make_list(std::move(items)); }

// "float 3.0", "int 4", "NoneType None", or the error's debug text.
std::string show(const PyResult& r) {
  // An error is shown with its kind as well as its sentence, as in Type("object is not iterable"),
  // so a case that expects a refusal also fails when the right words come with the wrong kind of
  // error.
  if (!r) return r.error().debug_text();
  return std::string(type_name(r->kind())) + " " + py_repr(*r);
}

struct Case {
  const char* what;
  // Held as a callable rather than a finished result, because the check has to run between the two
  // readings of the step counter in run_cases.
  std::function<PyResult()> run;
  std::string expected;
  std::uint64_t steps;  // work-budget steps the call counts
};

// Runs the cases in order and compares both the shown outcome and the steps counted. The
// expectations don't abort, so one failing case still lets the later ones run, and the text in
// `what` tells which one failed. Most callers' lambdas capture locals by reference; that holds
// because every case has run by the time this returns.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The counter keeps running from case to case, so only the difference belongs to this call. A
    // case can therefore be added or moved without changing the steps expected of the others.
    const std::uint64_t before = budget_counter();
    const PyResult got = c.run();
    EXPECT_EQ(show(got), c.expected) << c.what;
    // The second reading comes after show(), so any step counted while printing the result would
    // appear in this difference too.
    EXPECT_EQ(budget_counter() - before, c.steps) << c.what;
  }
}

// An accepted number comes back as a float: int 3 gives 3.0, and 10 to the 20th, too big for 64
// bits, gives 1e+20. Bools, text and complex numbers are refused by kind, even True, "3" and a
// complex with a zero imaginary part. An int of 400 nines is a different failure: it exceeds the
// range of a double and gives Overflow, not the sentence about finite numbers.
TEST(Checks, FiniteNumbers) {
  const PyValue series = s("the series");
  const std::string refusal = refused("the series must be a finite number");
  run_cases({
      {"int becomes float", [&] { return check_finite(i(3), series); }, "float 3.0", 0},
      {"float passes", [&] { return check_finite(f(-2.5), series); }, "float -2.5", 0},
      {"big int", [&] { return check_finite(normalize_int(BigInteger("100000000000000000000")), series); },
       "float 1e+20", 0},
      {"bool", [&] { return check_finite(make_bool(true), series); }, refusal, 0},
      {"numeric text", [&] { return check_finite(s("3"), series); }, refusal, 0},
      {"NaN", [&] { return check_finite(f(kNaN), series); }, refusal, 0},
      {"infinity", [&] { return check_finite(f(-kInf), series); }, refusal, 0},
      {"complex", [&] { return check_finite(make_complex(1.0, 0.0), series); }, refusal, 0},
      {"None", [&] { return check_finite(none(), series); }, refusal, 0},
      {"int beyond a double", [&] { return check_finite(normalize_int(BigInteger(std::string(400, '9'))), series); },
       "Overflow", 0},
  });
}

// Both bounds are inclusive, and each bound that is compared counts one step, while None as a
// bound is skipped at no cost. Wholeness is settled first, so 4.5 is refused with 0 steps although
// it lies within 1 to 10000. A whole float comes back as an int, 4.0 as 4. The refusal quotes the
// bound as it was given, so 3.5 stays 3.5.
TEST(Checks, WholeNumbersAndBounds) {
  const PyValue h = s("the horizon h");
  run_cases({
      {"whole float", [&] { return check_whole(f(4.0), h, i(1), i(10000)); }, "int 4", 2},
      {"int at upper bound", [&] { return check_whole(i(10000), h, i(1), i(10000)); }, "int 10000", 2},
      {"int at lower bound", [&] { return check_whole(i(1), h, i(1), none()); }, "int 1", 1},
      {"no bounds", [&] { return check_whole(f(-7.0), h, none(), none()); }, "int -7", 0},
      {"fraction part", [&] { return check_whole(f(4.5), h, i(1), i(10000)); },
       refused("the horizon h must be a whole number"), 0},
      {"bool", [&] { return check_whole(make_bool(true), h, none(), none()); },
       refused("the horizon h must be a whole number"), 0},
      {"infinity", [&] { return check_whole(f(kInf), h, none(), none()); },
       refused("the horizon h must be a whole number"), 0},
      {"text", [&] { return check_whole(s("4"), h, none(), none()); },
       refused("the horizon h must be a whole number"), 0},
      {"below", [&] { return check_whole(i(0), h, i(1), none()); },
       refused("the horizon h must be at least 1"), 1},
      {"above", [&] { return check_whole(f(10001.0), h, i(1), i(10000)); },
       refused("the horizon h must be at most 10000"), 2},
      {"float bound keeps its text", [&] { return check_whole(i(3), h, f(3.5), none()); },
       refused("the horizon h must be at least 3.5"), 1},
  });
}

// Both checks refuse what is not finite before any comparison, hence 0 steps for text and NaN. The
// unit interval is open at 0 and closed at 1, and it takes up to two comparisons: 0 fails the
// first and counts 1, while 1.0000001 passes the first, fails the second and counts 2.
TEST(Checks, PositiveAndUnitInterval) {
  const PyValue q = s("the variance q");
  const PyValue alpha = s("the smoothing weight alpha");
  const std::string not_positive = refused("the variance q must be positive");
  const std::string outside = refused("the smoothing weight alpha must lie in (0, 1]");
  run_cases({
      {"tiny positive", [&] { return check_positive(f(1e-300), q); }, "float 1e-300", 1},
      {"int", [&] { return check_positive(i(2), q); }, "float 2.0", 1},
      {"zero", [&] { return check_positive(f(0.0), q); }, not_positive, 1},
      {"negative zero", [&] { return check_positive(f(-0.0), q); }, not_positive, 1},
      {"negative", [&] { return check_positive(i(-1), q); }, not_positive, 1},
      {"not a number", [&] { return check_positive(s("x"), q); },
       refused("the variance q must be a finite number"), 0},
      {"one", [&] { return check_unit_interval(i(1), alpha); }, "float 1.0", 2},
      {"inside", [&] { return check_unit_interval(f(0.3), alpha); }, "float 0.3", 2},
      {"zero", [&] { return check_unit_interval(i(0), alpha); }, outside, 1},
      {"above one", [&] { return check_unit_interval(f(1.0000001), alpha); }, outside, 2},
      {"NaN", [&] { return check_unit_interval(f(kNaN), alpha); },
       refused("the smoothing weight alpha must be a finite number"), 0},
  });
}

// The step counts follow the comparisons made. For n items, check_not_constant takes n - 1 for the
// max and n - 1 for the min, so three items cost 4 and two cost 2. check_positive_list takes one
// per item and doesn't stop early: the zero in second place of three still costs 3. It lets NaN
// through, since NaN <= 0 is false, so it can't stand in for the finite check. Text can be
// iterated, so "12" fails on its items, whereas the int 5 fails as not iterable.
TEST(Checks, Lists) {
  const PyValue series = s("the series");
  const PyValue ints = list({i(1), i(2), i(3)});
  run_cases({
      {"copied as floats", [&] { return check_finite_list(list({i(1), f(2.5)}), series); },
       "list [1.0, 2.5]", 0},
      {"empty list passes", [&] { return check_finite_list(list({}), series); }, "list []", 0},
      {"tuple", [&] { return check_finite_list(make_tuple({i(4)}), series); }, "list [4.0]", 0},
      {"bool item", [&] { return check_finite_list(list({i(1), make_bool(true)}), series); },
       refused("the series must contain finite numbers only"), 0},
      {"NaN item", [&] { return check_finite_list(list({f(kNaN)}), series); },
       refused("the series must contain finite numbers only"), 0},
      {"text items", [&] { return check_finite_list(s("12"), series); },
       refused("the series must contain finite numbers only"), 0},
      {"not iterable", [&] { return check_finite_list(i(5), series); }, "Type(\"object is not iterable\")", 0},
      {"long enough", [&] { return check_min_length(ints, i(3), series); }, "NoneType None", 1},
      {"too short", [&] { return check_min_length(list({i(1), i(2)}), i(3), series); },
       refused("the series needs at least 3 values"), 1},
      {"one value reads values", [&] { return check_min_length(list({}), i(1), s("the measurements")); },
       refused("the measurements needs at least 1 values"), 1},
      {"no length", [&] { return check_min_length(i(5), i(1), series); }, "Type(\"object has no len()\")", 0},
      {"not constant", [&] { return check_not_constant(ints, series); }, "NoneType None", 4},
      {"constant across kinds", [&] { return check_not_constant(list({i(2), f(2.0), i(2)}), series); },
       refused("the series must not be constant"), 4},
      // Packed floats and the same items one by one: max and min pass over a
      // NaN after the first item, and a NaN first is neither.
      {"packed, NaN later", [&] { return check_not_constant(make_float_list({2.0, kNaN, 2.0}), series); },
       refused("the series must not be constant"), 4},
      {"items, NaN later", [&] { return check_not_constant(list({f(2.0), f(kNaN), f(2.0)}), series); },
       refused("the series must not be constant"), 4},
      {"packed, NaN first", [&] { return check_not_constant(make_float_list({kNaN, 2.0, 2.0}), series); },
       "NoneType None", 4},
      {"items, NaN first", [&] { return check_not_constant(list({f(kNaN), f(2.0), f(2.0)}), series); },
       "NoneType None", 4},
      {"packed signed zeros", [&] { return check_not_constant(make_float_list({0.0, -0.0}), series); },
       refused("the series must not be constant"), 2},
      {"packed, one differs", [&] { return check_not_constant(make_float_list({1.0, 1.0, 1.5}), series); },
       "NoneType None", 4},
      {"positive", [&] { return check_positive_list(ints, series); }, "NoneType None", 3},
      {"NaN is not <= 0", [&] { return check_positive_list(list({i(1), f(kNaN)}), series); },
       "NoneType None", 2},
      {"zero item", [&] { return check_positive_list(list({i(1), i(0), i(5)}), series); },
       refused("the series must contain positive values only"), 3},
      {"same length", [&] { return check_same_length(ints, make_tuple({i(0), i(0), i(0)}), s("the actual values"), s("the forecasts")); },
       "NoneType None", 0},
      {"lengths differ", [&] { return check_same_length(ints, list({i(1)}), s("the actual values"), s("the forecasts")); },
       refused("the actual values and the forecasts must have the same length"), 0},
  });
}

// A packed series is read a vector of values at a time, its tail one by
// one: a value that is not finite is found in every place, and the extremes
// of the finite ones pass.
TEST(Checks, PackedSeriesFindEveryValueThatIsNotFinite) {
  const PyValue name = s("the series");
  // The lengths sit just below, at and above a multiple of 8, so full groups occur with and
  // without a tail. Read four at a time, for example, 7 leaves three values over, 8 leaves none
  // and 9 leaves one.
  for (const std::size_t n : {1, 7, 8, 9, 17}) {
    std::vector<double> values(n, -0.0);
    values.back() = std::numeric_limits<double>::max();
    // Written after the back on purpose to be aware of: with n = 1 both are the same element, so
    // that length tries only the smallest denormal and not the largest double.
    values.front() = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(check_finite_floats(make_float_list(values), name)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (const double bad : {kNaN, kInf, -kInf}) {
        // A fresh copy for each bad value keeps it the only one in the series, so a refusal can
        // come from no other position.
        std::vector<double> with = values;
        with[at] = bad;
        const PyResult checked = check_finite_floats(make_float_list(with), name);
        // This one must abort, because the next line reads error(), which is there only when the
        // check has failed.
        ASSERT_FALSE(checked) << n << " values, " << bad << " at " << at;
        EXPECT_EQ(checked.error().message, "the series must contain finite numbers only");
      }
    }
  }
}

// The list is checked first, finite items before length before constancy, and the lag last. That
// order decides which sentence a caller sees when several arguments are bad, and the step counts
// pin it: an infinite item costs 0, a short list 1.
TEST(Checks, SeriesAndLag) {
  // For these four items the length check counts 1, max and min 3 each, and len - 1 another 1,
  // which makes 8. A lag of 1.5 stops there. Lag 0 fails the lower bound at 9, and lag 4 fails the
  // upper bound, 4 - 1 = 3, at 10.
  const PyValue four = list({i(1), i(2), i(3), i(4)});
  // Steps: len - 1, max and min of the floats, then the two bounds of the lag.
  run_cases({
      {"accepted", [&] { return check_series_and_lag(four, i(3), i(1)); }, "tuple ([1.0, 2.0, 3.0, 4.0], 3)", 10},
      {"lag above", [&] { return check_series_and_lag(four, i(4), i(1)); }, refused("the lag k must be at most 3"), 10},
      {"lag below", [&] { return check_series_and_lag(four, i(0), i(1)); }, refused("the lag k must be at least 1"), 9},
      {"lag 0 allowed", [&] { return check_series_and_lag(four, f(0.0), i(0)); }, "tuple ([1.0, 2.0, 3.0, 4.0], 0)", 10},
      {"lag not whole", [&] { return check_series_and_lag(four, f(1.5), i(1)); }, refused("the lag k must be a whole number"), 8},
      {"too short", [&] { return check_series_and_lag(list({i(1), i(2)}), i(1), i(1)); },
       refused("the series needs at least 3 values"), 1},
      {"constant", [&] { return check_series_and_lag(list({i(5), i(5), i(5)}), i(1), i(1)); },
       refused("the series must not be constant"), 5},
      {"not finite", [&] { return check_series_and_lag(list({i(5), f(kInf), i(5)}), i(1), i(1)); },
       refused("the series must contain finite numbers only"), 0},
  });
}

TEST(Checks, RuntimeErrorsPassThrough) {
  // max() of nothing: the runtime's own Value error, not a check's sentence.
  const PyResult empty = check_not_constant(list({}), s("the series"));
  // Stops the test here if the check passed, since the lines below read the error.
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, ErrorKind::Value);
  EXPECT_EQ(empty.error().message.find("the series"), std::string::npos);
  // Every item is compared before the rule: a bad item wins over an earlier -1.
  const PyResult mixed = check_positive_list(list({i(-1), s("a")}), s("the series"));
  ASSERT_FALSE(mixed);
  // Comparing "a" with a number is a Type error. Had the check stopped at -1, the sentence about
  // positive values would have come back instead.
  EXPECT_EQ(mixed.error().kind, ErrorKind::Type);
}

TEST(Checks, ChecksLeaveTheirArgumentUnchanged) {
  const PyValue x = list({i(1), f(2.5)});
  auto copy = check_finite_list(x, s("the series"));
  ASSERT_TRUE(copy);
  // Writes into the returned list. If the check had handed back its argument, the 9.0 would show
  // up in x below. The expected text also shows that the int 1 in x was not turned into 1.0 in
  // place.
  seq_items(*copy)[0] = f(9.0);
  EXPECT_EQ(py_repr(x), "[1, 2.5]");
}

// Twelve significant digits are kept, not twelve decimals: 123456789012345.6 becomes
// 123456789012000.0, and a number near 1e-200 keeps its leading digits instead of becoming zero.
// Negative zero loses its sign, an int becomes a float, and NaN and infinity pass through without
// an error.
TEST(Checks, Round12) {
  run_cases({
      {"sum of tenths", [] { return round12(f(0.1 + 0.2)); }, "float 0.3", 1},
      {"negative zero", [] { return round12(f(-0.0)); }, "float 0.0", 1},
      {"two thirds", [] { return round12(f(2.0 / 3.0)); }, "float 0.666666666667", 1},
      {"large", [] { return round12(f(123456789012345.6)); }, "float 123456789012000.0", 1},
      {"tiny negative", [] { return round12(f(-1.23456789012345e-200)); }, "float -1.23456789012e-200", 1},
      {"int", [] { return round12(i(7)); }, "float 7.0", 1},
      {"NaN", [] { return round12(f(kNaN)); }, "float nan", 1},
      {"infinity", [] { return round12(f(-kInf)); }, "float -inf", 1},
  });
}

// The result is the floats 1.0 up to n, and an n of zero or less gives an empty list rather than
// an error. Unlike check_whole, a whole float such as 2.0 is not accepted as a count. The largest
// 64-bit int must end in an error, since one more than it no longer fits in 64 bits.
TEST(Checks, TimeIndex) {
  run_cases({
      {"three", [] { return time_index(i(3)); }, "list [1.0, 2.0, 3.0]", 1},
      {"zero", [] { return time_index(i(0)); }, "list []", 1},
      {"negative", [] { return time_index(i(-4)); }, "list []", 1},
      {"float", [] { return time_index(f(2.5)); }, "Type(\"an integer is required\")", 1},
      {"whole float", [] { return time_index(f(2.0)); }, "Type(\"an integer is required\")", 1},
      {"beyond 64 bits", [] { return time_index(i(std::numeric_limits<std::int64_t>::max())); },
       "Unsupported(\"an integer beyond 64 bits\")", 1},
  });
}

TEST(Checks, NormalQuantileInEveryThread) {
  EXPECT_EQ(show(Z_975()), "float 1.959963984540054");
  // Compares the double itself, exactly and without a tolerance, where the line above compares its
  // printed form.
  EXPECT_EQ(Z_975().as_float(), 1.959963984540054);
  double other = 0.0;
  // The value is asked for again from a new thread, which must see the same number. The join comes
  // before `other` is read, so the write has finished, and a thread object destroyed without being
  // joined would end the program.
  std::thread([&] { other = Z_975().as_float(); }).join();
  EXPECT_EQ(other, 1.959963984540054);
}

}  // namespace
}  // namespace time_series
