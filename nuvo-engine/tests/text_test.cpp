// UTF-8 helpers: code points, White_Space, trimming, repr of a str and joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "text.h"

namespace {

using nuvo::chars_to_string;
using nuvo::collect_chars;
using nuvo::is_white_space;
using nuvo::repr_str;
using nuvo::trim_white_space;

TEST(CollectChars, DecodesCodePoints) {
  EXPECT_TRUE(collect_chars("").empty());
  EXPECT_EQ(collect_chars("abc"), (std::vector<char32_t>{U'a', U'b', U'c'}));
  // 1, 2, 3 and 4 bytes: A, e acute, euro sign, G clef.
  const std::string mixed = "A\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";
  // The expected values match the byte lengths: 0x41 takes one byte, 0xE9 two, 0x20AC three and
  // 0x1D11E four. The next check encodes them again and must get the same bytes back.
  EXPECT_EQ(collect_chars(mixed), (std::vector<char32_t>{0x41, 0xE9, 0x20AC, 0x1D11E}));
  EXPECT_EQ(chars_to_string(collect_chars(mixed)), mixed);
  EXPECT_EQ(nuvo::count_chars(mixed), 4u);
  // The explicit length 3 keeps the embedded NUL; built from the bare literal, the string would
  // end after "a".
  EXPECT_EQ(collect_chars(std::string("a\0b", 3)), (std::vector<char32_t>{U'a', 0, U'b'}));
}

TEST(CollectChars, InvalidBytesGiveReplacement) {
  // The literal is split because a hex escape takes as many hex digits as follow, and "a" is one.
  EXPECT_EQ(collect_chars("\xff" "a"), (std::vector<char32_t>{0xFFFD, U'a'}));
  // A euro sign cut off after two bytes gives one replacement per byte, not one for the whole
  // broken sequence.
  EXPECT_EQ(collect_chars("\xe2\x82"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));
  EXPECT_EQ(collect_chars("\xc0\xaf"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));  // overlong
  // These three bytes would decode to the surrogate 0xD800, which UTF-8 forbids, so each byte is
  // replaced.
  EXPECT_EQ(collect_chars("\xed\xa0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(CharsToString, EncodesAndReplaces) {
  EXPECT_EQ(chars_to_string(std::vector<char32_t>{}), "");
  EXPECT_EQ(chars_to_string(std::u32string(U"x\u00e9\u20ac\U0001F600")),
            "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  // A surrogate and a value just above 0x10FFFF both encode as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(chars_to_string(std::vector<char32_t>{0xD800, 0x110000}),
            "\xef\xbf\xbd\xef\xbf\xbd");
  // Values on both sides of each change in length: 0x7F is the last with one byte, 0x7FF with two
  // and 0xFFFF with three.
  EXPECT_EQ(chars_to_string(std::vector<char32_t>{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}),
            "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
}

TEST(WhiteSpace, ExactlyTheUnicodeSet) {
  const std::vector<char32_t> set = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                                     0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                     0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
                                     0x205F, 0x3000};
  int count = 0;
  for (char32_t c = 0; c < 0x11000; ++c) {
    if (is_white_space(c)) {
      ++count;
      EXPECT_NE(std::find(set.begin(), set.end(), c), set.end()) << static_cast<unsigned>(c);
    }
  }
  // Each accepted character was found in the set, so an equal count of 25 also proves that none is
  // missing from the scanned range.
  EXPECT_EQ(count, static_cast<int>(set.size()));
  for (char32_t c : {0x1Cu, 0x1Fu, 0x180Eu, 0x200Bu, 0xFEFFu, 0x3001u}) EXPECT_FALSE(is_white_space(c));
}

TEST(TrimWhiteSpace, BothEnds) {
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space(" \t\n "), "");
  EXPECT_EQ(trim_white_space("  a b  "), "a b");
  EXPECT_EQ(trim_white_space("\xc2\xa0x\xe3\x80\x80"), "x");
  // Two three-byte spaces lead, and a two-byte and a three-byte one trail, so trimming must step
  // over whole characters. The space between x and y stays.
  EXPECT_EQ(trim_white_space("\xe2\x80\xa8\xe2\x80\x8a" "x y\xc2\x85\xe1\x9a\x80"), "x y");
  EXPECT_EQ(trim_white_space("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // U+200B is not white space
  EXPECT_EQ(trim_white_space("x\xc3\xa9"), "x\xc3\xa9");
  EXPECT_EQ(trim_white_space("\xc2\xa0\xc2\xa0"), "");
  // 0x1C is not in the white space set above, so it survives trimming.
  EXPECT_EQ(trim_white_space("\x1c" "a"), "\x1c" "a");
  // One end already bare, the other not: both ends are still looked at.
  EXPECT_EQ(trim_white_space("1.5"), "1.5");
  EXPECT_EQ(trim_white_space("a \t"), "a");
  EXPECT_EQ(trim_white_space("\na"), "a");
  EXPECT_EQ(trim_white_space("a\xe3\x80\x80"), "a");
  EXPECT_EQ(trim_white_space("\xc2\x85" "a b"), "a b");
}

TEST(ReprStr, PartExamples) {
  // Double quotes are used when the text holds a single quote and no double quote. With both, as
  // in the next check, single quotes stay outside and the inner one is escaped.
  EXPECT_EQ(repr_str("it's"), "\"it's\"");
  EXPECT_EQ(repr_str("it's \"x\""), "'it\\'s \"x\"'");
  EXPECT_EQ(repr_str(std::string("\t\x07")), "'\\t\\x07'");
}

TEST(ReprStr, Escapes) {
  EXPECT_EQ(repr_str(""), "''");
  EXPECT_EQ(repr_str("abc"), "'abc'");
  EXPECT_EQ(repr_str("say \"hi\""), "'say \"hi\"'");
  EXPECT_EQ(repr_str("a\nb\rc\\d"), "'a\\nb\\rc\\\\d'");
  // Control characters without a short escape, and 0x7F, become \x with two lowercase hex digits.
  // The length 4 keeps the leading NUL.
  EXPECT_EQ(repr_str(std::string("\0\x1b\x7f\x1f", 4)), "'\\x00\\x1b\\x7f\\x1f'");
  // Characters beyond ASCII pass through unescaped, even the control character U+0085.
  EXPECT_EQ(repr_str("caf\xc3\xa9 \xe2\x82\xac \xc2\x85"), "'caf\xc3\xa9 \xe2\x82\xac \xc2\x85'");
  EXPECT_EQ(repr_str("'"), "\"'\"");
  EXPECT_EQ(repr_str("\""), "'\"'");
}

TEST(JoinTexts, SeparatorBetweenNeighboursOnly) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"a"}, "a"},
      {{"a", "b", "c"}, "a, b, c"},
      {{"", "b"}, ", b"},  // an empty part keeps its place
      {{"a", "", "c"}, "a, , c"},
  };
  for (const auto& [parts, joined] : cases) EXPECT_EQ(nuvo::join_texts(parts, ", "), joined) << joined;
}

}  // namespace
