/*
 * Builds and trims the short texts shown in figures: labels, captions, axis titles and numbers as
 * text. The case helpers change only a leading word that looks like ordinary prose, so that
 * symbols and formulas keep their spelling. They walk the text by decoded character, while the
 * parenthesis and index helpers search by byte for ASCII marks. InputText gives the differing
 * kinds of input value one text form, on which input_value_text builds. Text that does not fit a
 * helper's pattern is mostly returned unchanged or as an empty optional.
 */
#include "figures/labels.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "num/float_text.h"
#include "num/shown_numbers.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kShortTextLength = 48;

enum class CaseMapping { Upper, Lower };

// The full case mapping of one code point (one to three code points).
std::string map_case(char32_t c, CaseMapping mapping) {
  // ICU works in UTF-16, where one code point takes one or two units. Three mapped code points
  // need at most six, so eight units are enough.
  std::array<UChar, 2> source{};
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source.data(), source_length, static_cast<UChar32>(c));
  std::array<UChar, 8> mapped{};
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects ICU's root rules, so the result does not depend on the machine's
  // language setting.
  const int32_t length =
      mapping == CaseMapping::Upper
          ? u_strToUpper(mapped.data(), mapped.size(), source.data(), source_length, "", &status)
          : u_strToLower(mapped.data(), mapped.size(), source.data(), source_length, "", &status);
  std::string out;
  // A failed mapping gives the character back unchanged.
  if (U_FAILURE(status)) {
    append_utf8(out, c);
    return out;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 point = 0;
    U16_NEXT_UNSAFE(mapped.data(), i, point);
    append_utf8(out, static_cast<char32_t>(point));
  }
  return out;
}

bool is_upper_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || u_isupper(static_cast<UChar32>(c)); }
bool is_lower_letter(char32_t c) { return (c >= 'a' && c <= 'z') || u_islower(static_cast<UChar32>(c)); }

// Where the parenthesis closed by the text's last character opens; nothing
// when it opens nowhere.
std::optional<std::size_t> opening_parenthesis(std::string_view text) {
  // The text must end in a closing parenthesis, as the caller checks; otherwise an opening one
  // could take the unsigned depth below zero. For "a (b (c))" the scan passes the inner pair and
  // returns 2.
  std::size_t depth = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] == ')') {
      ++depth;
    } else if (text[i] == '(' && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

bool parentheses_balance(std::string_view text) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Catches a closing parenthesis that comes too early: ")(" has equal counts but does not
      // balance.
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

// A letter, digit or closing bracket ends a word; an operator or a comma
// does not.
bool ends_a_word(std::string_view text) {
  if (text.empty()) return false;
  const unsigned char last = static_cast<unsigned char>(text.back());
  // Only the last byte is examined, so any character outside ASCII counts as ending a word.
  return last >= 0x80 || is_ascii_letter(last) || is_ascii_digit(last) || last == ')' ||
         last == ']';
}

bool is_letter(char32_t c) { return is_ascii_letter(c) || u_isalpha(static_cast<UChar32>(c)); }

// The names of the Greek letters, which stand for symbols in formulas.
bool names_a_greek_letter(std::string_view word) {
  static constexpr std::array<std::string_view, 24> kNames = {
      "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta",   "theta", "iota", "kappa", "lambda", "mu",
      "nu",    "xi",   "omicron", "pi",  "rho",     "sigma", "tau", "upsilon", "phi", "chi", "psi",    "omega"};
  // An exact match in lower case: "alpha" is found, "Alpha" is not.
  return std::ranges::find(kNames, word) != kNames.end();
}

// Whether the text's first token (up to white space, a comma or a colon)
// is a word: two letters or more, hyphens joining them, that name no Greek
// letter. A symbol (x, phi_1, b0, c) or a formula is not one.
bool begins_with_word(std::string_view text) {
  std::size_t i = 0;
  std::size_t letters = 0;
  bool after_hyphen = false;
  std::size_t end = 0;
  while (i < text.size()) {
    // Remembers where this character starts, since decode_char moves i past it. On a separator i
    // is set back, so the token passed to the Greek check excludes it.
    end = i;
    const char32_t c = decode_char(text, i);
    if (is_white_space(c) || c == ',' || c == ':') {
      i = end;
      break;
    }
    // Only a single hyphen after a letter is allowed. A leading or doubled one falls through to
    // the letter test and fails, and a trailing one is caught after the loop.
    if (c == '-' && letters > 0 && !after_hyphen) {
      after_hyphen = true;
      continue;
    }
    if (!is_letter(c)) return false;
    after_hyphen = false;
    ++letters;
  }
  if (letters < 2 || after_hyphen) return false;
  return !names_a_greek_letter(text.substr(0, i));
}

}  // namespace

// A hyphen counts only with a space on both sides, so "x-ray" is no formula but "a - b" is. A
// slash always counts, even in "km/h".
bool reads_as_formula(std::string_view text) {
  return text.find_first_of("+*/^=<>") != std::string_view::npos || text.find(" - ") != std::string_view::npos;
}

std::string truncate_text(std::string_view text, std::size_t n) {
  if (count_chars(text) <= n) return std::string(text);
  std::size_t end = 0;
  // Keeps n - 3 characters to leave room for the dots: 21 of them for n = 24. Writing kept + 3 < n
  // avoids an unsigned wrap for small n, where the result is just the dots. Decoding whole
  // characters keeps a UTF-8 sequence from being split.
  for (std::size_t kept = 0; kept + 3 < n; ++kept) decode_char(text, end);
  return std::string(rstrip_whitespace(text.substr(0, end))) + "...";
}

// Gives nothing for numbers, arrays, objects and null, and also for a string that is empty or over
// 48 characters.
std::optional<std::string> json_short_text(const Json& value) {
  if (value.is_bool()) return value.as_bool() ? "yes" : "no";
  if (!value.is_string()) return std::nullopt;
  const std::size_t length = count_chars(value.as_string());
  if (length == 0 || length > kShortTextLength) return std::nullopt;
  return value.as_string();
}

// Text and JSON strings supply text_ directly. Numbers and booleans are first written into made_,
// which text_ then views, so made_ must not change afterwards.
InputText::InputText(const InputValue& value) {
  switch (value.kind()) {
    case InputKind::Text:
      text_ = value.as_text();
      return;
    case InputKind::Int:
      made_ = integer_text(value.as_int());
      break;
    case InputKind::Float:
      made_ = float_repr(value.as_float());
      break;
    case InputKind::Json: {
      const Json& json = value.as_json();
      if (json.is_string()) {
        text_ = json.as_string();
        return;
      }
      // JSON numbers, arrays, objects and null leave the text unset.
      if (!json.is_bool()) return;
      made_ = json.as_bool() ? "true" : "false";
      break;
    }
  }
  text_ = made_;
}

std::optional<std::string> input_value_text(const InputValue& value) {
  const InputText text(value);
  if (!text.text()) return std::nullopt;
  // Copied into a string because the text may view a buffer inside the local InputText, which ends
  // with this call.
  return std::string(*text.text());
}

std::string integer_text(std::int64_t n) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  return std::string(digits.data(), end);
}

// Drops the fraction, so 2.9 gives "2" and -0.5 gives "0". NaN gives "0" too.
std::string whole_number_text(double x) {
  if (std::isnan(x)) return "0";
  // As a double this constant rounds up to 2^63, which no longer fits, so the test must include
  // equality. Casting a value outside the range would be undefined, hence the clamping on both
  // sides.
  if (x >= 9223372036854775807.0) return integer_text(std::numeric_limits<std::int64_t>::max());
  if (x <= -9223372036854775808.0) return integer_text(std::numeric_limits<std::int64_t>::min());
  return integer_text(static_cast<std::int64_t>(x));
}

// The sign goes between the parts and the imaginary size is written without it, giving "3 - 2i"
// rather than "3 + -2i". A zero imaginary part, negative zero included, is left out.
std::string complex_text(double re, double im) {
  if (im == 0) return number_text(re, kFigureDigits);
  return number_text(re, kFigureDigits) + (im < 0 ? " - " : " + ") + number_text(std::fabs(im), kFigureDigits) + "i";
}

// Text that starts with a symbol comes back as it was: "x position" keeps its small x, while "flow
// rate" becomes "Flow rate".
std::string capitalize_first(std::string_view text) {
  if (!begins_with_word(text)) return std::string(text);
  std::size_t rest = 0;
  const char32_t first = decode_char(text, rest);
  std::string out;
  if (first >= 'a' && first <= 'z') {
    out.push_back(static_cast<char>(first - 'a' + 'A'));
  } else if (first <= 0xB4) {
    append_utf8(out, first);
  } else {
    // The mapping can lengthen the text: a leading ß becomes SS.
    out = map_case(first, CaseMapping::Upper);
  }
  out.append(text.substr(rest));
  return out;
}

std::string lowercase_first_then(char32_t first, std::string_view rest) {
  std::string out;
  // ASCII needs no ICU call, and no upper-case letter lies between Z and U+00C0, so characters
  // there are copied as they are.
  if (first >= 'A' && first <= 'Z') {
    out.push_back(static_cast<char>(first - 'A' + 'a'));
  } else if (first < 0xC0) {
    append_utf8(out, first);
  } else {
    out = map_case(first, CaseMapping::Lower);
  }
  out.append(rest);
  return out;
}

// Changes only a first word made of one capital followed by small letters: "Speed of sound"
// becomes "speed of sound". "DNA", "X" and "Speed, mean" stay as they are, the last because its
// comma is not a small letter.
std::string lowercase_leading_word(std::string_view text) {
  std::size_t i = 0;
  std::size_t letters = 0;
  char32_t first = 0;
  std::size_t after_first = 0;
  while (i < text.size()) {
    const char32_t c = decode_char(text, i);
    if (is_white_space(c)) break;
    if (letters == 0) {
      if (!is_upper_letter(c)) return std::string(text);
      first = c;
      // The byte offset just past the first character, from which the rest is copied unchanged.
      after_first = i;
    } else if (!is_lower_letter(c)) {
      return std::string(text);
    }
    ++letters;
  }
  if (letters < 2) return std::string(text);
  return lowercase_first_then(first, text.substr(after_first));
}

std::string strip_trailing_parenthetical(std::string_view text) {
  if (!text.ends_with(')')) return std::string(text);
  const std::optional<std::size_t> open = opening_parenthesis(text);
  // At least one character and a space must precede the parenthesis, so "sin(x)" keeps its
  // argument. "Speed (m/s)" opens at 6 and leaves "Speed".
  if (!open || *open < 2 || text[*open - 1] != ' ') return std::string(text);
  const std::string_view before = text.substr(0, *open - 1);
  // What remains must stand on its own: "a + b (c)" stays whole because the part before the
  // parenthesis is a formula.
  if (!ends_a_word(before) || !parentheses_balance(before) || reads_as_formula(before)) return std::string(text);
  return std::string(before);
}

// Finds the suffix that the entry and cell plans put on their labels. "Speeds, entry 3" and
// "Prices, row 2 column 1" both give 6; a label without such a suffix gives npos.
std::size_t trailing_index_start(std::string_view label) {
  for (const std::string_view start : {", entry ", ", row "}) {
    const std::size_t at = label.rfind(start);
    if (at == std::string_view::npos) continue;
    const std::string_view index = label.substr(at + start.size());
    // Checks characters, not words: digits, spaces and the letters of "column" may appear in any
    // order, as long as a digit comes last.
    const bool numbered = !index.empty() && std::ranges::all_of(index, [](char c) {
      return is_ascii_digit(c) || c == ' ' || std::string_view("column").find(c) != std::string_view::npos;
    });
    if (numbered && is_ascii_digit(index.back())) return at;
  }
  return std::string_view::npos;
}

std::string series_axis_label(std::span<const OutputEntry> outputs, const SeriesSelector& series) {
  // The selector counts from 0 and the label from 1, so index 0 reads ", entry 1".
  const std::string entry = series.index ? ", entry " + integer_text(static_cast<std::int64_t>(*series.index) + 1) : std::string();
  const auto output = std::ranges::find(outputs, series.name, &OutputEntry::name);
  const bool found = output != outputs.end();
  // An output that is missing or has no meaning falls back to the series name. A unit of "1" is
  // left out just like an empty one.
  const std::string& base = found && !output->meaning.empty() ? output->meaning : series.name;
  const std::string unit = found && !output->unit.empty() && output->unit != "1" ? " (" + output->unit + ")" : "";
  return capitalize_first(base) + entry + unit;
}

std::vector<std::string> value_list_texts(std::span<const std::string> labels,
                                          std::span<const std::optional<double>> values) {
  std::vector<std::string> texts;
  const std::size_t n = std::min(labels.size(), values.size());
  std::vector<double> present;
  for (std::size_t i = 0; i < n; ++i)
    if (values[i]) present.push_back(*values[i]);
  // One digit count is chosen from all the values present, so the items of a list are written
  // alike.
  const int digits = listed_digits(present, kFigureDigits);
  texts.reserve(n);
  // A missing value keeps its place as "no answer". If the two spans differ in length, the surplus
  // of the longer is ignored.
  for (std::size_t i = 0; i < n; ++i)
    texts.push_back(labels[i] + ": " + (values[i] ? number_text(*values[i], digits) : "no answer"));
  return texts;
}

}  // namespace nuvo
