#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "heap_budget.h"
#include "json.h"
#include "py/builtins.h"
#include "py/repr.h"
#include "py_test_support.h"
#include "pyre/match.h"
#include "pyre/methods.h"
#include "pyre/pattern.h"
#include "pyre/sub.h"
#include "pyre/translate.h"
#include "text.h"
#include "golden.h"

namespace nuvo {
namespace {

using testing::big;
using testing::i;
using testing::str;
using testing::read_test_data;
using testing::text_lines;

PyValue compiled(std::string_view text, std::int64_t flags = 0) {
  auto pattern = compile_pattern(text, flags);
  if (!pattern) {
    ADD_FAILURE() << "compile " << text << ": " << pattern.error().debug_text();
    return make_none();
  }
  return *pattern;
}

// The repr of a result, or the debug text of its error.
std::string shown(const PyResult& result) {
  return result ? py_repr(*result) : result.error().debug_text();
}

PyResult call(std::string_view pattern, std::string_view method, std::vector<PyValue> args,
              std::int64_t flags = 0) {
  return pattern_method(compiled(pattern, flags), method, args);
}

PyResult match_mode(std::string_view pattern, MatchMode mode, std::string_view subject, std::int64_t pos,
                    std::int64_t flags = 0) {
  return re_match(pattern_of(compiled(pattern, flags)), mode, make_str(std::string(subject)), pos);
}

// ------------------------------------------------------------ compiling

TEST(PyrePattern, TranslatesPythonSyntax) {
  struct Case {
    const char* pattern;
    std::int64_t flags;
    const char* translated;
  };
  const Case cases[] = {
      {"a{,3}", 0, "a{0,3}"},
      {"a{2,}", 0, "a{2,}"},
      {"a{2}", 0, "a{2}"},
      {"a{3,2}", 0, "a{3,2}"},
      {"a{}", 0, R"(a\{\})"},
      {"a{x}", 0, R"(a\{x\})"},
      {"a{1, 2}", 0, R"(a\{1, 2\})"},
      {"a{,}", 0, R"(a\{,\})"},
      {"a{3", 0, R"(a\{3)"},
      {"{{2}", 0, R"(\{{2})"},
      {"[]a]", 0, R"([\]a])"},
      {"[^]]", 0, R"([^\]])"},
      {"[[]", 0, R"([\[])"},
      {"[$]", 0, "[$]"},
      {"[{]}", 0, R"([{]\})"},
      {"ab$", 0, R"(ab(?:\z|(?=\n\z)))"},
      {"ab$", 8, "ab$"},
      {"(?m)ab$", 0, "(?m)ab$"},
      {R"(a\Z)", 0, R"(a\z)"},
      {R"([\Z])", 0, R"([\Z])"},
      {R"(\d\.\\)", 0, R"(\d\.\\)"},
      {R"(\v)", 0, R"(\x{0b})"},
      {R"(\u00e9[\u0391-\u03A9]\U0001F600)", 0, R"(\x{00e9}[\x{0391}-\x{03A9}]\x{0001F600})"},
      {R"(\u00e)", 0, R"(\u00e)"},
      {"a #x", 64, "a #x\n"},
      {"(?x)a #x", 0, "(?x)a #x\n"},
  };
  for (const Case& c : cases) {
    const auto t = translate_pattern(c.pattern, c.flags);
    ASSERT_TRUE(t) << c.pattern;
    EXPECT_EQ(*t, c.translated) << c.pattern;
  }
}

TEST(PyrePattern, CacheSharesOnePatternPerKey) {
  const PyValue first = compiled("(?P<a>x)(y)(?P<b>z)");
  const PyValue again = compiled("(?P<a>x)(y)(?P<b>z)");
  const PyValue other_flags = compiled("(?P<a>x)(y)(?P<b>z)", 2);
  EXPECT_EQ(first.box(), again.box());
  EXPECT_NE(first.box(), other_flags.box());
  const CompiledPattern& p = pattern_of(first);
  EXPECT_EQ(p.group_count, 3u);
  EXPECT_EQ(p.group_names, (std::vector<GroupName>{{"a", 1}, {"b", 3}}));
  EXPECT_EQ(p.text, "(?P<a>x)(y)(?P<b>z)");
  EXPECT_EQ(pattern_of(other_flags).flags, 2);

  // Each thread keeps its own cache.
  const Box* here = first.box();
  const Box* there = nullptr;
  std::thread([&] { there = compiled("(?P<a>x)(y)(?P<b>z)").box(); }).join();
  EXPECT_NE(here, there);
}

// Many distinct patterns overflow the cache; a pattern handed out before
// stays usable and compiling its text again matches the same way.
TEST(PyrePattern, PatternsOutliveTheCache) {
  const PyValue held = compiled("(b+)c");
  for (int n = 0; n < 2000; ++n) compiled("x{" + std::to_string(n) + "}");
  const std::string expected = "<re.Match object; span=(1, 4), match='bbc'>";
  EXPECT_EQ(shown(re_match(pattern_of(held), MatchMode::Search, str("abbc"), 0)), expected);
  EXPECT_EQ(shown(re_match(pattern_of(compiled("(b+)c")), MatchMode::Search, str("abbc"), 0)), expected);
}

// A compile refused by the heap budget at any of its allocations leaves
// nothing behind: each budget below what it takes is tried in turn.
TEST(PyrePattern, ACompileRefusedPartWayLeavesNothingHeld) {
  const std::string text = "(?P<word>[^\\W\\d_]+)(?P<refused_part_way>\\d*)";
  for (std::uint64_t budget = 0; budget < std::uint64_t{1} << 20; budget += 16) {
    std::int64_t held_after_refusal = 0;
    {
      const HeapBudgetScope scope(budget);
      try {
        static_cast<void>(compile_pattern(text, kFlagIgnoreCase));
        return;
      } catch (const HeapBudgetExceeded&) {
        held_after_refusal = scope.held_bytes();
      }
    }
    ASSERT_EQ(held_after_refusal, 0) << "refused within " << budget << " bytes";
  }
  FAIL() << "never compiled";
}

TEST(PyrePattern, RefusedPatternsAndFlags) {
  struct Case {
    const char* pattern;
    std::int64_t flags;
    const char* error;
  };
  const Case cases[] = {
      {"a", 1, R"(Unsupported("re flags 1"))"},
      {"a", 4, R"(Unsupported("re flags 4"))"},
      {"a", 32, R"(Unsupported("re flags 32"))"},
      {"a", 128, R"(Unsupported("re flags 128"))"},
      {"a", 256, R"(Unsupported("re flags 256"))"},
      {"a", 6, R"(Unsupported("re flags 6"))"},
      {"a", 34, R"(Unsupported("re flags 34"))"},
      {"a", -1, R"(Unsupported("re flags -1"))"},
      {"a\\", 0, R"~(Other("re.error: bad escape (end of pattern)"))~"},
  };
  for (const Case& c : cases) {
    // Errors are not cached: a second call fails the same way.
    for (int round = 0; round < 2; ++round)
      EXPECT_EQ(shown(compile_pattern(c.pattern, c.flags)), c.error) << c.pattern << " " << c.flags;
  }
  for (const char* bad : {"(a", "a)", "[a", "*a", R"(a\C)", "a{3,2}", R"(\u00e)", R"(\U0001F60)"}) {
    const auto r = compile_pattern(bad, 0);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind, ErrorKind::Other) << bad;
    EXPECT_TRUE(r.error().message.starts_with("re.error: ")) << r.error().message;
  }
  const auto all_flags = compile_pattern("a.b$", 2 + 8 + 16 + 64);
  ASSERT_TRUE(all_flags);
  EXPECT_EQ(shown(re_match(pattern_of(*all_flags), MatchMode::Search, str("A\nB\nc"), 0)),
            R"(<re.Match object; span=(0, 3), match='A\nB'>)");
}

// Search results under Python's rules for anchors, braces, classes, white
// space and inline flags; "None" for no match.
TEST(PyrePattern, PythonMeaningOfTranslatedForms) {
  struct Case {
    const char* pattern;
    std::int64_t flags;
    const char* subject;
    const char* found;
  };
  const Case cases[] = {
      {"a$", 0, "a\n", "<re.Match object; span=(0, 1), match='a'>"},
      {"a$", 0, "a\nb", "None"},
      {"a$", 8, "a\nb", "<re.Match object; span=(0, 1), match='a'>"},
      {"(?m)a$", 0, "a\nb", "<re.Match object; span=(0, 1), match='a'>"},
      {R"(a\Z)", 0, "a\n", "None"},
      {R"(a\Z)", 0, "a", "<re.Match object; span=(0, 1), match='a'>"},
      {"x{,2}", 0, "xxx", "<re.Match object; span=(0, 2), match='xx'>"},
      {"x{}", 0, "ax{}", "<re.Match object; span=(1, 4), match='x{}'>"},
      {"x{1,2", 0, "x{1,2", "<re.Match object; span=(0, 5), match='x{1,2'>"},
      {"[]]", 0, "a]", "<re.Match object; span=(1, 2), match=']'>"},
      {"[^]]", 0, "]b", "<re.Match object; span=(1, 2), match='b'>"},
      {"[[]", 0, "a[", "<re.Match object; span=(1, 2), match='['>"},
      {"[[:alpha:]]", 0, "b:]", "<re.Match object; span=(1, 3), match=':]'>"},
      {R"(a\\)", 0, R"(xa\)", R"(<re.Match object; span=(1, 3), match='a\\'>)"},
      // Python's white space: U+001C..U+001F are in it, U+180E is not.
      {R"(\s)", 0, "a\x1c", R"(<re.Match object; span=(1, 2), match='\x1c'>)"},
      {R"(\s)", 0, "a\u180e", "None"},
      {R"([\s,])", 0, "a\x1f", R"(<re.Match object; span=(1, 2), match='\x1f'>)"},
      {R"(\S)", 0, "\x1d\u180e", "<re.Match object; span=(1, 2), match='\u180e'>"},
      {R"([^\s]+)", 0, "\x1e" "a\u180e", "<re.Match object; span=(1, 3), match='a\u180e'>"},
      {R"([a\S])", 0, "\x1c\u3000b", "<re.Match object; span=(2, 3), match='b'>"},
      {R"([\S^]+)", 0, " ^x", "<re.Match object; span=(1, 3), match='^x'>"},
      {R"([^\S]+)", 0, "ab \x1c\u2028c", R"(<re.Match object; span=(2, 5), match=' \x1c '>)"},
      {R"([^a\S]+)", 0, "xa \x1c" "a", R"(<re.Match object; span=(2, 4), match=' \x1c'>)"},
      {R"([\s\S]+)", 0, "a\n\x1c", R"(<re.Match object; span=(0, 3), match='a\n\x1c'>)"},
      // "\v" is the vertical tab, not any line break.
      {R"(\v)", 0, "\n\x0b", R"(<re.Match object; span=(1, 2), match='\x0b'>)"},
      {R"([\v])", 0, "\r\x0b", R"(<re.Match object; span=(1, 2), match='\x0b'>)"},
      // A comment that ends a verbose pattern ends at the end of the pattern.
      {R"(\d+ # digits)", 64, "ab12", "<re.Match object; span=(2, 4), match='12'>"},
      {R"((?x)\d+ # digits)", 0, "ab12", "<re.Match object; span=(2, 4), match='12'>"},
      // Nothing in a verbose comment opens a class or a count.
      {"(?x)a # [\n b [c]", 0, "xabc", "<re.Match object; span=(1, 4), match='abc'>"},
      {"a # ]{\n b{2} # $\n", 64, "abb", "<re.Match object; span=(0, 3), match='abb'>"},
      {".", 0, "\nx", "<re.Match object; span=(1, 2), match='x'>"},
      {".", 16, "\nx", R"(<re.Match object; span=(0, 1), match='\n'>)"},
      {"K", 2, "\u212a", "<re.Match object; span=(0, 1), match='\u212a'>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(match_mode(c.pattern, MatchMode::Search, c.subject, 0, c.flags)), c.found)
        << c.pattern << " on " << repr_str(c.subject);
  // The anchored forms see the whole verbose pattern too.
  EXPECT_EQ(shown(match_mode(R"(\d+ # digits)", MatchMode::Fullmatch, "12", 0, 64)),
            "<re.Match object; span=(0, 2), match='12'>");
}

// ------------------------------------------------------------ matching

TEST(PyreMatch, ModesAndStartPositions) {
  struct Case {
    const char* pattern;
    MatchMode mode;
    const char* subject;
    std::int64_t pos;
    const char* found;
  };
  const Case cases[] = {
      {"b", MatchMode::Search, "abc", 0, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", MatchMode::Match, "abc", 0, "None"},
      {"b", MatchMode::Match, "abc", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"bc", MatchMode::Fullmatch, "abc", 1, "<re.Match object; span=(1, 3), match='bc'>"},
      {"b", MatchMode::Fullmatch, "abc", 1, "None"},
      {"abc|ab", MatchMode::Fullmatch, "ab", 0, "<re.Match object; span=(0, 2), match='ab'>"},
      {"^b", MatchMode::Search, "ab", 1, "None"},
      {R"(\Ab)", MatchMode::Match, "ab", 1, "None"},
      {"(?<=a)b", MatchMode::Search, "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"(?<=a)b", MatchMode::Match, "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"a", MatchMode::Search, "ab", -5, "<re.Match object; span=(0, 1), match='a'>"},
      {"a", MatchMode::Match, "ab", -1, "<re.Match object; span=(0, 1), match='a'>"},
      {"x*", MatchMode::Search, "ab", 10, "<re.Match object; span=(2, 2), match=''>"},
      {R"(\d)", MatchMode::Search, "é1", 0, "<re.Match object; span=(1, 2), match='1'>"},
      {R"(\d+)", MatchMode::Match, "日本12", 2, "<re.Match object; span=(2, 4), match='12'>"},
      {"é.", MatchMode::Search, "aéé😀", 2, "<re.Match object; span=(2, 4), match='é😀'>"},
      // A match from pos must begin at pos even when the pattern resets its start.
      {R"(a\Kb)", MatchMode::Match, "xab", 1, "None"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(match_mode(c.pattern, c.mode, c.subject, c.pos)), c.found)
        << c.pattern << " on " << c.subject << " from " << c.pos;
  EXPECT_EQ(char_range_to_bytes("aé😀b", 3), 7u);
  EXPECT_EQ(char_range_to_bytes("aé😀b", 99), 8u);
  EXPECT_EQ(char_range_to_bytes("aé😀b", -2), 0u);
}

TEST(PyreMatch, MatchMethods) {
  const PyValue m = *match_mode("(a)(b)?", MatchMode::Match, "a", 0);
  const MatchResult& r = match_of(m);
  struct Case {
    const char* method;
    std::vector<PyValue> args;
    const char* result;
  };
  const Case cases[] = {
      {"group", {}, "'a'"},
      {"group", {i(1)}, "'a'"},
      {"group", {i(2)}, "None"},
      {"group", {i(1), i(2)}, "('a', None)"},
      {"group", {i(1), i(3)}, "Index"},
      {"group", {i(3)}, "Index"},
      {"group", {i(-1)}, "Index"},
      {"group", {make_bool(true)}, "Index"},
      {"group", {big("100000000000000000000")}, "Index"},
      {"group", {str("x")}, "Index"},
      {"groups", {}, "('a', None)"},
      {"groups", {str("-")}, "('a', '-')"},
      {"start", {}, "0"},
      {"start", {i(2)}, "-1"},
      {"end", {i(2)}, "-1"},
      {"end", {}, "1"},
      {"span", {i(1)}, "(0, 1)"},
      {"span", {i(2)}, "(-1, -1)"},
      {"span", {i(5)}, "Index"},
      {"lastindex", {}, R"(Unsupported("Match.lastindex"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(match_method(r, c.method, c.args)), c.result) << c.method;
  EXPECT_EQ(shown(match_group(r, i(1))), "'a'");
  EXPECT_EQ(shown(py_getitem(m, i(1))), "'a'");  // m[1]
  EXPECT_EQ(shown(py_getitem(m, i(2))), "None");

  const PyValue named = *match_mode(R"((?P<y>\d+))", MatchMode::Search, "äb12", 0);
  const std::vector<PyValue> y{str("y")};
  EXPECT_EQ(shown(match_method(match_of(named), "group", y)), "'12'");
  EXPECT_EQ(shown(match_method(match_of(named), "start", y)), "2");
  EXPECT_EQ(shown(match_method(match_of(named), "span", y)), "(2, 4)");
  EXPECT_EQ(py_repr(named), "<re.Match object; span=(2, 4), match='12'>");
  EXPECT_EQ(py_repr(compiled(R"(\d+'x)")), R"(re.compile("\\d+'x"))");
}

TEST(PyreMatch, FindallAndSplit) {
  struct Case {
    const char* pattern;
    const char* method;
    const char* subject;
    std::vector<PyValue> extra;
    const char* result;
  };
  const Case cases[] = {
      {R"(\d)", "findall", "a1b22", {}, "['1', '2', '2']"},
      {R"((\d)(x)?)", "findall", "1x2", {}, "[('1', 'x'), ('2', '')]"},
      {R"((\d))", "findall", "1x2", {}, "['1', '2']"},
      {"a*", "findall", "baa", {}, "['', 'aa']"},
      {"a*", "findall", "baa", {i(1)}, "['aa', '']"},
      {"x*", "findall", "axbc", {}, "['', 'x', '', '']"},
      {"(?m)^", "findall", "a\n", {}, "['', '']"},
      {R"(\w+)", "findall", "Grüße, 世界!", {}, "['Grüße', '世界']"},
      {R"(\w+)", "findall", "Grüße, 世界!", {i(3)}, "['ße', '世界']"},
      {",", "split", "a,b,,c", {}, "['a', 'b', '', 'c']"},
      {",", "split", "a,b,,c", {i(1)}, "['a', 'b,,c']"},
      {",", "split", "a,b,,c", {i(-1)}, "['a', 'b', '', 'c']"},
      {R"((-)|(\+))", "split", "a-b+c", {}, "['a', '-', None, 'b', None, '+', 'c']"},
      {"", "split", "ab", {}, "['', 'a', 'b', '']"},
      {"–", "split", "A–B–C", {make_bool(true)}, "['A', 'B–C']"},
      {"x", "split", "", {}, "['']"},
  };
  for (const Case& c : cases) {
    std::vector<PyValue> args{str(c.subject)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(shown(call(c.pattern, c.method, args)), c.result) << c.pattern << " " << c.method;
  }
}

TEST(PyreMatch, SubTemplatesAndFunctions) {
  struct Case {
    const char* pattern;
    const char* templ;
    const char* subject;
    const char* result;
  };
  const Case cases[] = {
      {R"((\d)\s*([A-Za-z(]))", R"(\1*\2)", "2 x", "'2*x'"},
      {R"((\))\s*(\w))", R"()*\2)", ")y", "')*y'"},
      {"(a)|(b)", R"([\2])", "ab", "'[][b]'"},
      {"x*", "-", "abc", "'-a-b-c-'"},
      {"(b)", R"(<\g<1>>)", "abc", "'a<b>c'"},
      {"(b)", R"(<\g<+1>>)", "abc", "'a<b>c'"},
      {"(b)", R"(<\g<0>>)", "abc", "'a<b>c'"},
      {"(?P<n>b)", R"(<\g<n>>)", "abc", "'a<b>c'"},
      {"(b)", R"(\0\1)", "abc", "'abbc'"},
      {"b", R"(\)", "abc", R"('a\\c')"},
      {"b", R"(\.)", "abc", R"('a\\.c')"},
      {"b", R"(\\)", "abc", R"('a\\c')"},
      {"b", R"(\n\t\a\f\r\v)", "abc", R"('a\n\t\x07\x0c\r\x0bc')"},
      {"b", R"(\é)", "abc", R"('a\\éc')"},
      {"é", "e", "éaé", "'eae'"},
      {"q", R"(\q)", "abc", "'abc'"},
      {"b", R"(\q)", "abc", R"(Other("re.error: bad escape \\q"))"},
      {"b", R"(\g<name)", "abc", R"(Other("re.error: missing >"))"},
      {"b", R"(\g>)", "abc", R"(Other("re.error: missing <"))"},
      {"b", R"(\9)", "abc", R"(Other("re.error: invalid group reference 9"))"},
      {"(b)", R"(\12)", "abc", R"(Other("re.error: invalid group reference 12"))"},
      {"b", R"(\g<-1>)", "abc", R"(Other("re.error: unknown group name '-1'"))"},
      {"b", R"(\g<>)", "abc", R"(Other("re.error: unknown group name ''"))"},
      {"b", R"(\g<99999999999999999999>)", "abc",
       R"(Other("re.error: unknown group name '99999999999999999999'"))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(call(c.pattern, "sub", {str(c.templ), str(c.subject)})), c.result)
        << c.pattern << " " << c.templ;

  const PyValue none_result = make_function([](std::span<const PyValue>) -> PyResult { return make_none(); });
  EXPECT_EQ(shown(call("b", "sub", {none_result, str("abc")})), "'aNonec'");
  const PyValue upper = make_function([](std::span<const PyValue> args) -> PyResult {
    const MatchResult& m = match_of(args[0]);
    return make_str("<" + std::to_string(m.spans[0]->start) + ">");
  });
  EXPECT_EQ(shown(call(R"(\d)", "sub", {upper, str("a1b2")})), "'a<1>b<3>'");
  const PyValue failing =
      make_function([](std::span<const PyValue>) -> PyResult { return std::unexpected(value_error("no")); });
  EXPECT_EQ(shown(call("b", "sub", {failing, str("abc")})), R"(Value("no"))");
  EXPECT_EQ(shown(call("b", "sub", {i(1), str("abc")})), R"(Type("repl must be a str or a function"))");
  EXPECT_EQ(shown(call("z", "sub", {i(1), str("abc")})), "'abc'");
}

TEST(PyreMatch, PatternMethodArguments) {
  struct Case {
    const char* method;
    std::vector<PyValue> args;
    const char* result;
  };
  const Case cases[] = {
      {"search", {}, R"~(Type("search()"))~"},
      {"findall", {}, R"~(Type("findall()"))~"},
      {"sub", {str("x")}, R"~(Type("sub()"))~"},
      {"fullmatch", {str("b")}, R"(Unsupported("re.fullmatch"))"},
      {"finditer", {str("b")}, R"(Unsupported("re.finditer"))"},
      {"search", {i(5)}, R"(Type("a str is required"))"},
      {"sub", {str("x"), i(5)}, R"(Type("a str is required"))"},
      {"search", {str("abab"), make_float(1.0)}, R"(Type("an integer is required"))"},
      {"split", {str("abab"), big("100000000000000000000")}, R"(Unsupported("an integer beyond 64 bits"))"},
      {"search", {str("bab"), make_bool(true)}, "<re.Match object; span=(2, 3), match='b'>"},
      {"match", {str("ab"), i(1), i(99)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"sub", {str("x"), str("abc"), i(99)}, "'axc'"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(call("b", c.method, c.args)), c.result) << c.method;
}

TEST(PyreMatch, BacktrackingLimitEndsWithAnError) {
  const std::string subject = std::string(30, 'a') + "b";
  const PyValue s = make_str(subject);
  const CompiledPattern& p = pattern_of(compiled("(a+)+$"));
  for (const PyResult& r : {re_match(p, MatchMode::Search, s, 0), re_match(p, MatchMode::Fullmatch, s, 0),
                            re_findall(p, subject, 0), re_split(p, subject, 0), re_sub(p, str("x"), s)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Other);
    EXPECT_TRUE(r.error().message.starts_with("re.error: ")) << r.error().message;
  }
}

// The three patterns with which edge lists are read: pieces are cut at ";"
// or ",", and each piece is one edge in the dash form or else the space form.
TEST(PyreMatch, EdgeListPatterns) {
  const PyValue separator = compiled(R"([;,]\s*)");
  const PyValue dash = compiled(R"(\s*([^\s\-–]+)\s*[-–]\s*([^\s\-–]+)(?:\s+([-+−]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)");
  const PyValue space = compiled(R"(\s*(\S+)\s+(\S+)(?:\s+([-+−]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)");
  // The edge row of one piece, or "unreadable".
  const auto edge = [&](const std::string& piece) -> std::string {
    const PyValue text = make_str(piece);
    for (const PyValue* form : {&dash, &space}) {
      const PyResult m = re_match(pattern_of(*form), MatchMode::Fullmatch, text, 0);
      EXPECT_TRUE(m) << piece;
      if (m && !m->is(Kind::None)) return shown(match_method(match_of(*m), "groups", {}));
    }
    return "unreadable";
  };
  struct Case {
    const char* piece;
    const char* row;
  };
  const Case cases[] = {
      {"A-B", "('A', 'B', None)"},
      {"A - B", "('A', 'B', None)"},
      {"A–B 2", "('A', 'B', '2')"},
      {" B – C\t2.5e-3 ", "('B', 'C', '2.5e-3')"},
      {"node1 node2 -0.5", "('node1', 'node2', '-0.5')"},
      {"x y −7", "('x', 'y', '−7')"},
      {"A\u00a0B", "('A', 'B', None)"},
      {"A - B 1.2.3", "('A', 'B', '1.2.3')"},
      {"A-B-C", "unreadable"},
      {"5", "unreadable"},
      {"A B C", "unreadable"},
  };
  for (const Case& c : cases) EXPECT_EQ(edge(c.piece), c.row) << c.piece;

  EXPECT_EQ(shown(re_split(pattern_of(separator), "A-B 4, B–C 2.5; C D 1", 0)),
            "['A-B 4', 'B–C 2.5', 'C D 1']");
  EXPECT_EQ(shown(re_split(pattern_of(separator), "A-B; ; B-C", 0)), "['A-B', '', 'B-C']");
  EXPECT_EQ(shown(re_split(pattern_of(separator), "A-B 1,5", 0)), "['A-B 1', '5']");
  EXPECT_EQ(shown(re_split(pattern_of(separator), "", 0)), "['']");
}

// ------------------------------------------------------------ CPython cases

Json json_of(const PyValue& v) {
  switch (v.kind()) {
    case Kind::None: return Json::null();
    case Kind::Int: return Json::integer(v.as_int());
    case Kind::Str: return Json::string(str_text(v));
    case Kind::List:
    case Kind::Tuple: {
      JsonArray items;
      for (const PyValue& item : seq_items(v)) items.push_back(json_of(item));
      return Json::array(std::move(items));
    }
    case Kind::Match: {
      const MatchResult& m = match_of(v);
      Json spans = Json::array();
      for (std::size_t g = 0; g < m.spans.size(); ++g) {
        const PyValue span = *match_method(m, "span", std::vector<PyValue>{make_int(static_cast<std::int64_t>(g))});
        spans.push_back(m.spans[g] ? json_of(span) : Json::null());
      }
      Json named = Json::object();
      for (const GroupName& group : m.group_names) named.add(group.name, json_of(*match_group(m, str(group.name.c_str()))));
      Json out = Json::object();
      out.add("spans", std::move(spans));
      out.add("groups", json_of(*match_method(m, "groups", {})));
      out.add("named", std::move(named));
      return out;
    }
    default: return Json::string("<unexpected " + std::string(type_name(v.kind())) + ">");
  }
}

std::string json_text_of(const Json& j) {
  std::string out;
  write_json(out, j);
  return out;
}

TEST(PyreGolden, AgreesWithCPython) {
  const std::string data = read_test_data("pyre/cases.jsonl");
  ASSERT_FALSE(data.empty());
  int failures = 0;
  const auto check = [&](const Json& got, const Json& want, const std::string& what) {
    if (got == want) return;
    if (++failures <= 30)
      ADD_FAILURE() << what << "\n  got  " << json_text_of(got) << "\n  want " << json_text_of(want);
  };
  for (const std::string_view line : text_lines(data)) {
    const auto parsed = parse_json(line);
    ASSERT_TRUE(parsed) << line;
    const Json& c = *parsed;
    const std::string pattern_text = c.find("p")->as_string();
    const std::int64_t flags = *c.find("f")->number_as_int64();
    const PyResult pattern = compile_pattern(pattern_text, flags);
    if (c.find("error")) {
      if (pattern) ADD_FAILURE() << "CPython refuses " << pattern_text << ", the runtime compiles it";
      continue;
    }
    ASSERT_TRUE(pattern) << pattern_text << ": " << pattern.error().debug_text();
    const CompiledPattern& p = pattern_of(*pattern);
    const PyValue subject = make_str(c.find("s")->as_string());
    const std::string where = "pattern " + pattern_text + " flags " + std::to_string(flags) + " subject " +
                              repr_str(str_text(subject));
    const auto result = [&](const PyResult& r) { return r ? json_of(*r) : Json::string(r.error().debug_text()); };
    for (const Json& row : c.find("m")->items()) {
      const std::int64_t pos = *row.item(0)->number_as_int64();
      const MatchMode modes[] = {MatchMode::Search, MatchMode::Match, MatchMode::Fullmatch};
      for (std::size_t k = 0; k < 3; ++k)
        check(result(re_match(p, modes[k], subject, pos)), *row.item(k + 1),
              where + " mode " + std::to_string(k) + " pos " + std::to_string(pos));
    }
    if (const Json* findall = c.find("findall"))
      for (const Json& row : findall->items()) {
        const std::int64_t pos = *row.item(0)->number_as_int64();
        check(result(re_findall(p, str_text(subject), pos)), *row.item(1), where + " findall " + std::to_string(pos));
      }
    if (const Json* split = c.find("split"))
      for (const Json& row : split->items()) {
        const std::int64_t maxsplit = *row.item(0)->number_as_int64();
        check(result(re_split(p, str_text(subject), maxsplit)), *row.item(1),
              where + " split " + std::to_string(maxsplit));
      }
    if (const Json* sub = c.find("sub"))
      for (const Json& row : sub->items())
        check(result(re_sub(p, make_str(row.item(0)->as_string()), subject)), *row.item(1),
              where + " sub " + row.item(0)->as_string());
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace nuvo
