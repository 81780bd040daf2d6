/*
 * Recognises two kinds of boolean text and reports where their parts lie, without evaluating them.
 * Both readers make one pass over the bytes with an index that moves forward, and return nothing
 * at the first token that does not fit, so a caller gets a whole result or none. They share the
 * length and variable limits and the character tests below.
 */
#include "figures/assignments.h"

#include <algorithm>
#include <array>

#include "text.h"

namespace nuvo {
namespace {

// Counted in bytes, so non-ASCII operators use up more of it than letters do.
constexpr std::size_t kMaxBooleanText = 400;
constexpr std::size_t kMaxVariables = 6;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_letter(c) || is_ascii_digit(c) || c == '_'; }
bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == ';'; }

std::size_t skip(std::string_view text, std::size_t i, bool (*skipped)(char)) {
  while (i < text.size() && skipped(text[i])) ++i;
  return i;
}

bool is_truth_word(std::string_view word) {
  static constexpr std::array<std::string_view, 6> kWords{"true", "false", "t", "f", "1", "0"};
  return std::ranges::find(kWords, ascii_lower(word)) != kWords.end();
}

bool is_operator_word(std::string_view lower) {
  static constexpr std::array<std::string_view, 8> kWords{"or",  "and",  "not",  "xor",
                                                          "iff", "nor", "nand", "xnor"};
  return lower == "implies" || std::ranges::find(kWords, lower) != kWords.end();
}

// Takes decoded code points, since the arrows and logic signs span several bytes in the text.
bool is_operator_char(char32_t c) {
  static constexpr std::array<char32_t, 13> kChars{U'!',     U'&',     U'^',     U'|',     U'~',
                                                   U'\u00ac', U'\u2192', U'\u2194', U'\u21d2', U'\u21d4',
                                                   U'\u2227', U'\u2228', U'\u2295'};
  return std::ranges::find(kChars, c) != kChars.end();
}

}  // namespace

std::optional<std::vector<Assignment>> read_assignments(std::string_view text) {
  if (text.empty() || text.size() > kMaxBooleanText) return std::nullopt;
  std::vector<Assignment> list;
  std::size_t i = 0;
  while (true) {
    // Separators may repeat, lead or trail, and a blank alone is enough: "a=1 b=0" and ",a=1;" are
    // both read.
    i = skip(text, i, is_separator);
    if (i == text.size()) {
      if (list.empty()) return std::nullopt;
      return list;
    }
    if (!is_letter(text[i]) && text[i] != '_') return std::nullopt;
    const std::size_t name_start = i;
    i = skip(text, i, is_word_char);
    const std::string_view name = text.substr(name_start, i - name_start);
    i = skip(text, i, is_blank);
    if (i == text.size() || (text[i] != ':' && text[i] != '=')) return std::nullopt;
    i = skip(text, i + 1, is_blank);
    // The value is the longest run of letters and digits, so "a = 10" is rejected instead of being
    // read as 1.
    const std::size_t value_start = i;
    while (i < text.size() && (is_letter(text[i]) || is_ascii_digit(text[i]))) ++i;
    if (i == value_start || !is_truth_word(text.substr(value_start, i - value_start))) return std::nullopt;
    // Names are compared with their case, so a and A are two variables. A repeat or a seventh name
    // rejects the whole text.
    if (std::ranges::find(list, name, &Assignment::name) != list.end()) return std::nullopt;
    if (list.size() == kMaxVariables) return std::nullopt;
    list.push_back({std::string(name), value_start, i});
    if (i == text.size()) return list;
  }
}

// Checks tokens and not grammar: ") a and" passes, since neither the pairing of parentheses nor
// the place of operands is looked at.
std::optional<FormulaScan> scan_formula(std::string_view text) {
  if (text.size() > kMaxBooleanText) return std::nullopt;
  FormulaScan scan;
  std::size_t operators = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_letter(c) || c == '_') {
      const std::size_t start = i;
      i = skip(text, i, is_word_char);
      const std::string_view word = text.substr(start, i - start);
      const std::string lower = ascii_lower(word);
      // Operators are tested before constants and variables. Only the full words true and false
      // are constants here; t and f count as variables, unlike in read_assignments.
      if (is_operator_word(lower)) {
        ++operators;
      } else if (lower != "true" && lower != "false") {
        scan.uses.push_back({start, i, std::string(word)});
      }
      continue;
    }
    if (c == '0' || c == '1') {
      ++i;
      // A constant has to stand alone, so "10", "0.5" and "1a" are rejected.
      if (i < text.size() && (text[i] == '.' || is_letter(text[i]) || is_ascii_digit(text[i]))) return std::nullopt;
      continue;
    }
    if (c == '-' || c == '=') {
      // These characters count only as the start of -> or =>, which keeps out arithmetic and
      // equations such as "a - b" or "a = b".
      if (i + 1 >= text.size() || text[i + 1] != '>') return std::nullopt;
      ++operators;
      i += 2;
      continue;
    }
    if (c == '<') {
      const std::string_view rest = text.substr(i);
      if (!rest.starts_with("<->") && !rest.starts_with("<=>")) return std::nullopt;
      ++operators;
      i += 3;
      continue;
    }
    // No statement in this branch steps i, so the loop relies on decode_char moving it past the
    // character.
    const char32_t point = decode_char(text, i);
    if (point == U'(' || point == U')' || is_white_space(point)) continue;
    if (!is_operator_char(point)) return std::nullopt;
    ++operators;
  }
  // A lone "a" has no operator and "true and false" has no variable; neither counts as a formula.
  if (operators == 0 || scan.uses.empty()) return std::nullopt;
  for (const VariableUse& use : scan.uses) scan.variables.push_back(use.name);
  // unique drops only neighbouring repeats, so the sort must come first. The limit applies to
  // distinct names: "a and a or b" has three uses but two variables.
  std::ranges::sort(scan.variables);
  const auto repeats = std::ranges::unique(scan.variables);
  scan.variables.erase(repeats.begin(), repeats.end());
  if (scan.variables.size() > kMaxVariables) return std::nullopt;
  return scan;
}

}  // namespace nuvo
