#include "coerce/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuvo {
namespace {

using Pieces = std::vector<std::string>;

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

TEST(SplitListText, Table) {
  const std::pair<const char*, Pieces> cases[] = {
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
      {"1\t2\n3\r\n4", {"1", "2", "3", "4"}},
      {"1\u00a02\u30003", {"1", "2", "3"}},  // Unicode blanks separate too
      {"\u22121,5; x\u00e9", {"\u22121", "5", "x\u00e9"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(split_list_text(text), expected) << text;
}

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

}  // namespace
}  // namespace nuvo
