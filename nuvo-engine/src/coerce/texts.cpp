/*
 * Recognises integer texts and cuts list and matrix texts into pieces, without converting anything
 * to a number. Each function trims its input first and keeps no state between calls. The two
 * splitters walk decoded code points, so a multi-byte blank counts as white space too, and encode
 * the pieces back to UTF-8.
 */
#include "coerce/texts.h"

#include "text.h"

namespace nuvo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kMinusSign = "\u2212";

}  // namespace

bool looks_like_integer(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.starts_with('+') || t.starts_with('-')) {
    t.remove_prefix(1);
  } else if (t.starts_with(kMinusSign)) {
    t.remove_prefix(kMinusSign.size());
  }
  // No second trim follows the sign, so "- 5" and "+-5" fail here, as does a sign alone.
  if (t.empty() || !is_digit(t.front())) return false;
  for (char c : t)
    if (!is_digit(c) && c != ',' && c != '_') return false;
  return true;
}

std::vector<std::string> split_list_text(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  std::vector<std::string> pieces;
  std::string piece;
  for (char32_t c : collect_chars(t)) {
    if (c == U',' || c == U';' || is_white_space(c)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is emptied before the next piece.
      piece.clear();
    } else {
      append_utf8(piece, c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<std::string> split_matrix_rows(std::string_view text) {
  std::string_view t = trim_white_space(text);
  const std::size_t first = t.find_first_not_of("[]");
  t = first == std::string_view::npos ? std::string_view() : t.substr(first, t.find_last_not_of("[]") - first + 1);
  const std::vector<char32_t> chars = collect_chars(t);

  std::vector<std::string> rows;
  std::string row;
  auto end_row = [&] {
    if (!trim_white_space(row).empty()) rows.push_back(row);
    row.clear();
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U']') {
      // Look past blanks, one ",", blanks: a "[" there starts the next row.
      std::size_t k = i + 1;
      while (k < chars.size() && is_white_space(chars[k])) ++k;
      if (k < chars.size() && chars[k] == U',') ++k;
      while (k < chars.size() && is_white_space(chars[k])) ++k;
      if (k < chars.size() && chars[k] == U'[') {
        end_row();
        // In "1, 2], [3, 4" the "]" at index 4 finds the "[" at 7; i jumps there and the loop's
        // ++i resumes at "3".
        i = k;
        continue;
      }
    }
    append_utf8(row, chars[i]);
  }
  end_row();
  return rows;
}

}  // namespace nuvo
