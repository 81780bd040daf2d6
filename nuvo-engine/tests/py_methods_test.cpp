// Methods by name: the list, tuple, dict and set tables with their results,
// the receiver afterwards and the messages; unknown names per kind; the
// hand-over of str, pattern and match receivers; and methods whose argument
// is the receiver itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "py/methods.h"
#include "py/repr.h"
#include "pyre/pattern.h"
#include "py_test_support.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// Lets the result column hold a value or an error: a value appears as its repr, an error as its
// kind and message.
std::string outcome(const PyResult& r) { return r ? py_repr(*r) : r.error().debug_text(); }

// Describes one call and both of its effects. The receiver column afterwards matters even for
// failing calls, since it shows whether an error left the container untouched. A const case can
// still see its receiver change, because the methods work on the container that the value refers
// to.
struct MethodCase {
  PyValue receiver;
  const char* name;
  std::vector<PyValue> args;
  std::string result;  // repr of the result, or the error's debug text
  std::string after;   // repr of the receiver afterwards
};

void run_cases(const std::vector<MethodCase>& cases) {
  for (const auto& c : cases) {
    // The label is put together before the call, while the receiver still has the contents that
    // the call starts from.
    std::string call = py_repr(c.receiver) + "." + c.name + "(" + [&] {
      std::string list;
      for (std::size_t k = 0; k < c.args.size(); ++k) list += (k ? ", " : "") + py_repr(c.args[k]);
      return list;
    }() + ")";
    // The call has to come before the check of the receiver, which reads the state that the call
    // left behind.
    EXPECT_EQ(outcome(call_method(c.receiver, c.name, c.args)), c.result) << call;
    EXPECT_EQ(py_repr(c.receiver), c.after) << call;
  }
}

// Builds a new list for each row, so a method that changes its receiver cannot affect another row.
PyValue ints(std::initializer_list<std::int64_t> xs) {
  std::vector<PyValue> items;
  for (auto x : xs) items.push_back(i(x));
  return list(std::move(items));
}

PyValue int_set(std::initializer_list<std::int64_t> xs) {
  std::vector<PyValue> items;
  for (auto x : xs) items.push_back(i(x));
  return set(std::move(items));
}

const PyValue kNone = make_none();

// insert clamps its position: for two items 100 becomes 2, -100 becomes 0, and -1 becomes 1, which
// puts 9 between them. pop does not clamp, so 2 and -3 are Index errors. Lists also answer some
// set and queue names: add appends only when no equal item is present, discard removes the first
// equal item or does nothing, and update adds the missing items one by one, so [1] with [2, 1, 3,
// 2] becomes [1, 2, 3].
TEST(Methods, List) {
  // Arguments are checked before anything changes, so each failing row leaves its list as it was.
  // An empty list answers pop with Index before it looks at the argument, which is why pop('x')
  // gives a type error only on the list that has items. Surplus arguments are ignored, as clear
  // with 7 shows.
  run_cases({
      {ints({1, 2}), "append", {f(3.5)}, "None", "[1, 2, 3.5]"},
      {ints({1, 2}), "append", {}, "Type(\"append() missing an argument\")", "[1, 2]"},
      {ints({1}), "extend", {str("ab")}, "None", "[1, 'a', 'b']"},
      {ints({1}), "extend", {i(5)}, "Type(\"object is not iterable\")", "[1]"},
      {ints({1, 2}), "insert", {i(100), i(9)}, "None", "[1, 2, 9]"},
      {ints({1, 2}), "insert", {i(-100), i(9)}, "None", "[9, 1, 2]"},
      {ints({1, 2}), "insert", {i(-1), i(9)}, "None", "[1, 9, 2]"},
      {ints({1, 2}), "insert", {i(INT64_MIN), i(9)}, "None", "[9, 1, 2]"},
      {ints({1, 2}), "insert", {f(0.0), i(9)}, "Type(\"an integer is required\")", "[1, 2]"},
      {ints({1, 2}), "insert", {pow2(64), i(9)}, "Unsupported(\"an integer beyond 64 bits\")", "[1, 2]"},
      {ints({1, 2}), "insert", {i(0)}, "Type(\"insert() missing an argument\")", "[1, 2]"},
      {ints({1, 2}), "insert", {}, "Type(\"insert() missing an argument\")", "[1, 2]"},
      {ints({1, 2}), "pop", {}, "2", "[1]"},
      {ints({1, 2}), "pop", {i(-1)}, "2", "[1]"},
      {ints({1, 2}), "pop", {i(0)}, "1", "[2]"},
      {ints({1, 2}), "pop", {i(2)}, "Index", "[1, 2]"},
      {ints({1, 2}), "pop", {i(-3)}, "Index", "[1, 2]"},
      {ints({1, 2}), "pop", {str("x")}, "Type(\"an integer is required\")", "[1, 2]"},
      {ints({}), "pop", {str("x")}, "Index", "[]"},
      {ints({1, 2}), "popleft", {}, "1", "[2]"},
      {ints({}), "popleft", {}, "Index", "[]"},
      {ints({1, 2, 1}), "remove", {f(1.0)}, "None", "[2, 1]"},
      {ints({1, 2}), "remove", {i(3)}, "Value(\"list.remove(x): x not in list\")", "[1, 2]"},
      {ints({1, 2, 3}), "reverse", {}, "None", "[3, 2, 1]"},
      {ints({1, 2}), "clear", {i(7)}, "None", "[]"},
      {ints({1, 2}), "copy", {}, "[1, 2]", "[1, 2]"},
      {ints({1, 2, 1}), "index", {make_bool(true)}, "0", "[1, 2, 1]"},
      {ints({1, 2}), "index", {i(3)}, "Value(\"3 is not in list\")", "[1, 2]"},
      {ints({1, 2}), "index", {str("a")}, "Value(\"'a' is not in list\")", "[1, 2]"},
      {ints({1, 2}), "index", {i(2), i(0), i(1)}, "1", "[1, 2]"},  // no start or stop: extra arguments are ignored
      {ints({1, 2, 1}), "count", {f(1.0)}, "2", "[1, 2, 1]"},
      {ints({1, 2}), "count", {}, "Type(\"count() missing an argument\")", "[1, 2]"},
      {ints({1, 2}), "add", {f(2.0)}, "None", "[1, 2]"},
      {ints({1, 2}), "add", {i(3)}, "None", "[1, 2, 3]"},
      {ints({1, 2, 1}), "discard", {i(1)}, "None", "[2, 1]"},
      {ints({1, 2}), "discard", {i(5)}, "None", "[1, 2]"},
      {ints({1}), "update", {ints({2, 1, 3, 2})}, "None", "[1, 2, 3]"},
      {ints({1}), "update", {kNone}, "Type(\"object is not iterable\")", "[1]"},
      {ints({1}), "sort", {}, "Unsupported(\"method .sort\")", "[1]"},
  });
}

TEST(Methods, Tuple) {
  // One tuple can serve all the rows, because none of the calls changes it. Its 1.0 equals 1, so
  // count(1) gives 2.
  const PyValue t = tuple({i(1), i(2), f(1.0)});
  run_cases({
      {t, "index", {i(2)}, "1", "(1, 2, 1.0)"},
      {t, "index", {i(3)}, "Value(\"3 is not in list\")", "(1, 2, 1.0)"},
      {t, "count", {i(1)}, "2", "(1, 2, 1.0)"},
      {t, "count", {}, "Type(\"count() missing an argument\")", "(1, 2, 1.0)"},
      {t, "append", {i(1)}, "Unsupported(\"method .append\")", "(1, 2, 1.0)"},
  });
}

TEST(Methods, Dict) {
  // Makes a new dict for each row, since pop, clear and update change their receiver.
  auto d = [] { return make_dict({{i(1), str("a")}, {str("k"), i(2)}}); };
  const std::string same = "{1: 'a', 'k': 2}";
  // A missing key gives None from get, but a Key error from pop unless a default is passed, and
  // the default leaves the dict unchanged. update replaces the value under an equal key and keeps
  // the stored key, so 1.0 writes to the entry of the int 1, and new keys go to the end. keys,
  // values and items give plain lists.
  run_cases({
      {d(), "get", {f(1.0)}, "'a'", same},
      {d(), "get", {str("z")}, "None", same},
      {d(), "get", {str("z"), i(0)}, "0", same},
      {d(), "get", {}, "Type(\"get() missing an argument\")", same},
      {d(), "pop", {i(1)}, "'a'", "{'k': 2}"},
      {d(), "pop", {str("z"), i(0)}, "0", same},
      {make_dict({}), "pop", {str("k")}, "Key(\"'k'\")", "{}"},
      {make_dict({}), "pop", {}, "Type(\"pop() missing an argument\")", "{}"},
      {d(), "keys", {}, "[1, 'k']", same},
      {d(), "values", {}, "['a', 2]", same},
      {d(), "items", {}, "[(1, 'a'), ('k', 2)]", same},
      {d(), "copy", {}, same, same},
      {d(), "clear", {}, "None", "{}"},
      {d(), "update", {make_dict({{f(1.0), str("b")}, {str("n"), kNone}})}, "None", "{1: 'b', 'k': 2, 'n': None}"},
      {d(), "update", {list({})}, "Unsupported(\"dict.update with a non-dict\")", same},
      {d(), "update", {}, "Type(\"update() missing an argument\")", same},
      {d(), "index", {i(1)}, "Unsupported(\"method .index\")", same},
      {d(), "setdefault", {i(1)}, "Unsupported(\"method .setdefault\")", same},
  });
}

// remove fails on a missing item where discard does nothing, and pop takes the first item. Results
// keep the receiver's order, with new items added behind, so intersecting {1, 2, 3} with [3, 2, 9]
// and [2, 3] prints {2, 3}.
TEST(Methods, Set) {
  // update reads all its arguments before it adds anything: with [3] and then 5 it fails, and the
  // set stays {1, 2}. symmetric_difference counts a repeated item once, so [3, 4, 4] removes 3 and
  // adds a single 4; toggling for each occurrence would take the 4 out again.
  run_cases({
      {int_set({1, 2}), "add", {f(2.0)}, "None", "{1, 2}"},
      {int_set({1, 2}), "add", {i(3)}, "None", "{1, 2, 3}"},
      {int_set({1, 2}), "discard", {i(1)}, "None", "{2}"},
      {int_set({1, 2}), "discard", {i(5)}, "None", "{1, 2}"},
      {int_set({1, 2}), "remove", {i(5)}, "Key(\"5\")", "{1, 2}"},
      {int_set({1, 2}), "remove", {str("a")}, "Key(\"'a'\")", "{1, 2}"},
      {int_set({1, 2}), "remove", {i(2)}, "None", "{1}"},
      {int_set({1, 2}), "pop", {}, "1", "{2}"},
      {int_set({}), "pop", {}, "Key(\"'pop from an empty set'\")", "set()"},
      {int_set({1, 2}), "copy", {}, "{1, 2}", "{1, 2}"},
      {int_set({1, 2}), "copy", {i(5)}, "Type(\"object is not iterable\")", "{1, 2}"},
      {int_set({1, 2}), "clear", {}, "None", "set()"},
      {int_set({1, 2}), "union", {ints({2, 3})}, "{1, 2, 3}", "{1, 2}"},
      {int_set({1, 2}), "union", {ints({3}), str("a"), ints({3, 4})}, "{1, 2, 3, 'a', 4}", "{1, 2}"},
      {int_set({1, 2}), "union", {}, "{1, 2}", "{1, 2}"},
      {int_set({1, 2}), "update", {ints({2, 3, 3})}, "None", "{1, 2, 3}"},
      {int_set({1, 2}), "update", {ints({3}), i(5)}, "Type(\"object is not iterable\")", "{1, 2}"},
      {int_set({1, 2, 3}), "intersection", {ints({3, 2, 9}), ints({2, 3})}, "{2, 3}", "{1, 2, 3}"},
      {int_set({1, 2, 3}), "intersection", {}, "{1, 2, 3}", "{1, 2, 3}"},
      {int_set({1, 2, 3}), "intersection_update", {ints({3, 1})}, "None", "{1, 3}"},
      {int_set({1, 2, 3}), "difference", {ints({2}), ints({3})}, "{1}", "{1, 2, 3}"},
      {int_set({1, 2, 3}), "difference_update", {ints({1})}, "None", "{2, 3}"},
      {int_set({1, 2, 3}), "symmetric_difference", {ints({3, 4, 4})}, "{1, 2, 4}", "{1, 2, 3}"},
      {int_set({1, 2, 3}), "symmetric_difference", {}, "Type(\"symmetric_difference() missing an argument\")", "{1, 2, 3}"},
      {int_set({1, 2}), "issubset", {ints({2, 1, 3})}, "True", "{1, 2}"},
      {int_set({1, 2}), "issubset", {ints({2}), ints({1, 2})}, "False", "{1, 2}"},  // the first argument only
      {int_set({}), "issubset", {}, "Type(\"issubset() missing an argument\")", "set()"},
      {int_set({1, 2}), "issuperset", {ints({2, 2})}, "True", "{1, 2}"},
      {int_set({1, 2}), "issuperset", {ints({3})}, "False", "{1, 2}"},
      {int_set({1, 2}), "isdisjoint", {ints({3})}, "True", "{1, 2}"},
      {int_set({1, 2}), "isdisjoint", {list({f(2.0)})}, "False", "{1, 2}"},
      {int_set({1}), "append", {i(1)}, "Unsupported(\"method set.append\")", "{1}"},
  });
}

TEST(Methods, UnknownNamesAndHandOvers) {
  auto pattern = compile_pattern("b(c)?", 0);
  ASSERT_TRUE(pattern);
  // In "abc" the pattern matches 'bc' at positions 1 to 3, and group 1 holds 'c'. The match rows
  // below rely on this.
  auto match = call_method(*pattern, "search", {{str("abc")}});
  ASSERT_TRUE(match);
  // The prefix in a message shows which table turned the name down: str, re and Match have their
  // own, and the other kinds print only the method name. The pattern has one group, so findall
  // returns the group and not the whole match: 'abcb' gives 'c' for 'bc', and '' for the final
  // 'b', where the group took no part.
  run_cases({
      {kNone, "get", {}, "Unsupported(\"method .get\")", "None"},
      {i(3), "bit_length", {}, "Unsupported(\"method .bit_length\")", "3"},
      {f(1.5), "is_integer", {}, "Unsupported(\"method .is_integer\")", "1.5"},
      {frac(1, 2), "limit_denominator", {}, "Unsupported(\"method .limit_denominator\")", "Fraction(1, 2)"},
      {pow2(70), "x", {}, "Unsupported(\"method .x\")", "1180591620717411303424"},
      {str("a-b"), "split", {str("-")}, "['a', 'b']", "'a-b'"},
      {str("abc"), "index", {str("c")}, "2", "'abc'"},
      {str("abc"), "nope", {}, "Unsupported(\"str.nope\")", "'abc'"},
      {*pattern, "findall", {str("abcb")}, "['c', '']", "re.compile('b(c)?')"},
      {*pattern, "fullmatch", {str("b")}, "Unsupported(\"re.fullmatch\")", "re.compile('b(c)?')"},
      {*match, "group", {i(1)}, "'c'", "<re.Match object; span=(1, 3), match='bc'>"},
      {*match, "nope", {}, "Unsupported(\"Match.nope\")", "<re.Match object; span=(1, 3), match='bc'>"},
  });
  const PyValue fn = make_function([](std::span<const PyValue>) -> PyResult { return make_none(); });
  EXPECT_EQ(outcome(call_method(fn, "__call__", {})), "Unsupported(\"method .__call__\")");
}

TEST(Methods, ArgumentsThatAreTheReceiver) {
  const PyValue l = ints({1, 2});
  // The list grows while it is also the source. The argument's items must be fixed beforehand,
  // otherwise the loop would keep finding the items it has just added.
  ASSERT_TRUE(call_method(l, "extend", {{l}}));
  EXPECT_EQ(py_repr(l), "[1, 2, 1, 2]");
  // Each item is already present, so update adds nothing.
  ASSERT_TRUE(call_method(l, "update", {{l}}));
  EXPECT_EQ(py_repr(l), "[1, 2, 1, 2]");
  // Appending an item of the list itself, over many reallocations.
  for (int k = 0; k < 64; ++k) ASSERT_TRUE(call_method(l, "append", {{seq_items(l)[0]}}));
  // The four items from before plus the 64 appended ones.
  EXPECT_EQ(seq_items(l).size(), 68u);

  const PyValue d = make_dict({{i(1), str("a")}});
  // Each key already exists and gets its own value again, so the entries neither grow nor move.
  ASSERT_TRUE(call_method(d, "update", {{d}}));
  EXPECT_EQ(py_repr(d), "{1: 'a'}");

  const PyValue s = int_set({1, 2});
  ASSERT_TRUE(call_method(s, "update", {{s}}));
  // This name is not supported, and the refusal leaves the set as it was for the next call.
  ASSERT_TRUE(call_method(s, "symmetric_difference_update", {{s}}).error().kind == ErrorKind::Unsupported);
  // Taking a set away from itself must leave it empty. Removing items while reading them from the
  // same storage could skip some.
  ASSERT_TRUE(call_method(s, "difference_update", {{s}}));
  EXPECT_EQ(py_repr(s), "set()");

  // A list whose only other holder is itself: clearing it through its own item.
  PyValue outer = list({});
  seq_items(outer).push_back(outer);
  // The receiver is read out of the very items that clear destroys, so the method must not depend
  // on that reference once it has begun. Clearing also breaks the cycle, and the list can be
  // freed.
  ASSERT_TRUE(call_method(seq_items(outer)[0], "clear", {}));
  EXPECT_EQ(py_repr(outer), "[]");
}

TEST(Methods, ReadingMethodsGiveNewContainers) {
  const PyValue d = make_dict({{str("a"), i(1)}});
  // The pairs are copied out when items is called, so clearing the dict afterwards does not empty
  // them.
  auto items = call_method(d, "items", {});
  ASSERT_TRUE(items);
  ASSERT_TRUE(call_method(d, "clear", {}));
  EXPECT_EQ(py_repr(*items), "[('a', 1)]");

  const PyValue inner = ints({1});
  const PyValue l = list({inner});
  auto copy = call_method(l, "copy", {});
  // Appends to the copy's own item storage, so l does not get the 2. The append to inner that
  // follows shows up in both lists.
  ASSERT_TRUE(call_method(*copy, "append", {{i(2)}}));
  ASSERT_TRUE(call_method(inner, "append", {{i(3)}}));
  EXPECT_EQ(py_repr(l), "[[1, 3]]");  // the copy is shallow: the inner list is shared
  EXPECT_EQ(py_repr(*copy), "[[1, 3], 2]");
}

}  // namespace
}  // namespace nuvo
