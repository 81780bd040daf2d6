// The str methods: worked examples, messages and edge cases, and a golden
// file made by CPython (tools/golden_str_methods.py) for case mapping, the
// character properties and the methods on non-ASCII text.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "py/repr.h"
#include "py/str_methods.h"
#include "py_test_support.h"
#include "text.h"

namespace nuvo {
namespace {

using namespace nuvo::testing;

// One call, text.name(args), with its expected outcome written as text, so that results and errors
// fit in the same table.
struct MethodCase {
  const char* text;
  const char* name;
  std::vector<PyValue> args;
  std::string expected;  // repr of the result, or the error's debug text
};

// A str result keeps its repr quotes, so 'hi' cannot be confused with an error such as
// Value("substring not found").
std::string outcome(const PyResult& r) { return r ? py_repr(*r) : r.error().debug_text(); }

// Runs each row through str_method. EXPECT rather than ASSERT lets the rows after a failing one
// still run.
void run_cases(const std::vector<MethodCase>& cases) {
  for (const auto& c : cases) {
    std::string call = repr_str(c.text) + "." + c.name + "(";
    // Rebuilds the call as source text, for example 'hello'.find('l'), to name the row in a
    // failure message. The closing parenthesis is added when the message is streamed.
    for (std::size_t k = 0; k < c.args.size(); ++k) call += (k ? ", " : "") + py_repr(c.args[k]);
    EXPECT_EQ(outcome(str_method(c.text, c.name, c.args)), c.expected) << call << ")";
  }
}

const PyValue kNone = make_none();
// 2^70 does not fit in 64 bits, so it reaches the error for integer arguments that are too large.
const PyValue kHuge = pow2(70);
// The two ends of the 64-bit range serve as start positions: adding the length to kMin still
// leaves a negative start, which clamps to 0, while kMax lies past the end of the text and finds
// nothing.
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// Matches are counted without overlap, so "aa" occurs twice in "aaaa", not three times. A negative
// start has the length added: in "abcde", -2 becomes 3, which finds "d" at 3 but misses "b". For
// an empty substring a start equal to the length still matches once, and a larger one does not
// match at all.
TEST(StrMethods, Searching) {
  run_cases({
      {"hello", "find", {str("l")}, "2"},
      {"hello", "find", {str("z")}, "-1"},
      {"hello", "index", {str("z")}, "Value(\"substring not found\")"},
      {"hello", "index", {str("lo")}, "3"},
      {"hello", "count", {str("z")}, "0"},
      {"aaaa", "count", {str("aa")}, "2"},
      // An empty substring: every position from start to the end, inclusive.
      {"abc", "count", {str("")}, "4"},
      {"abc", "count", {str(""), i(1)}, "3"},
      {"abc", "count", {str(""), i(3)}, "1"},
      {"abc", "count", {str(""), i(10)}, "0"},
      {"abc", "find", {str(""), i(3)}, "3"},
      {"abc", "find", {str(""), i(4)}, "-1"},
      {"abc", "index", {str("a"), i(10)}, "Value(\"substring not found\")"},
      // A negative start counts from the end; positions count from the beginning.
      {"abcde", "find", {str("d"), i(-2)}, "3"},
      {"abcde", "find", {str("b"), i(-2)}, "-1"},
      {"abcde", "count", {str("e"), i(-1)}, "1"},
      {"abcde", "find", {str("a"), i(-100)}, "0"},
      {"abcde", "find", {str("a"), i(kMin)}, "0"},
      {"abcde", "find", {str("a"), i(kMax)}, "-1"},
      {"abcab", "find", {str("b"), make_bool(true)}, "1"},
      {"abcab", "find", {str("b"), kNone}, "1"},
      // The end argument is ignored: the search runs to the end.
      {"abcabc", "find", {str("c"), i(0), i(2)}, "2"},
      // Positions count code points, not bytes.
      {"éa", "find", {str("a")}, "1"},
      {"aéaé", "find", {str("é"), i(2)}, "3"},
      {"ééa", "index", {str("a"), i(-1)}, "2"},
      {"日本日本", "count", {str("本"), i(2)}, "1"},
      // Argument errors: sub before start.
      {"abc", "find", {}, "Type(\"missing argument\")"},
      {"abc", "count", {kNone}, "Type(\"a str is required\")"},
      {"abc", "index", {i(1), f(1.5)}, "Type(\"a str is required\")"},
      {"abc", "find", {str("a"), f(1.0)}, "Type(\"an integer is required\")"},
      {"abc", "count", {str("a"), kHuge}, "Unsupported(\"an integer beyond 64 bits\")"},
  });
}

// Replacement goes left to right without overlap: "aaa" with "aa" to "b" gives "ba". The third
// argument of replace and the second of split do not limit the work here: a limit of 1 still
// replaces or splits everywhere. Splitting without a separator treats a run of white space as one
// cut and yields no empty pieces, whereas an explicit separator keeps them, so ",a,,b," gives five
// pieces.
TEST(StrMethods, ReplaceJoinSplit) {
  PyValue items = list({str("a"), str("b"), str("c")});
  run_cases({
      {"a-b-c", "replace", {str("-"), str("+")}, "'a+b+c'"},
      {"aaa", "replace", {str("aa"), str("b")}, "'ba'"},
      {"aaa", "replace", {str("a"), str("b"), i(1)}, "'bbb'"},
      {"abc", "replace", {str(""), str("-")}, "'-a-b-c-'"},
      {"é", "replace", {str(""), str("-")}, "'-é-'"},
      {"", "replace", {str(""), str("x")}, "'x'"},
      {"abc", "replace", {str("a")}, "Type(\"missing argument\")"},
      {"abc", "replace", {i(1), str("x")}, "Type(\"a str is required\")"},
      {"abc", "replace", {str("a"), kNone}, "Type(\"a str is required\")"},

      {", ", "join", {items}, "'a, b, c'"},
      {"-", "join", {str("xyé")}, "'x-y-é'"},
      {"-", "join", {tuple({str("x")})}, "'x'"},
      {"-", "join", {list({})}, "''"},
      {"-", "join", {list({str("a"), i(1)})}, "Type(\"a str is required\")"},
      {"-", "join", {}, "Type(\"join\")"},
      {"-", "join", {i(5)}, "Type(\"object is not iterable\")"},

      {"  a \t b\n\u3000c\u00a0 ", "split", {}, "['a', 'b', 'c']"},
      {"", "split", {}, "[]"},
      {" \u2028 ", "split", {}, "[]"},
      {",a,,b,", "split", {str(",")}, "['', 'a', '', 'b', '']"},
      {"a::b::c", "split", {str("::"), i(1)}, "['a', 'b', 'c']"},
      {"abc", "split", {str("x")}, "['abc']"},
      {"", "split", {str(",")}, "['']"},
      // An empty separator matches at every character boundary.
      {"abc", "split", {str("")}, "['', 'a', 'b', 'c', '']"},
      {"", "split", {str("")}, "['', '']"},
      {"a b", "split", {kNone}, "Type(\"a str is required\")"},
  });
}

// The argument is a set of characters, not a prefix or suffix: "xy" strips "xyhiyx" down to "hi"
// although the tail reads "yx". The set is matched by whole characters, so "é" and "è" are told
// apart even though their UTF-8 forms share a first byte. An empty set strips nothing, and None is
// an error rather than a request for white space.
TEST(StrMethods, Stripping) {
  run_cases({
      {"  hi  ", "strip", {}, "'hi'"},
      {"  hi  ", "lstrip", {}, "'hi  '"},
      {"  hi  ", "rstrip", {}, "'  hi'"},
      {"\u00a0\t x\u3000\u2003\n", "strip", {}, "'x'"},
      {"\u200bx", "strip", {}, "'\u200bx'"},  // zero width space is not white space
      {"xyhiyx", "strip", {str("xy")}, "'hi'"},
      {"xyhiyx", "lstrip", {str("xy")}, "'hiyx'"},
      {"xyhiyx", "rstrip", {str("xy")}, "'xyhi'"},
      {"ééaéè", "strip", {str("èé")}, "'a'"},
      {"aaa", "strip", {str("a")}, "''"},
      {" a ", "strip", {str("")}, "' a '"},
      {" a ", "strip", {kNone}, "Type(\"a str is required\")"},
      {" a ", "rstrip", {i(1)}, "Type(\"a str is required\")"},
  });
}

// The helper is called directly here, without going through str_method. It trims the right end
// only and must remove multi-byte white space such as U+3000 as a whole, leaving a preceding "é"
// intact.
TEST(StrMethods, RstripWhitespace) {
  EXPECT_EQ(rstrip_whitespace("ab \u3000\n"), "ab");
  EXPECT_EQ(rstrip_whitespace(" ab"), " ab");
  EXPECT_EQ(rstrip_whitespace(" \t\u00a0"), "");
  EXPECT_EQ(rstrip_whitespace("é\u2029"), "é");
  EXPECT_EQ(rstrip_whitespace(""), "");
}

TEST(StrMethods, IllFormedTextIsKeptAsIs) {
  // Stray bytes read as single replacement characters: never white space, never stripped.
  const std::string odd = "\x80 a \xC3";
  // The last byte is a UTF-8 lead byte with nothing valid after it. The added space must go while
  // that byte stays.
  EXPECT_EQ(rstrip_whitespace(odd + " "), odd);
  // The pieces must carry the original bytes, not the encoding of a replacement character. Both
  // sides pass through repr, so they are compared as rendered text.
  EXPECT_EQ(outcome(str_method(odd, "split", {})), py_repr(list({str("\x80"), str("a"), str("\xC3")})));
}

// Lowercase sigma depends on its place in the word: the last one in "ΣΑΣ" becomes "ς", the first
// "σ". In title, a tab, newline or hyphen does not start a new word, and the first character takes
// its full uppercase, so "ßa" becomes "SSa".
TEST(StrMethods, CaseMapping) {
  run_cases({
      {"Hello, World", "upper", {}, "'HELLO, WORLD'"},
      {"Hello, World", "lower", {}, "'hello, world'"},
      // Full mapping: one character may become several; a final sigma.
      {"straße", "upper", {}, "'STRASSE'"},
      {"ΣΑΣ ΟΔΟΣ", "lower", {}, "'σας οδος'"},
      {"İ", "lower", {}, "'i\u0307'"},
      {"ǆemal", "upper", {}, "'ǄEMAL'"},
      // title cuts at single spaces only.
      {"hello  world", "title", {}, "'Hello  World'"},
      {"hELLO wORLD", "title", {}, "'Hello World'"},
      {"hello-world", "title", {}, "'Hello-world'"},
      {"don't stop", "title", {}, "\"Don't Stop\""},
      {"one\ttwo\nthree", "title", {}, "'One\\ttwo\\nthree'"},
      {"1abc", "title", {}, "'1abc'"},
      {" a ", "title", {}, "' A '"},
      {"", "title", {}, "''"},
      {"ΑΣ ΣΑΣ", "title", {}, "'Ας Σας'"},
      {"ßa", "title", {}, "'SSa'"},
      {"éCOLE", "title", {}, "'École'"},
  });
}

// When the padding of center is odd, the side that gets the extra character depends on the width:
// "a" in 4 has 3 to add and puts 1 left and 2 right, while "ab" in 5 also has 3 but puts 2 left.
// Only the first character of the fill is used, and an empty fill means a space. The fill's type
// is checked even when no padding is needed. zfill puts its zeros after a leading sign, so "-42"
// in 5 becomes "-0042".
TEST(StrMethods, Widening) {
  run_cases({
      {"a", "center", {i(4)}, "' a  '"},
      {"a", "center", {i(5)}, "'  a  '"},
      {"ab", "center", {i(5), str("*")}, "'**ab*'"},
      {"ab", "center", {i(6), str("*")}, "'**ab**'"},
      {"a", "center", {i(4), str("xyz")}, "'xaxx'"},
      {"a", "center", {i(3), str("")}, "' a '"},
      {"é", "center", {i(3), str("üx")}, "'üéü'"},
      {"abc", "center", {i(2)}, "'abc'"},
      {"abc", "center", {i(-5)}, "'abc'"},
      {"a", "center", {make_bool(true)}, "'a'"},
      {"a", "ljust", {i(3), str("-")}, "'a--'"},
      {"a", "rjust", {i(3), str("-")}, "'--a'"},
      {"日本", "rjust", {i(3)}, "' 日本'"},
      {"a", "center", {}, "Type(\"width\")"},
      {"a", "ljust", {f(3.0)}, "Type(\"an integer is required\")"},
      {"a", "rjust", {kHuge}, "Unsupported(\"an integer beyond 64 bits\")"},
      {"a", "center", {i(5), kNone}, "Type(\"a str is required\")"},
      {"abc", "center", {i(1), i(0)}, "Type(\"a str is required\")"},

      {"-42", "zfill", {i(5)}, "'-0042'"},
      {"+7", "zfill", {i(3)}, "'+07'"},
      {"42", "zfill", {i(4)}, "'0042'"},
      {"", "zfill", {i(3)}, "'000'"},
      {"-", "zfill", {i(2)}, "'-0'"},
      {"42", "zfill", {i(1)}, "'42'"},
      {"42", "zfill", {i(-3)}, "'42'"},
      {"42", "zfill", {}, "Type(\"zfill\")"},
      {"42", "zfill", {str("5")}, "Type(\"an integer is required\")"},
      {"42", "zfill", {kHuge}, "Unsupported(\"an integer beyond 64 bits\")"},
  });
}

TEST(StrMethods, Predicates) {
  struct PredicateCase {
    const char* text;
    const char* name;
    bool expected;
  };
  // Of the methods tried on empty text, only isascii holds. isdigit accepts ASCII digits alone, so
  // Arabic-Indic digits fail. isupper and islower need at least one cased character and none of
  // the other case: "ABC 1" passes, "123" does not.
  const PredicateCase cases[] = {
      {"", "isascii", true},    {"", "isdigit", false},  {"", "isalpha", false},
      {"", "isupper", false},   {"", "islower", false},  {"", "isspace", false},
      {"0123", "isdigit", true}, {"١٢", "isdigit", false}, {"1a", "isdigit", false},
      {"abc~", "isascii", true}, {"aé", "isascii", false},
      {"abcé", "isalpha", true}, {"漢字", "isalpha", true}, {"ab1", "isalpha", false},
      {"ABC 1", "isupper", true}, {"ΣΑΣ", "isupper", true}, {"AbC", "isupper", false},
      {"123", "isupper", false},
      {"abc!", "islower", true}, {"ß", "islower", true}, {"abC", "islower", false},
      {"123", "islower", false},
      {" \t\n\u3000\u0085", "isspace", true}, {" a", "isspace", false},
      {"\u200b", "isspace", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(str_method(c.text, c.name, {})), c.expected ? "True" : "False")
        << repr_str(c.text) << "." << c.name << "()";
}

// Names are matched with their case, so "Upper" is unknown, and surplus arguments are ignored
// rather than rejected.
TEST(StrMethods, UnknownNameAndExtraArguments) {
  run_cases({
      {"abc", "startswith", {str("a")}, "Unsupported(\"str.startswith\")"},
      {"abc", "Upper", {}, "Unsupported(\"str.Upper\")"},
      {"abc", "upper", {i(1), i(2)}, "'ABC'"},
      {"a,b", "split", {str(","), i(1), i(2)}, "['a', 'b']"},
  });
}

// ---- golden file

PyValue value_of(const Json& j) {
  // Turns a golden-file value into the Python value it stands for, recursing into arrays, which
  // become lists. Kinds without a case of their own become None.
  switch (j.kind()) {
    case JsonKind::Bool: return make_bool(j.as_bool());
    // The number is dereferenced without a check, so numbers in the golden file must be integers
    // that fit in 64 bits.
    case JsonKind::Number: return make_int(*j.number_as_int64());
    case JsonKind::String: return make_str(j.as_string());
    case JsonKind::Array: {
      std::vector<PyValue> items;
      for (const Json& item : j.items()) items.push_back(value_of(item));
      return make_list(std::move(items));
    }
    default: return make_none();
  }
}

// Produces the same text as outcome, so the two can be compared directly. An object with error
// "Value" and message "substring not found" becomes Value("substring not found"); the message is
// inserted without escaping.
std::string expected_outcome(const Json& result) {
  if (const Json* kind = result.find("error"))
    return kind->as_string() + "(\"" + result.find("message")->as_string() + "\")";
  return py_repr(value_of(result));
}

// One character of the sweep through a predicate, against its flag.
void check_flags(const std::string& text, const std::string& method, const std::string& flags) {
  const std::vector<char32_t> chars = collect_chars(text);
  // The flags hold one mark per code point, not per byte, so index k names the same character in
  // both. A mismatch leaves only this helper; the calling test goes on with its next method.
  ASSERT_EQ(chars.size(), flags.size()) << method;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    // A '?' means that nothing is checked for this character. Of the other marks, '1' expects True
    // and anything else False.
    if (flags[k] == '?') continue;
    const std::string one = chars_to_string(std::span(&chars[k], 1));
    EXPECT_EQ(outcome(str_method(one, method, {})), flags[k] == '1' ? "True" : "False")
        << "U+" << std::hex << static_cast<std::uint32_t>(chars[k]) << " " << method;
  }
}

// Each line of the golden file is a JSON object of one of two shapes: a single method call with
// its result, or a sweep text with its case mappings and a string of flags per predicate.
TEST(StrMethods, AgreeWithCPython) {
  // Binary mode keeps line endings from being translated on any platform, so the parser sees the
  // bytes as stored.
  std::ifstream in(std::string(TEST_DATA_DIR) + "/str_methods/cases.jsonl", std::ios::binary);
  ASSERT_TRUE(in) << "golden file missing";
  std::string line;
  std::size_t lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    auto parsed = parse_json(line);
    ASSERT_TRUE(parsed) << "line " << lines << ": " << parsed.error().message;
    // This reference and text below point into parsed, so they hold only until the end of this
    // iteration.
    const Json& c = *parsed;
    const std::string& text = c.find("text")->as_string();
    if (const Json* method = c.find("method")) {
      std::vector<PyValue> args;
      for (const Json& a : c.find("args")->items()) args.push_back(value_of(a));
      EXPECT_EQ(outcome(str_method(text, method->as_string(), args)),
                expected_outcome(*c.find("result")))
          << "line " << lines << ": " << repr_str(text) << "." << method->as_string();
      continue;
    }
    // The whole sweep text is mapped in one call, so characters that expand and rules that look at
    // neighbours are exercised in context, unlike the flags, which are tested one character at a
    // time.
    for (const char* name : {"upper", "lower", "title"})
      EXPECT_EQ(outcome(str_method(text, name, {})), py_repr(make_str(c.find(name)->as_string())))
          << "line " << lines << ": " << name;
    // Each key under flags is itself the name of the predicate to call, so another predicate in
    // the golden file needs no change here.
    for (const JsonMember& m : c.find("flags")->members())
      check_flags(text, m.key, m.value.as_string());
  }
  // An empty file would skip the loop and pass without comparing anything, so at least one line is
  // required.
  EXPECT_GT(lines, 0u);
}

}  // namespace
}  // namespace nuvo
