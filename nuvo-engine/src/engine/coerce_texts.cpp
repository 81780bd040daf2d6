#include "engine/coerce_texts.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "pyre/match.h"
#include "pyre/methods.h"
#include "pyre/pattern.h"
#include "text.h"

namespace nuvo {

namespace {

constexpr std::string_view kMinusSign = "\u2212";

constexpr std::string_view kEdgeSeparator = R"([;,]\s*)";
// Names without blanks or dashes around one "-" or "–" (en dash).
constexpr std::string_view kDashEdge =
    "\\s*([^\\s\\-\u2013]+)\\s*[-\u2013]\\s*([^\\s\\-\u2013]+)"
    "(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
// Two blank-separated tokens.
constexpr std::string_view kSpaceEdge =
    "\\s*(\\S+)\\s+(\\S+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";

using EdgeRow = std::vector<std::string>;

// Which ASCII characters end a list item: ",", ";" and white space (tab to
// carriage return, and space). Long lists are mostly ASCII, so these are
// looked up rather than tested one by one.
constexpr std::array<bool, 0x80> kAsciiItemEnds = [] {
  std::array<bool, 0x80> ends{};
  for (char32_t c = 0; c < ends.size(); ++c) ends[c] = c == U',' || c == U';' || c == U' ' || (c >= U'\t' && c <= U'\r');
  return ends;
}();

bool ends_item(char32_t c) { return c < kAsciiItemEnds.size() ? kAsciiItemEnds[c] : is_white_space(c); }

// 10^0 .. 10^22, every one a double.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal at p ([-]digits[.digits][e[+-]digits], a digit somewhere
// before the exponent) that ends the text or is followed by an ASCII item
// end, and is a whole number w <= 2^53 times or over 10^k with k <= 22. Both
// are doubles, so one IEEE multiplication or division rounds the exact value
// once: the correctly rounded double any correct reader gives (Clinger's
// fast path, 1990). Sets value and gives the end of the decimal; null for
// any other text.
const char* read_short_decimal(const char* p, const char* const end, double& value) {
  constexpr std::uint64_t kMaxExactWhole = std::uint64_t{1} << 53;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  // Leading zeros, of the whole part and then of the fraction, add no digit.
  while (p != end && *p == '0') ++p;
  const char* counted = p;
  std::uint64_t whole = 0;
  for (; p != end && is_ascii_digit(*p); ++p) whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
  std::ptrdiff_t digits = p - counted;
  bool any_digit = p != start;
  int exponent = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    if (whole == 0)
      while (p != end && *p == '0') ++p;
    counted = p;
    for (; p != end && is_ascii_digit(*p); ++p) whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
    digits += p - counted;
    any_digit = any_digit || p != fraction;
    exponent = -static_cast<int>(p - fraction);
  }
  if (!any_digit || digits > 19) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative_exponent = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    const char* const first = p;
    int written = 0;
    for (; p != end && is_ascii_digit(*p) && p - first < 4; ++p) written = written * 10 + (*p - '0');
    if (p == first || (p != end && is_ascii_digit(*p))) return nullptr;
    exponent += negative_exponent ? -written : written;
  }
  if (p != end) {
    const auto next = static_cast<unsigned char>(*p);
    if (next >= kAsciiItemEnds.size() || !kAsciiItemEnds[next]) return nullptr;
  }
  if (whole > kMaxExactWhole || exponent < -22 || exponent > 22) return nullptr;
  const double w = static_cast<double>(whole);
  const double magnitude = exponent >= 0 ? w * kExactPowersOfTen[exponent] : w / kExactPowersOfTen[-exponent];
  value = negative ? -magnitude : magnitude;
  return p;
}

// The groups of a full match of the piece that took part (u, v and the
// weight text when given), or None when the pattern does not match.
std::expected<std::optional<EdgeRow>, PyError> match_edge(const PyValue& pattern, const PyValue& piece) {
  NUVO_TRY(match, re_match(pattern_of(pattern), MatchMode::Fullmatch, piece, 0));
  if (match.kind() == Kind::None) return std::nullopt;
  NUVO_TRY(groups, match_method(match_of(match), "groups", {}));
  EdgeRow row;
  for (const PyValue& group : seq_items(groups))
    if (group.kind() == Kind::Str) row.push_back(str_text(group));
  return row;
}

}  // namespace

bool looks_like_integer(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.starts_with('+') || t.starts_with('-')) {
    t.remove_prefix(1);
  } else if (t.starts_with(kMinusSign)) {
    t.remove_prefix(kMinusSign.size());
  }
  if (t.empty() || !is_ascii_digit(t.front())) return false;
  for (char c : t)
    if (!is_ascii_digit(c) && c != ',' && c != '_') return false;
  return true;
}

std::vector<std::string_view> split_list_text(std::string_view text) {
  std::vector<std::string_view> pieces;
  ListTextItems items(text);
  while (const std::optional<std::string_view> piece = items.next()) pieces.push_back(*piece);
  return pieces;
}

ListTextItems::ListTextItems(std::string_view text) : text_(trim_white_space(text)) {
  if (text_.size() >= 2 && text_.front() == '[' && text_.back() == ']') text_ = text_.substr(1, text_.size() - 2);
}

void ListTextItems::skip_item_ends() {
  for (std::size_t i = at_; i < text_.size(); at_ = i)
    if (!ends_item(decode_char(text_, i))) return;
}

std::optional<std::string_view> ListTextItems::next() {
  skip_item_ends();
  if (at_ == text_.size()) return std::nullopt;
  const std::size_t start = at_;
  for (std::size_t i = at_; i < text_.size(); at_ = i)
    if (ends_item(decode_char(text_, i))) break;
  return text_.substr(start, at_ - start);
}

bool ListTextItems::read_plain_number(double& value) {
  skip_item_ends();
  const char* const end = text_.data() + text_.size();
  const char* p = text_.data() + at_;
  // The first character float() allows after its sign: a digit or a point.
  const char* first = p != end && *p == '-' ? p + 1 : p;
  if (first == end || !(is_ascii_digit(*first) || *first == '.')) return false;
  if (const char* const stop = read_short_decimal(p, end, value)) {
    at_ = static_cast<std::size_t>(stop - text_.data());
    return true;
  }
  const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec != std::errc()) return false;
  std::size_t after = static_cast<std::size_t>(stop - text_.data());
  if (after != text_.size() && !ends_item(decode_char(text_, after))) return false;
  at_ = static_cast<std::size_t>(stop - text_.data());
  return true;
}

void ListTextItems::read_plain_numbers(std::vector<double>& out, std::size_t max_size) {
  double value = 0.0;
  while (out.size() < max_size && read_plain_number(value)) out.push_back(value);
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
        i = k;
        continue;
      }
    }
    append_utf8(row, chars[i]);
  }
  end_row();
  return rows;
}

std::expected<std::vector<std::vector<std::string>>, EdgeTextError> read_edge_text(std::string_view text) {
  // A failure of the pattern service passes up as the error's PyError side.
  NUVO_TRY(separator, compile_pattern(kEdgeSeparator, 0));
  NUVO_TRY(dash, compile_pattern(kDashEdge, 0));
  NUVO_TRY(space, compile_pattern(kSpaceEdge, 0));
  NUVO_TRY(pieces, re_split(pattern_of(separator), trim_white_space(text), 0));

  std::vector<EdgeRow> rows;
  for (const PyValue& piece : seq_items(pieces)) {
    if (piece.kind() != Kind::Str) return std::unexpected(type_error("an edge piece is not a str"));
    if (trim_white_space(str_text(piece)).empty()) continue;
    NUVO_TRY(row, match_edge(dash, piece));
    if (!row) {
      NUVO_TRY(spaced, match_edge(space, piece));
      row = std::move(spaced);
    }
    if (!row) return std::unexpected(UnreadableEdge{str_text(piece)});
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace nuvo
