/*
 * Turns a unit text into dimensions, a scale and an offset in three passes. The text is first
 * normalised to a small ASCII operator set, then cut into tokens, then read by a recursive descent
 * parser that multiplies, divides and raises units as it goes. Words are resolved through the
 * symbol table, a few built-in angle and Celsius words, and finally a one-character prefix.
 * Dimensions are kept as exact fractions while scales are doubles. The first failure ends the work
 * and is returned as a message.
 */
#include "units/units.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "text.h"
#include "units/unit_symbol.h"

namespace nuvo {

namespace {

// Counted in characters after normalising, so "²" counts as two ("^2"). Since a parenthesis takes
// a character, this also bounds how deep the parser can recurse.
constexpr std::size_t kMaxUnitChars = 60;
// These two are positions in Dimension and must follow the order documented there.
constexpr std::size_t kAngle = 7;
constexpr std::size_t kTemperature = 4;

void map_unit_char(std::string& out, char32_t c) {
  switch (c) {
    case U'\u00B2': out += "^2"; break;
    case U'\u00B3': out += "^3"; break;
    case U'\u00B7':
    case U'\u22C5': out += '*'; break;
    case U'\u2212': out += '-'; break;
    default: append_utf8(out, c);
  }
}

// Steps before tokenizing: superscripts, dots and the minus sign mapped to
// ASCII, "**" read as "^", blanks trimmed.
std::string normalise(std::string_view text) {
  std::string mapped;
  for (char32_t c : collect_chars(text)) map_unit_char(mapped, c);
  std::string out;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    // Runs after the character mapping, so two typed dots, which became "**", are read as a power
    // as well. Pairs are taken from the left: "***" becomes "^*".
    if (mapped[i] == '*' && i + 1 < mapped.size() && mapped[i + 1] == '*') {
      out += '^';
      ++i;
    } else {
      out += mapped[i];
    }
  }
  return std::string(trim_white_space(out));
}

// Digits are not word characters, so "m2" ends the word at "m" and the stray 2 is then refused by
// the tokenizer. The micro sign and the Greek mu are separate code points and both are accepted.
bool is_word_char(char32_t c) {
  return is_ascii_letter(c) || c == U'\u00B0' || c == U'\u00B5' || c == U'\u03BC' || c == U'\u03A9';
}

// Whether a "1" followed by c is part of a longer number or word. The rule is
// "an alphanumeric character, '.' or '_'"; of the non-ASCII characters only
// the word starters µ, μ and Ω can come next without failing the tokenizer
// anyway, so they are the only ones that need the property here.
bool continues_one(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' || c == U'\u00B5' ||
         c == U'\u03BC' || c == U'\u03A9';
}

// Splits the text in a single left-to-right pass, with pos_ as the shared cursor that the helper
// methods advance. A whole power, such as "^(1/2)", becomes one token, so the parser does not see
// the slash inside it. The cursor is not reset, so an object serves for one run.
class Tokenizer {
 public:
  explicit Tokenizer(std::vector<char32_t> chars) : chars_(std::move(chars)) {}

  // The tokens, or nothing when a character is not accepted.
  std::optional<std::vector<std::string>> run() {
    std::vector<std::string> tokens;
    while (pos_ < chars_.size()) {
      const char32_t c = chars_[pos_];
      if (is_white_space(c)) {
        ++pos_;
      } else if (c == '(' || c == ')' || c == '*' || c == '/' || c == '%') {
        tokens.emplace_back(1, static_cast<char>(c));
        ++pos_;
      } else if (c == '1') {
        // "1" has to stand alone: "1/s" is accepted, while "10", "1.5" and "1m" fail here.
        if (pos_ + 1 < chars_.size() && continues_one(chars_[pos_ + 1])) return std::nullopt;
        tokens.emplace_back("1");
        ++pos_;
      } else if (is_word_char(c)) {
        const std::size_t start = pos_;
        while (pos_ < chars_.size() && is_word_char(chars_[pos_])) ++pos_;
        tokens.push_back(text(start));
      } else if (c == '^') {
        const std::size_t start = pos_++;
        // pos_ is already past the "^", so at() looks at the character right after it. Blanks are
        // not skipped there, which makes "m^ 2" fail, although blanks inside the parentheses are
        // fine.
        if (!(at('(') ? power_in_parentheses() : plain_power())) return std::nullopt;
        tokens.push_back(text(start));
      } else {
        return std::nullopt;
      }
    }
    return tokens;
  }

 private:
  bool at(char32_t c) const { return pos_ < chars_.size() && chars_[pos_] == c; }
  bool accept(char32_t c) {
    if (!at(c)) return false;
    ++pos_;
    return true;
  }
  void skip_blanks() {
    while (pos_ < chars_.size() && is_white_space(chars_[pos_])) ++pos_;
  }
  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < chars_.size() && is_ascii_digit(chars_[pos_])) ++pos_;
    return pos_ > start;
  }
  // Rebuilds the UTF-8 text from start up to the cursor, so it must be called after the token has
  // been consumed.
  std::string text(std::size_t start) const {
    return chars_to_string(std::span(chars_).subspan(start, pos_ - start));
  }

  // "(" blanks "-"? digits blanks ("/" blanks digits blanks)? ")"
  bool power_in_parentheses() {
    ++pos_;
    skip_blanks();
    accept('-');
    if (!digits()) return false;
    skip_blanks();
    if (accept('/')) {
      skip_blanks();
      if (!digits()) return false;
      skip_blanks();
    }
    return accept(')');
  }

  // "-"? digits ("." digits)?
  bool plain_power() {
    accept('-');
    if (!digits()) return false;
    // The point is consumed only when a digit follows. In "m^2." it stays behind, and run() then
    // rejects it as an unknown character.
    if (at('.') && pos_ + 1 < chars_.size() && is_ascii_digit(chars_[pos_ + 1])) {
      ++pos_;
      digits();
    }
    return true;
  }

  std::vector<char32_t> chars_;
  std::size_t pos_ = 0;
};

// Multiplying units adds exponents and dividing subtracts them, position by position. One exponent
// out of range fails the whole result.
std::optional<Dimension> combine(const Dimension& a, const Dimension& b, bool divide) {
  Dimension out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto e = divide ? exponent_sub(a[i], b[i]) : exponent_add(a[i], b[i]);
    if (!e) return std::nullopt;
    out[i] = *e;
  }
  return out;
}

std::optional<Dimension> scale_dimension(const Dimension& dims, Exponent power) {
  Dimension out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // With power 1/2 an exponent of 2 becomes 1, and an exponent of 1 becomes 1/2 exactly, with no
    // rounding.
    const auto e = exponent_mul(power, dims[i]);
    if (!e) return std::nullopt;
    out[i] = *e;
  }
  return out;
}

Unit angle_unit(double scale) {
  Unit unit;
  unit.dims[kAngle] = Exponent{1, 1};
  unit.scale = scale;
  return unit;
}

Unit symbol_unit(const UnitSymbol& symbol, double factor) {
  Unit unit;
  // Whole numbers over 1 are already in reduced form, so make_exponent is not needed.
  for (std::size_t i = 0; i < unit.dims.size(); ++i) unit.dims[i] = Exponent{symbol.exponents[i], 1};
  unit.scale = symbol.scale * factor;
  return unit;
}

std::optional<double> prefix_factor(char32_t c) {
  switch (c) {
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': return 1e3;
    case 'c': return 1e-2;
    case 'm': return 1e-3;
    // Micro has three spellings: a plain u, the micro sign and the Greek mu.
    case 'u':
    case U'\u00B5':
    case U'\u03BC': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    default: return std::nullopt;
  }
}

// The order of the lookups decides ambiguous words: a word found whole in the table wins over its
// reading as prefix plus symbol, which is tried last.
std::expected<Unit, std::string> word_unit(const std::string& word) {
  if (const auto symbol = unit_symbol(word)) return symbol_unit(*symbol, 1.0);
  if (word == "\u00B0" || word == "deg") return angle_unit(std::numbers::pi / 180.0);
  if (word == "\u00B0C" || word == "degC") {
    Unit unit;
    unit.dims[kTemperature] = Exponent{1, 1};
    // scale stays 1, so 25 degrees Celsius is 25 * 1 + 273.15 = 298.15 K.
    unit.offset = 273.15;
    return unit;
  }
  if (word == "rev") return angle_unit(2.0 * std::numbers::pi);
  // The word is split by character and not by byte, because the micro prefix takes two bytes in
  // UTF-8.
  const std::vector<char32_t> chars = collect_chars(word);
  // Two characters are needed so that something remains after the prefix; a bare "k" that is not a
  // symbol falls through to the error.
  if (chars.size() >= 2) {
    const auto factor = prefix_factor(chars.front());
    const auto rest = chars_to_string(std::span(chars).subspan(1));
    const auto symbol = unit_symbol(rest);
    if (factor && symbol && symbol->prefixable) return symbol_unit(*symbol, *factor);
  }
  return std::unexpected("unknown unit: " + word);
}

// Recursive descent over the tokens. Every "not a unit" failure names the
// caller's text as it was passed in.
class UnitParser {
 public:
  UnitParser(const std::vector<std::string>& tokens, std::string_view original)
      : tokens_(tokens), original_(original) {}

  std::expected<Unit, std::string> parse() {
    auto unit = parse_unit();
    // Tokens left after a complete unit mean the text was malformed, as in "m s", "m)" or "m^2^3".
    // An earlier error in unit is kept, not replaced.
    if (unit && pos_ < tokens_.size()) return not_a_unit();
    return unit;
  }

 private:
  std::unexpected<std::string> not_a_unit() const {
    return std::unexpected("not a unit: " + std::string(original_));
  }
  const std::string* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

  // Operators have equal rank and group from the left: "m/s*kg" is (m/s)*kg and "m/s/s" is m/s^2.
  // Another token, such as ")", ends the loop and is left for the caller.
  std::expected<Unit, std::string> parse_unit() {
    auto unit = parse_unit_factor();
    if (!unit) return unit;
    while (const std::string* op = peek()) {
      if (*op != "*" && *op != "/") break;
      const bool divide = *op == "/";
      ++pos_;
      auto factor = parse_unit_factor();
      if (!factor) return factor;
      // Both sides are checked, so even "1*°C" fails. A lone Celsius word does not reach this
      // line, because it needs an operator first.
      if (unit->offset != 0.0 || factor->offset != 0.0)
        return std::unexpected("an offset unit cannot be combined with another unit");
      const auto dims = combine(unit->dims, factor->dims, divide);
      if (!dims) return not_a_unit();
      unit->dims = *dims;
      unit->scale = divide ? unit->scale / factor->scale : unit->scale * factor->scale;
    }
    return unit;
  }

  std::expected<Unit, std::string> parse_unit_factor() {
    const std::string* token = peek();
    if (token == nullptr) return not_a_unit();
    // A default expected holds a default Unit, which is dimensionless with scale 1 and offset 0.
    // That is already the meaning of "1", so that branch just advances.
    std::expected<Unit, std::string> unit;
    if (*token == "1") {
      ++pos_;
    } else if (*token == "(") {
      ++pos_;
      // A group is read as a full unit again, and it may carry a power afterwards, as in
      // "(m/s)^2".
      unit = parse_unit();
      if (!unit) return unit;
      const std::string* close = peek();
      if (close == nullptr || *close != ")") return std::unexpected("unbalanced parenthesis");
      ++pos_;
    } else if (const char first = token->front();
               first == ')' || first == '*' || first == '/' || first == '^') {
      return not_a_unit();
    } else {
      // "%" also arrives here and is looked up like a word.
      unit = word_unit(*token);
      if (!unit) return unit;
      ++pos_;
    }
    const std::string* power = peek();
    // One power at most is applied to a factor; a second one is left over and makes parse() fail.
    if (power == nullptr || power->front() != '^') return unit;
    const auto exponent = parse_exponent_text(power_text(*power));
    if (!exponent) return not_a_unit();
    ++pos_;
    // Tested after the exponent has been read, so an unreadable exponent is reported as "not a
    // unit" first. "(°C)" passes, but "(°C)^2" stops here.
    if (unit->offset != 0.0) return std::unexpected("an offset unit cannot be raised to a power");
    const auto dims = scale_dimension(unit->dims, *exponent);
    if (!dims) return not_a_unit();
    unit->dims = *dims;
    // The prefix is raised together with the symbol: km^2 has scale 1000^2 = 1e6, not 1000.
    unit->scale = std::pow(unit->scale,
                           static_cast<double>(exponent->num) / static_cast<double>(exponent->den));
    return unit;
  }

  // The power token without its "^", outer blanks and parentheses, and with
  // no blanks inside.
  static std::string power_text(std::string_view token) {
    // The tokenizer has already checked the shape, so stripping is enough: "^( -1 / 2 )" becomes
    // "-1/2", ready for parse_exponent_text.
    std::string_view body = token.substr(1);
    const auto outer = [](char c) { return c == ' ' || c == '(' || c == ')'; };
    while (!body.empty() && outer(body.front())) body.remove_prefix(1);
    while (!body.empty() && outer(body.back())) body.remove_suffix(1);
    std::string out;
    for (char c : body)
      if (c != ' ') out += c;
    return out;
  }

  // Held by reference, and original_ is a view, so the tokens and the caller's text must outlive
  // the parser.
  const std::vector<std::string>& tokens_;
  std::string_view original_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<Unit, std::string> parse_unit_text(std::string_view text) {
  const std::string normalised = normalise(text);
  // Checked on the normalised text, so a string of blanks counts as empty.
  if (normalised.empty() || count_chars(normalised) > kMaxUnitChars)
    return std::unexpected("empty or oversized unit");
  const auto tokens = Tokenizer(collect_chars(normalised)).run();
  // Quotes the text as the caller gave it, not the normalised form.
  if (!tokens) return std::unexpected("not a unit: " + std::string(text));
  return UnitParser(*tokens, text).parse();
}

}  // namespace nuvo
