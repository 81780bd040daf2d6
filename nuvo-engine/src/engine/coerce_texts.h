#pragma once
// Readers of the number, list, matrix and edge texts that users type into form
// fields and questions. They only cut and recognise text; input coercion
// reads the pieces as numbers and writes the messages. Characters are
// Unicode code points and white space is the Unicode White_Space set.
// (One number is read by parse_float_text, num/float_text.h.)
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "py/value.h"

namespace nuvo {

// Whether the trimmed text is an integer written with digits and separators:
// one optional leading "+", "-" or U+2212 MINUS SIGN, then a digit, then only
// digits, "," and "_" ("1,000", "−5", "1_0"; not "5.", "1e3", ",5").
bool looks_like_integer(std::string_view text);

// The items of a list text: trimmed, one enclosing pair of brackets dropped,
// cut at every ",", ";" and white-space character, empty pieces dropped.
// "[1, 2; 3]" and "1 2 3" both give 1, 2, 3. The items are views into `text`.
std::vector<std::string_view> split_list_text(std::string_view text);

// The items of a list text as split_list_text cuts them, walked one at a
// time without collecting them, so a long list of numbers is read in one pass.
class ListTextItems {
 public:
  explicit ListTextItems(std::string_view text);

  // The next item; nothing at the end.
  std::optional<std::string_view> next();

  // The items that are plain decimal literals (ASCII digits with an optional
  // leading "-", point and exponent, as float() reads them), correctly
  // rounded and appended to out, up to the first item that is not one or
  // whose value is out of the range of finite doubles, or until `out` holds
  // max_size values; the walk stops before that item.
  void read_plain_numbers(std::vector<double>& out, std::size_t max_size = static_cast<std::size_t>(-1));

 private:
  void skip_item_ends();
  bool read_plain_number(double& value);

  std::string_view text_;
  std::size_t at_ = 0;
};

// The row texts of a matrix written with brackets, "[[1, 2], [3, 4]]": the
// brackets at both ends are stripped and a row ends at a "]" followed (past
// blanks and at most one ",") by "["; any other "]" stays in its row. Rows
// that are blank are dropped; the others are not trimmed.
std::vector<std::string> split_matrix_rows(std::string_view text);

// A piece of an edge text that is no edge.
struct UnreadableEdge {
  std::string piece;  // as cut, not trimmed
};

// Why an edge text gave no rows: a piece that is no edge, or a failure of the
// pattern service itself.
using EdgeTextError = std::variant<UnreadableEdge, PyError>;

// The edges of a text such as "A-B 4, B–C 2.5; C D 1": pieces cut at "," and
// ";", blank pieces skipped, each piece either two node names around one "-"
// or "–" or two blank-separated tokens, then an optional weight text (sign,
// digits and points, exponent). Each row is u, v and the weight text when
// given; whether the weight is a number is left to the caller.
std::expected<std::vector<std::vector<std::string>>, EdgeTextError> read_edge_text(std::string_view text);

}  // namespace nuvo
