#include "json.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "num/float_text.h"
#include "panic.h"
#include "text.h"

namespace nuvo {

namespace {

// The bytes that a JSON string literal holds only escaped: the control
// characters, the quote and the backslash.
constexpr std::array<bool, 256> kEscapedBytes = [] {
  std::array<bool, 256> escaped{};
  for (std::size_t c = 0; c < escaped.size(); ++c) escaped[c] = c < 0x20 || c == '"' || c == '\\';
  return escaped;
}();

// Whether any of the eight bytes of w needs attention in a string literal:
// an escaped byte or a byte of a multibyte character. Each term is Mycroft's
// zero-byte test, (w - 0x01..) & ~w & 0x80.., widened to a byte below a bound
// (zero, after the xor, for the quote and the backslash); its borrows can
// mark only bytes above a true hit.
constexpr bool needs_attention(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  return (((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | w) &
         kHighs;
}

// Problems of a number's text found by scan_number.
enum class NumberProblem : std::uint8_t { None, NotANumber, LeadingZero, DigitAfterMinus, DigitAfterPoint, DigitInExponent };

// Scans one JSON number starting at `pos`: "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)?
// ([eE] [+-]? [0-9]+)?. On success returns None and sets `end` past the number;
// on failure returns the problem and sets `end` to the offending position.
NumberProblem scan_number(std::string_view s, std::size_t pos, std::size_t& end) noexcept {
  const std::size_t n = s.size();
  if (pos < n && s[pos] == '-') {
    ++pos;
    if (pos >= n || !is_ascii_digit(s[pos])) {
      end = pos;
      return NumberProblem::DigitAfterMinus;
    }
  }
  if (pos >= n || !is_ascii_digit(s[pos])) {
    end = pos;
    return NumberProblem::NotANumber;
  }
  if (s[pos] == '0') {
    ++pos;
    if (pos < n && is_ascii_digit(s[pos])) {
      end = pos;
      return NumberProblem::LeadingZero;
    }
  } else {
    while (pos < n && is_ascii_digit(s[pos])) ++pos;
  }
  if (pos < n && s[pos] == '.') {
    ++pos;
    if (pos >= n || !is_ascii_digit(s[pos])) {
      end = pos;
      return NumberProblem::DigitAfterPoint;
    }
    while (pos < n && is_ascii_digit(s[pos])) ++pos;
  }
  if (pos < n && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < n && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (pos >= n || !is_ascii_digit(s[pos])) {
      end = pos;
      return NumberProblem::DigitInExponent;
    }
    while (pos < n && is_ascii_digit(s[pos])) ++pos;
  }
  end = pos;
  return NumberProblem::None;
}

int hex_value(char c) noexcept {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void wrong_kind(const char* wanted) {
  panic(std::string("JSON value is not ") + wanted);
}

}  // namespace

// ------------------------------------------------------------------ document

Json Json::boolean(bool value) {
  Json j;
  j.value_.emplace<bool>(value);
  return j;
}

Json Json::number(std::string_view text) {
  if (!is_json_number_text(text)) panic("not a JSON number text: \"" + std::string(text) + "\"");
  Json j;
  j.value_.emplace<NumberText>(NumberText{std::string(text)});
  return j;
}

Json Json::integer(std::int64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  Json j;
  j.value_.emplace<NumberText>(NumberText{std::string(buf, r.ptr)});
  return j;
}

Json Json::real(double value) {
  if (!std::isfinite(value)) return Json();
  Json j;
  j.value_.emplace<Real>(Real{value});
  return j;
}

Json Json::string(std::string text) {
  Json j;
  j.value_.emplace<std::string>(std::move(text));
  return j;
}

Json Json::array() { return array(JsonArray{}); }

Json Json::array(JsonArray items) {
  Json j;
  j.value_.emplace<JsonArray>(std::move(items));
  return j;
}

Json Json::reals(std::vector<double> values) {
  Json j;
  const std::size_t n = values.size();
  j.value_.emplace<Packed>(
      Packed{std::make_shared<PackedNumbers>(PackedNumbers{std::move(values), std::vector<bool>(n, false)})});
  return j;
}

Json Json::object() { return object(JsonObject{}); }

Json Json::object(JsonObject members) {
  Json j;
  j.value_.emplace<JsonObject>(std::move(members));
  return j;
}

bool Json::as_bool() const {
  if (const auto* b = std::get_if<bool>(&value_)) return *b;
  wrong_kind("a boolean");
}

std::string Json::number_text() const {
  if (const auto* n = std::get_if<NumberText>(&value_)) return n->text;
  if (const auto* r = std::get_if<Real>(&value_)) return float_repr(r->value);
  wrong_kind("a number");
}

void Json::append_number_text(std::string& out) const {
  if (const auto* r = std::get_if<Real>(&value_)) {
    append_float_repr(out, r->value);
  } else if (const auto* n = std::get_if<NumberText>(&value_)) {
    out += n->text;
  } else {
    wrong_kind("a number");
  }
}

const double* Json::real_value() const noexcept {
  const auto* r = std::get_if<Real>(&value_);
  return r == nullptr ? nullptr : &r->value;
}

const std::string& Json::as_string() const {
  if (const auto* s = std::get_if<std::string>(&value_)) return *s;
  wrong_kind("a string");
}

std::string& Json::as_string() {
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  wrong_kind("a string");
}

// Long arrays of results hold one Json an item: packing must not make every
// Json larger than a string and its tag.
static_assert(sizeof(Json) <= sizeof(std::string) + sizeof(std::size_t));

void Json::unpack() const {
  if (value_.index() == kUnheldIndex) panic("the items of a JSON array too long to hold were not kept");
  const auto* packed = std::get_if<Packed>(&value_);
  if (packed == nullptr) return;
  const PackedNumbers& numbers = *packed->numbers;
  JsonArray items;
  items.reserve(numbers.values.size());
  for (std::size_t i = 0; i < numbers.values.size(); ++i) {
    const double x = numbers.values[i];
    items.push_back(numbers.integral[i] ? integer(static_cast<std::int64_t>(x)) : real(x));
  }
  value_.emplace<JsonArray>(std::move(items));
}

std::pair<const std::vector<double>*, const std::vector<bool>*> Json::packed() const noexcept {
  const auto* packed = std::get_if<Packed>(&value_);
  if (packed == nullptr) return {nullptr, nullptr};
  return {&packed->numbers->values, &packed->numbers->integral};
}

const std::vector<double>* Json::packed_numbers() const noexcept {
  const auto* packed = std::get_if<Packed>(&value_);
  return packed == nullptr ? nullptr : &packed->numbers->values;
}

std::optional<std::size_t> Json::unheld_length() const noexcept {
  const auto* unheld = std::get_if<Unheld>(&value_);
  if (unheld == nullptr) return std::nullopt;
  return unheld->length;
}

const JsonArray& Json::items() const {
  unpack();
  if (const auto* a = std::get_if<JsonArray>(&value_)) return *a;
  wrong_kind("an array");
}

JsonArray& Json::items() {
  unpack();
  if (auto* a = std::get_if<JsonArray>(&value_)) return *a;
  wrong_kind("an array");
}

const JsonObject& Json::members() const {
  if (const auto* o = std::get_if<JsonObject>(&value_)) return *o;
  wrong_kind("an object");
}

JsonObject& Json::members() {
  if (auto* o = std::get_if<JsonObject>(&value_)) return *o;
  wrong_kind("an object");
}

const Json* Json::find(std::string_view key) const noexcept {
  const auto* o = std::get_if<JsonObject>(&value_);
  if (o == nullptr) return nullptr;
  for (const JsonMember& m : *o) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

Json* Json::find(std::string_view key) noexcept {
  return const_cast<Json*>(std::as_const(*this).find(key));
}

const Json* Json::item(std::size_t index) const noexcept {
  if (!is_array()) return nullptr;
  const JsonArray& a = items();
  return index < a.size() ? &a[index] : nullptr;
}

std::optional<std::int64_t> Json::number_as_int64() const noexcept {
  // A real's text always has a point or an exponent.
  const auto* n = std::get_if<NumberText>(&value_);
  if (n == nullptr) return std::nullopt;
  const std::string& t = n->text;
  if (t.find_first_of(".eE") != std::string::npos) return std::nullopt;
  std::int64_t value = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

std::optional<double> Json::number_as_double() const noexcept {
  // A real's shortest text reads back as its double.
  if (const auto* r = std::get_if<Real>(&value_)) return r->value;
  const auto* n = std::get_if<NumberText>(&value_);
  if (n == nullptr) return std::nullopt;
  return read_decimal_literal(n->text);
}

void Json::push_back(Json value) { items().push_back(std::move(value)); }

void Json::add(std::string key, Json value) { members().emplace_back(std::move(key), std::move(value)); }

void Json::set(std::string_view key, Json value) {
  JsonObject& o = members();
  for (JsonMember& m : o) {
    if (m.key == key) {
      m.value = std::move(value);
      return;
    }
  }
  o.push_back(JsonMember{std::string(key), std::move(value)});
}

bool operator==(const Json& a, const Json& b) noexcept {
  if (a.value_.index() == Json::kUnheldIndex || b.value_.index() == Json::kUnheldIndex) return a.value_ == b.value_;
  // A packed array equals the same items unpacked (0.0 and -0.0 differ in
  // their texts, so the doubles are not compared as numbers).
  if (a.value_.index() == Json::kPackedIndex || b.value_.index() == Json::kPackedIndex)
    return a.is_array() && b.is_array() && a.items() == b.items();
  const auto* real_a = std::get_if<Json::Real>(&a.value_);
  const auto* real_b = std::get_if<Json::Real>(&b.value_);
  // Two reals have the same text exactly when they are the same double.
  if (real_a != nullptr && real_b != nullptr)
    return std::bit_cast<std::uint64_t>(real_a->value) == std::bit_cast<std::uint64_t>(real_b->value);
  if (real_a != nullptr || real_b != nullptr) return a.is_number() && b.is_number() && a.number_text() == b.number_text();
  return a.value_ == b.value_;
}

// ------------------------------------------------------------------- reading

std::string JsonError::text() const {
  return message + ": line " + std::to_string(line) + " column " + std::to_string(column);
}

bool is_json_number_text(std::string_view text) noexcept {
  std::size_t end = 0;
  return scan_number(text, 0, end) == NumberProblem::None && end == text.size();
}

namespace {

// The double that keeps a number's text, and whether the text is an
// integer's: digits of an integer within 2^53 (not "-0"), or the shortest
// text of a finite double. Nothing for any other number text.
std::optional<std::pair<double, bool>> packable_number(std::string_view text) {
  constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;
  if (text.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text == "-0") return std::nullopt;
    if (n > kExactLimit || n < -kExactLimit) return std::nullopt;
    return std::pair{static_cast<double>(n), true};
  }
  const std::optional<double> x = read_decimal_literal(text);
  if (!x || !std::isfinite(*x) || float_repr(*x) != text) return std::nullopt;
  return std::pair{*x, false};
}

// The items an array holds by their texts before a long one is held by its
// numbers' values alone.
constexpr std::size_t kTextKeptItems = 4096;

// A number's value, packed as the packable_number of its shortest text would
// be; nothing past the double range.
std::optional<std::pair<double, bool>> number_value(std::string_view text) {
  if (const auto kept = packable_number(text)) return kept;
  const std::optional<double> x = read_decimal_literal(text);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return std::pair{*x, false};
}

}  // namespace

class JsonReader {
 public:
  JsonReader(std::string_view text, JsonNumbers numbers, std::size_t max_items)
      : s_(text), pack_(numbers == JsonNumbers::Packed), max_items_(max_items) {}

  std::expected<Json, JsonError> read() {
    Json result;
    skip_ws();
    if (read_value(result)) {
      skip_ws();
      if (pos_ == s_.size()) return result;
      fail(pos_, "Extra data");
    }
    return std::unexpected(located_error());
  }

 private:
  std::string_view s_;
  bool pack_ = false;
  std::size_t max_items_ = kAllJsonItems;
  std::size_t held_ = 0;  // array items held so far, over the whole document
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t error_pos_ = 0;
  const char* error_message_ = "";

  bool at_end() const noexcept { return pos_ >= s_.size(); }
  char peek() const noexcept { return at_end() ? '\0' : s_[pos_]; }

  bool fail(std::size_t at, const char* message) noexcept {
    error_pos_ = at;
    error_message_ = message;
    return false;
  }

  JsonError located_error() const {
    JsonError e;
    e.message = error_message_;
    std::size_t line_start = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < error_pos_; ++i) {
      if (s_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    // Everything before the error position is well-formed UTF-8: the reader
    // stops at the first bad byte.
    e.line = line;
    e.column = count_chars(s_.substr(line_start, error_pos_ - line_start)) + 1;
    return e;
  }

  void skip_ws() noexcept {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++pos_;
    }
  }

  bool literal(std::string_view word) noexcept {
    if (s_.substr(pos_, word.size()) != word) return fail(pos_, "Expecting value");
    pos_ += word.size();
    return true;
  }

  bool read_value(Json& out) {
    switch (peek()) {
      case '{':
        return read_object(out);
      case '[':
        return read_array(out);
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out.value_.emplace<std::string>(std::move(text));
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out.value_.emplace<bool>(true);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out.value_.emplace<bool>(false);
        return true;
      case 'n':
        return literal("null");
      default:
        return read_number(out);
    }
  }

  bool read_number(Json& out) {
    std::size_t end = 0;
    switch (scan_number(s_, pos_, end)) {
      case NumberProblem::None:
        break;
      case NumberProblem::NotANumber:
        return fail(pos_, "Expecting value");
      case NumberProblem::LeadingZero:
        return fail(end, "Leading zeros are not allowed");
      case NumberProblem::DigitAfterMinus:
        return fail(end, "Expecting digit after '-'");
      case NumberProblem::DigitAfterPoint:
        return fail(end, "Expecting digit after '.'");
      case NumberProblem::DigitInExponent:
        return fail(end, "Expecting digit in exponent");
    }
    out.value_.emplace<Json::NumberText>(Json::NumberText{std::string(s_.substr(pos_, end - pos_))});
    pos_ = end;
    return true;
  }

  bool enter(std::size_t at) noexcept {
    if (++depth_ > kJsonMaxDepth) return fail(at, "Nesting too deep");
    return true;
  }

  bool read_array(Json& out) {
    const std::size_t open = pos_;
    if (!enter(open)) return false;
    ++pos_;
    if (pack_) {
      out.value_.emplace<Json::Packed>(Json::Packed{std::make_shared<Json::PackedNumbers>()});
    } else {
      out.value_.emplace<JsonArray>();
    }
    skip_ws();
    if (peek() == ']') {
      ++pos_;
      --depth_;
      return true;
    }
    for (;;) {
      Json item;
      if (!read_value(item)) return false;
      if (auto* unheld = std::get_if<Json::Unheld>(&out.value_)) {
        unheld->length += values_in(item);
      } else if (held_ == max_items_) {
        // Past the bound: the items read are let go and the rest only counted.
        const std::size_t length = values_in(out) + values_in(item);
        out.value_.emplace<Json::Unheld>(Json::Unheld{length});
      } else {
        add_item(out, std::move(item));
        ++held_;
      }
      skip_ws();
      const char c = peek();
      if (c == ']') {
        ++pos_;
        --depth_;
        return true;
      }
      if (at_end() || c != ',') return fail(pos_, "Expecting ',' delimiter");
      const std::size_t comma = pos_++;
      skip_ws();
      if (peek() == ']') return fail(comma, "Illegal trailing comma before end of array");
    }
  }

  // The values an array holds, counted through the arrays inside it; 1 for
  // any other value.
  static std::size_t values_in(const Json& value) {
    if (const auto* unheld = std::get_if<Json::Unheld>(&value.value_)) return unheld->length;
    if (const auto* packed = std::get_if<Json::Packed>(&value.value_)) return packed->numbers->values.size();
    const auto* items = std::get_if<JsonArray>(&value.value_);
    if (items == nullptr) return 1;
    std::size_t count = 0;
    for (const Json& item : *items) count += values_in(item);
    return count;
  }

  // Appends an item to the array being read: a packable number keeps the
  // array packed while every item before it was one too; any other item
  // unpacks it. An array of kTextKeptItems numbers or more is held by their
  // values alone, whatever their texts: item by item it would hold some 80
  // bytes a number where a request's lists are charged for their doubles.
  void add_item(Json& array, Json item) const {
    if (auto* packed = std::get_if<Json::Packed>(&array.value_)) {
      if (const auto* number = std::get_if<Json::NumberText>(&item.value_)) {
        std::optional<std::pair<double, bool>> kept = packable_number(number->text);
        if (!kept && packed->numbers->values.size() >= kTextKeptItems) kept = number_value(number->text);
        if (kept) {
          packed->numbers->values.push_back(kept->first);
          packed->numbers->integral.push_back(kept->second);
          return;
        }
      }
      array.unpack();
    }
    JsonArray& items = std::get<JsonArray>(array.value_);
    items.push_back(std::move(item));
    if (items.size() == kTextKeptItems) repack(array);
  }

  // The numbers of an array unpacked by a text other than the shortest, packed
  // again by their values once it is long (those packed before it unpacked
  // too); an array holding anything else stays as it is.
  void repack(Json& array) const {
    if (!pack_) return;
    Json::PackedNumbers numbers;
    for (const Json& item : std::get<JsonArray>(array.value_)) {
      std::optional<std::pair<double, bool>> kept;
      if (const double* real = item.real_value()) {
        kept = std::pair{*real, false};
      } else if (const auto* number = std::get_if<Json::NumberText>(&item.value_)) {
        kept = number_value(number->text);
      }
      if (!kept) return;
      numbers.values.push_back(kept->first);
      numbers.integral.push_back(kept->second);
    }
    array.value_.emplace<Json::Packed>(Json::Packed{std::make_shared<Json::PackedNumbers>(std::move(numbers))});
  }

  bool read_object(Json& out) {
    const std::size_t open = pos_;
    if (!enter(open)) return false;
    ++pos_;
    JsonObject& members = out.value_.emplace<JsonObject>();
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      --depth_;
      return true;
    }
    for (;;) {
      if (peek() != '"' || at_end()) return fail(pos_, "Expecting property name enclosed in double quotes");
      JsonMember& m = members.emplace_back();
      if (!read_string(m.key)) return false;
      skip_ws();
      if (peek() != ':' || at_end()) return fail(pos_, "Expecting ':' delimiter");
      ++pos_;
      skip_ws();
      if (!read_value(m.value)) return false;
      skip_ws();
      const char c = peek();
      if (c == '}') {
        ++pos_;
        --depth_;
        return true;
      }
      if (at_end() || c != ',') return fail(pos_, "Expecting ',' delimiter");
      const std::size_t comma = pos_++;
      skip_ws();
      if (peek() == '}') return fail(comma, "Illegal trailing comma before end of object");
    }
  }

  // Reads four hex digits after "\u", pos_ pointing at the 'u'. Like Python,
  // a bad escape is reported at its 'u'.
  bool read_hex4(std::uint32_t& cp) noexcept {
    if (s_.size() - pos_ < 5) return fail(pos_, "Invalid \\uXXXX escape");
    std::uint32_t v = 0;
    for (std::size_t i = 1; i <= 4; ++i) {
      const int h = hex_value(s_[pos_ + i]);
      if (h < 0) return fail(pos_, "Invalid \\uXXXX escape");
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    pos_ += 5;
    cp = v;
    return true;
  }

  bool read_string(std::string& out) {
    const std::size_t open = pos_++;
    const std::size_t n = s_.size();
    for (;;) {
      // Copy the longest run of characters that need no attention.
      const std::size_t run = pos_;
      std::size_t end = run;
      for (std::uint64_t word = 0; n - end >= sizeof word; end += sizeof word) {
        std::memcpy(&word, s_.data() + end, sizeof word);
        if (needs_attention(word)) break;
      }
      while (end < n) {
        const auto c = static_cast<unsigned char>(s_[end]);
        if (c >= 0x80 || kEscapedBytes[c]) break;
        ++end;
      }
      out.append(s_.data() + run, end - run);
      pos_ = end;
      if (pos_ >= n) return fail(open, "Unterminated string");
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail(pos_, "Invalid control character in string");
      if (c >= 0x80) {
        // A byte that starts no well-formed sequence is passed over alone.
        std::size_t end_of_char = pos_;
        decode_multibyte_char(s_, end_of_char);
        if (end_of_char == pos_ + 1) return fail(pos_, "Invalid UTF-8 in string");
        out.append(s_.data() + pos_, end_of_char - pos_);
        pos_ = end_of_char;
        continue;
      }
      // A backslash escape.
      const std::size_t backslash = pos_++;
      if (pos_ >= n) return fail(open, "Unterminated string");
      const char e = s_[pos_];
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!read_hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(backslash, "Lone surrogate in \\uXXXX escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s_.substr(pos_, 2) != "\\u") return fail(backslash, "Lone surrogate in \\uXXXX escape");
            ++pos_;
            std::uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(backslash, "Lone surrogate in \\uXXXX escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          continue;
        }
        default:
          return fail(backslash, "Invalid \\escape");
      }
      out.push_back(plain);
      ++pos_;
    }
  }
};

std::expected<Json, JsonError> parse_json(std::string_view text, JsonNumbers numbers, std::size_t max_items) {
  return JsonReader(text, numbers, max_items).read();
}

// ------------------------------------------------------------------- writing

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const std::size_t n = text.size();
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kEscapedBytes[c]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(esc, sizeof esc);
      }
    }
  }
  out.append(text.data() + run, n - run);
  out.push_back('"');
}

namespace {

// A compact separator is one character: pushed, not appended as a text.
void append_separator(std::string& out, std::string_view separator) {
  if (separator.size() == 1) {
    out.push_back(separator.front());
  } else {
    out += separator;
  }
}

// Writes the run of reals that starts at items[first], each after a
// separator unless it opens the array, into room taken once for the rest of
// the array (a long result list is mostly such a run), their doubles handed
// over in chunks; gives the index past the run.
std::size_t write_reals(std::string& out, const JsonArray& items, std::size_t first, std::string_view comma) {
  std::size_t i = first;
  const std::size_t start = out.size();
  const std::size_t room = (items.size() - first) * (kLongestFloatRepr + comma.size()) + kFloatReprRoom;
  out.resize_and_overwrite(start + room, [&](char* text, std::size_t) {
    char* p = text + start;
    constexpr std::size_t kChunk = 256;
    double chunk[kChunk];
    while (i < items.size() && items[i].real_value() != nullptr) {
      std::size_t count = 0;
      for (; count < kChunk && i + count < items.size(); ++count) {
        const double* x = items[i + count].real_value();
        if (x == nullptr) break;
        chunk[count] = *x;
      }
      if (i > 0) {
        std::memcpy(p, comma.data(), comma.size());
        p += comma.size();
      }
      p = write_float_reprs(p, std::span<const double>(chunk, count), comma);
      i += count;
    }
    return static_cast<std::size_t>(p - text);
  });
  return i;
}

// Writes the items of a packed array: integers by their digits, other finite
// doubles by their shortest text in runs, NaN and the infinities as null.
void write_packed(std::string& out, const std::vector<double>& values, const std::vector<bool>& integral,
                  std::string_view comma) {
  const std::size_t start = out.size();
  const std::size_t room = values.size() * (kLongestFloatRepr + comma.size()) + kFloatReprRoom;
  out.resize_and_overwrite(start + room, [&](char* text, std::size_t) {
    char* p = text + start;
    for (std::size_t i = 0; i < values.size();) {
      if (i > 0) {
        std::memcpy(p, comma.data(), comma.size());
        p += comma.size();
      }
      const double x = values[i];
      if (integral[i]) {
        p = std::to_chars(p, p + kLongestFloatRepr, static_cast<std::int64_t>(x)).ptr;
        ++i;
      } else if (!std::isfinite(x)) {
        std::memcpy(p, "null", 4);
        p += 4;
        ++i;
      } else {
        std::size_t end = i + 1;
        while (end < values.size() && !integral[end] && std::isfinite(values[end])) ++end;
        p = write_float_reprs(p, std::span<const double>(values.data() + i, end - i), comma);
        i = end;
      }
    }
    return static_cast<std::size_t>(p - text);
  });
}

void write_value(std::string& out, const Json& v, std::string_view comma, std::string_view colon) {
  switch (v.kind()) {
    case JsonKind::Null:
      out += "null";
      return;
    case JsonKind::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case JsonKind::Number:
      v.append_number_text(out);
      return;
    case JsonKind::String:
      write_json_string(out, v.as_string());
      return;
    case JsonKind::Array: {
      if (const auto [values, integral] = v.packed(); values != nullptr) {
        out.push_back('[');
        write_packed(out, *values, *integral, comma);
        out.push_back(']');
        return;
      }
      const JsonArray& items = v.items();
      out.push_back('[');
      for (std::size_t i = 0; i < items.size();) {
        if (items[i].real_value() != nullptr) {
          i = write_reals(out, items, i, comma);
          continue;
        }
        if (i > 0) append_separator(out, comma);
        write_value(out, items[i], comma, colon);
        ++i;
      }
      out.push_back(']');
      return;
    }
    case JsonKind::Object: {
      out.push_back('{');
      bool first = true;
      for (const JsonMember& m : v.members()) {
        if (!first) append_separator(out, comma);
        first = false;
        write_json_string(out, m.key);
        append_separator(out, colon);
        write_value(out, m.value, comma, colon);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void write_json(std::string& out, const Json& value, JsonStyle style) {
  if (style == JsonStyle::Python) {
    write_value(out, value, ", ", ": ");
  } else {
    write_value(out, value, ",", ":");
  }
}

std::string json_text(const Json& value, JsonStyle style) {
  // Objects and arrays, answers above all, mostly take a few hundred bytes:
  // starting there spares the early rounds of regrowth.
  constexpr std::size_t kDocumentCapacity = 512;
  std::string out;
  if (value.is_object() || value.is_array()) out.reserve(kDocumentCapacity);
  write_json(out, value, style);
  return out;
}

}  // namespace nuvo
