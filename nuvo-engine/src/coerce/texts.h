#pragma once
// Readers of the number, list and matrix texts that users type into form
// fields and questions. They only cut and recognise text; input coercion
// reads the pieces as numbers and writes the messages. Characters are
// Unicode code points and white space is the Unicode White_Space set.
// (One number is read by parse_float_text, num/float_text.h.)
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

// Whether the trimmed text is an integer written with digits and separators:
// one optional leading "+", "-" or U+2212 MINUS SIGN, then a digit, then only
// digits, "," and "_" ("1,000", "−5", "1_0"; not "5.", "1e3", ",5").
bool looks_like_integer(std::string_view text);

// The items of a list text: trimmed, one enclosing pair of brackets dropped,
// cut at every ",", ";" and white-space character, empty pieces dropped.
// "[1, 2; 3]" and "1 2 3" both give 1, 2, 3.
std::vector<std::string> split_list_text(std::string_view text);

// The row texts of a matrix written with brackets, "[[1, 2], [3, 4]]": the
// brackets at both ends are stripped and a row ends at a "]" followed (past
// blanks and at most one ",") by "["; any other "]" stays in its row. Rows
// that are blank are dropped; the others are not trimmed.
std::vector<std::string> split_matrix_rows(std::string_view text);

}  // namespace nuvo
