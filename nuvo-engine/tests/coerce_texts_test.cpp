/*
 * Checks the readers that turn loosely typed text into integers, lists, matrix rows and graph
 * edges. Lists are read in two ways: split_list_text returns all pieces at once, while
 * ListTextItems keeps its place in the text, so read_plain_numbers takes the leading plain numbers
 * and next hands over the piece where it stopped. Edge reading gives either rows or an error
 * carrying the first bad piece.
 */
#include "engine/coerce_texts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "num/float_text.h"

namespace nuvo {
namespace {

using Pieces = std::vector<std::string>;

// One sign may stand before the first digit, and commas or underscores may stand between digits,
// even in runs such as "-1__,0". Blanks are accepted around the number but not inside it.
TEST(LooksLikeInteger, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"1,000", true},    {"\u22125", true}, {"+7", true},     {"1_0", true},
      {" 42\t", true},    {"1,5", true},     {"0", true},      {"-1__,0", true},
      {"", false},        {"-", false},      {",5", false},    {"5.", false},
      {"1e3", false},     {"0x1", false},    {"--5", false},   {"+\u22125", false},
      {"_1", false},      {"1 000", false},  {"\u0663", false},  // an Arabic-Indic digit
      {"\u2212", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(looks_like_integer(text), expected) << text;
}

// Here a comma separates, so "1,5" would give two pieces although looks_like_integer takes it as
// one number. Brackets go only as a pair: "[1" keeps its own.
TEST(SplitListText, Table) {
  const std::pair<const char*, std::vector<std::string_view>> cases[] = {
      {"[1, 2; 3]", {"1", "2", "3"}},
      {"1 2 3", {"1", "2", "3"}},
      {"1,,2", {"1", "2"}},
      {"", {}},
      {"[]", {}},
      {"  [ ]  ", {}},
      {"[1]", {"1"}},
      {"[1", {"[1"}},
      {"1]", {"1]"}},
      {"[[1, 2]]", {"[1", "2]"}},  // only one pair of brackets goes
      {"1\t2\n3\r\n4\v5\f6", {"1", "2", "3", "4", "5", "6"}},
      {"1\u00a02\u30003", {"1", "2", "3"}},  // Unicode blanks separate too
      {"\u22121,5; x\u00e9", {"\u22121", "5", "x\u00e9"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_list_text(text), expected) << text;
}

// The one-pass walk takes a piece as a plain number only when float() reads
// that piece to the same double; every other piece is left for the full reader.
TEST(ListTextItems, PlainNumbersReadAsFloatReadsThem) {
  const std::pair<const char*, bool> pieces[] = {
      {"1", true}, {"-2.5", true}, {".5", true}, {"5.", true}, {"-.5e-3", true},
      {"1E+5", true}, {"0.1000000000000000055511151231257827", true}, {"4.9e-324", true},
      {"123456789012345678901234567890", true}, {"+1", false}, {"1_000", false}, {"inf", false},
      {"-nan", false}, {"\u22121", false}, {"1e400", false}, {"1e", false}, {".", false},
      {"-", false}, {"1x", false}, {"--1", false}, {"0x10", false},
  };
  for (const auto& [piece, plain] : pieces) {
    // Each piece is tried alone and then in brackets before a 9, to show that the walk finds the
    // piece's end and goes on after it.
    for (const std::string& text : {std::string(piece), "[" + std::string(piece) + ",\u00a09]"}) {
      const bool followed = text != piece;
      ListTextItems items(text);
      std::vector<double> read;
      items.read_plain_numbers(read);
      if (plain) {
        ASSERT_EQ(read.size(), followed ? 2u : 1u) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read[0]), std::bit_cast<std::uint64_t>(*parse_float_text(piece))) << text;
        if (followed) {
          EXPECT_EQ(read[1], 9.0) << text;
        }
      } else {
        // A piece that is not plain must stay unconsumed: nothing is appended, and next returns it
        // whole.
        EXPECT_TRUE(read.empty()) << text;
        EXPECT_EQ(items.next(), std::string_view(piece)) << text;
        if (followed) {
          // Once next has taken the piece, the walk resumes at the 9; read was still empty, so it
          // now holds that one value.
          items.read_plain_numbers(read);
          EXPECT_EQ(read, std::vector<double>{9.0}) << text;
        }
      }
      EXPECT_EQ(items.next(), std::nullopt) << text;
    }
  }
}

// Decimals of every length, point position, exponent and sign, many near
// the edges of the exact short path (19 digits, 2^53, 10^22): the walk over
// one long list reads each to the double the full reader gives.
TEST(ListTextItems, ManyDecimalsReadAsTheFullReaderReadsThem) {
  std::mt19937_64 rng(20261212);
  // 2^53 is 9007199254740992, and the integer after it has no double of its own; 1e22 is the last
  // power of ten that a double holds exactly.
  std::vector<std::string> pieces = {"9007199254740992", "9007199254740993", "1e22", "1e23", "123e-22",
                                     "1234567890123456789", "12345678901234567890", "0.000", "-0", "00012.5e1"};
  for (int k = 0; k < 20000; ++k) {
    std::string digits;
    const std::size_t length = 1 + rng() % 22;
    for (std::size_t d = 0; d < length; ++d) digits += static_cast<char>('0' + rng() % 10);
    std::string piece = (rng() % 3 == 0 ? "-" : "") + digits;
    // The count back from the end is at most the digit count, so the point cannot land before the
    // sign: "-123" can become "-123." or "-.123".
    if (rng() % 4 != 0) piece.insert(piece.size() - rng() % (length + 1), ".");
    if (rng() % 4 == 0) piece += (rng() % 2 ? "e" : "E-") + std::to_string(rng() % 30);
    pieces.push_back(piece);
  }
  std::string text;
  for (const std::string& piece : pieces) text += piece + (rng() % 2 ? ", " : " ");
  ListTextItems items(text);
  std::vector<double> read;
  items.read_plain_numbers(read);
  // A walk that stopped early would leave read shorter than pieces, and the loop below would index
  // past its end.
  ASSERT_EQ(read.size(), pieces.size());
  // Bits are compared because == would let the piece "-0" pass as 0.0.
  for (std::size_t i = 0; i < pieces.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read[i]), std::bit_cast<std::uint64_t>(*parse_float_text(pieces[i])))
        << pieces[i];
  EXPECT_EQ(items.next(), std::nullopt);
}

// Rows part where "]" and "[" meet with at most one comma between, blanks aside. In "[[1, 2]],[[3,
// 4]]" the outer "[[" and "]]" go, and the split at "],[" leaves a stray bracket in each row.
// Blank rows are dropped.
TEST(SplitMatrixRows, Table) {
  const std::pair<const char*, Pieces> cases[] = {
      {"[[1, 2], [3, 4]]", {"1, 2", "3, 4"}},
      {"[[1,2]\n[3,4]]", {"1,2", "3,4"}},
      {"[[1 2] , [3 4]]", {"1 2", "3 4"}},
      {"  [[1, 2],[3, 4]]  ", {"1, 2", "3, 4"}},
      {"[[1, 2]],[[3, 4]]", {"1, 2]", "[3, 4"}},
      {"[[1, 2], , [3, 4]]", {"1, 2], , [3, 4"}},  // only one "," may stand between
      {"[[]]", {}},
      {"[[ ], [5]]", {"5"}},
      {"[[]]]]", {}},
      {"", {}},
      {"[[ 1 ,2 ], [3]]", {" 1 ,2 ", "3"}},  // rows are not trimmed
      {"[[1]\u3000[2]]", {"1", "2"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_matrix_rows(text), expected) << text;
}

using EdgeRows = std::vector<std::vector<std::string>>;

// A row holds two node names and, if given, the weight as unparsed text. A hyphen can join the
// names, yet the one in "node1 node2 -0.5" belongs to the weight. Empty pieces add no row.
TEST(ReadEdgeText, Rows) {
  const std::pair<const char*, EdgeRows> cases[] = {
      {"A-B 4, B\u2013C 2.5; C D 1", {{"A", "B", "4"}, {"B", "C", "2.5"}, {"C", "D", "1"}}},
      {"A-B; ; B-C", {{"A", "B"}, {"B", "C"}}},
      {"A - B 1.2.3", {{"A", "B", "1.2.3"}}},  // whether the weight is a number is decided later
      {" A\u2013B 2 ", {{"A", "B", "2"}}},
      {"node1 node2 -0.5", {{"node1", "node2", "-0.5"}}},
      {"x y \u22121e-3", {{"x", "y", "\u22121e-3"}}},
      {"A-B +2E+05", {{"A", "B", "+2E+05"}}},
      {"\u00e9t\u00e9\u3000hiver", {{"\u00e9t\u00e9", "hiver"}}},  // Unicode blanks separate tokens
      {"A-B,", {{"A", "B"}}},
      {"", {}},
      {" ;, ", {}},
  };
  for (const auto& [text, expected] : cases) {
    const auto rows = read_edge_text(text);
    ASSERT_TRUE(rows) << text;
    EXPECT_EQ(*rows, expected) << text;
  }
}

// One bad piece fails the whole text, even between good edges. "A-B 1,5" splits into "A-B 1" and
// "5", and a lone token is no edge.
TEST(ReadEdgeText, FirstUnreadablePiece) {
  const std::pair<const char*, const char*> cases[] = {
      {"A-B-C", "A-B-C"},
      {"5", "5"},
      {"A-B 1,5", "5"},  // a comma always separates edges
      {"A B C", "A B C"},
      {"A-B, A:B, C-D", "A:B"},  // pieces lose the blanks after their separator only
      {"A:B ; C-D", "A:B "},
  };
  for (const auto& [text, piece] : cases) {
    const auto rows = read_edge_text(text);
    ASSERT_FALSE(rows) << text;
    // The error is a variant, and get_if yields null when it holds another alternative.
    const auto* unreadable = std::get_if<UnreadableEdge>(&rows.error());
    ASSERT_NE(unreadable, nullptr) << text;
    EXPECT_EQ(unreadable->piece, piece) << text;
  }
}

}  // namespace
}  // namespace nuvo
