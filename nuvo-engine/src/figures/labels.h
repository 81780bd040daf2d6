#pragma once
// The texts of figures: cutting a text to a length, the short texts of JSON
// and input values, complex numbers as text, and the labels made from a
// capability's own words with a fixed capitalisation. Lengths count code
// points.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_value.h"
#include "figures/budget.h"
#include "json.h"

namespace nuvo {

// The text itself when it has at most n characters; else its first n - 3
// characters without trailing white space, followed by "...". n >= 4.
std::string truncate_text(std::string_view text, std::size_t n);

// "yes" or "no" for a bool, a copy of a string of 1 to 48 characters;
// nothing for any other value.
std::optional<std::string> json_short_text(const Json& value);

// A request input as text: a bool as true or false, a string or Text as
// itself, an Int in decimal, a Float by float_repr; nothing for other JSON.
std::optional<std::string> input_value_text(const InputValue& value);

// input_value_text read where it lies when the input holds its text (a
// string or Text), so that a long list typed as text is never copied; the
// text of a bool or a number is made for it.
class InputText {
 public:
  explicit InputText(const InputValue& value);
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;
  const std::optional<std::string_view>& text() const { return text_; }

 private:
  std::string made_;
  std::optional<std::string_view> text_;
};

// A whole number in decimal, "-" before a negative one.
std::string integer_text(std::int64_t n);
// x converted to a whole number (toward zero, saturating, NaN as 0) in decimal.
std::string whole_number_text(double x);

// re alone when im is zero, else "re + imi" or "re - |im|i", each part with
// 4 significant digits.
std::string complex_text(double re, double im);

// The first character in upper case (full Unicode mapping beyond U+00B4)
// when the text begins with a word. A text that begins with a symbol or a
// formula stays as written: a symbol's case is its meaning (phi_1 is not
// Phi_1, c is not C).
std::string capitalize_first(std::string_view text);
// The text with its first character in lower case when the first word is a
// capitalised word (one upper-case letter, then only lower-case letters).
std::string lowercase_leading_word(std::string_view text);
// first in lower case (full Unicode mapping from U+00C0 on), then rest.
std::string lowercase_first_then(char32_t first, std::string_view rest);
// Whether operators make the text a formula: mu + phi^h (x_n - mu) is one
// expression, and a parenthesis after it belongs to it.
bool reads_as_formula(std::string_view text);
// The text without a trailing remark: a balanced " (...)" after a word of a
// text that is no formula. Mean (of the series) gives Mean, while
// mu + phi^h (x_n - mu) and c / (1 - phi) stay whole.
std::string strip_trailing_parenthetical(std::string_view text);

// Where the index of a list's entry or a matrix's cell that ends a label
// begins (", entry 3", ", row 2 column 1"); npos when none does.
std::size_t trailing_index_start(std::string_view label);

// The label of an answer series: its output's meaning (or name),
// capitalised, then ", entry i" and " (unit)". It is whole, for titles and
// captions; an axis cuts it to its own length.
std::string series_axis_label(std::span<const OutputEntry> outputs, const SeriesSelector& series);

// "label: value" for each pair, the value with 4 significant digits or
// "no answer" when absent; as many as the shorter list.
std::vector<std::string> value_list_texts(std::span<const std::string> labels,
                                          std::span<const std::optional<double>> values);

}  // namespace nuvo
