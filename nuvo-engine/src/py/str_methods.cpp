/*
 * Runs Python's string methods on UTF-8 text. str_method finds the name in a fixed table and calls
 * its handler with the text and the argument list; the handler checks its arguments through
 * str_arg or to_index and returns a new value or a Python error. Callers give and receive
 * positions and widths in code points while the searching works on byte offsets, so the handlers
 * convert between the two. Stripping, splitting and the character tests decode through next_char
 * and prev_char, and case mapping goes to ICU.
 */
#include "py/str_methods.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panic.h"
#include "py/convert.h"
#include "py/iter.h"
#include "text.h"

namespace nuvo {

namespace {

using Args = std::span<const PyValue>;

constexpr char32_t kReplacement = 0xFFFD;

// UTF-8 continuation bytes have the top bits 10. In the two bytes C3 A9 of "é", C3 masks to C0 and
// is a lead byte, while A9 masks to 80 and is a continuation.
bool is_continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// Decodes the code point at text[i] and moves i past it; a byte that does not
// start a well-formed sequence reads as U+FFFD and is passed alone.
char32_t next_char(std::string_view text, std::size_t& i) {
  // The ICU macro works on unsigned bytes and reads bytes[i] before any length check, so i must be
  // below the text's size on entry.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(bytes, i, length, c);
  return static_cast<char32_t>(c);
}

// Decodes the code point that ends just before `end` (not reaching back past
// `begin`) and moves end to its first byte.
char32_t prev_char(std::string_view text, std::size_t begin, std::size_t& end) {
  // The caller guarantees end > begin. The loop steps back over at most three continuation bytes,
  // as a UTF-8 sequence has at most four bytes.
  std::size_t start = end - 1;
  while (start > begin && end - start < 4 && is_continuation(text[start])) --start;
  std::size_t next = start;
  char32_t c = next_char(text, next);
  // Decoding forward must land exactly on end; otherwise the last byte is not part of the sequence
  // found. For C3 A9 A9 the walk reaches C3, which decodes to two bytes and not three, so the
  // final A9 is taken alone as U+FFFD.
  if (next != end) {
    start = end - 1;
    c = kReplacement;
  }
  end = start;
  return c;
}

// The byte offset of code point k; the text's size when k is its length.
// Counts lead bytes, as count_chars does.
std::size_t byte_offset(std::string_view text, std::size_t k) {
  // In "éa", k = 1 is used up by the lead byte at 0, byte 1 is skipped, and the lead byte at 2 is
  // returned.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (k == 0) return i;
    --k;
  }
  return text.size();
}

// Repeats a whole piece, so a fill character of several bytes is never cut; a single byte takes
// the bulk append.
void append_repeated(std::string& out, std::string_view piece, std::size_t count) {
  if (piece.size() == 1) {
    out.append(count, piece.front());
    return;
  }
  for (; count > 0; --count) out += piece;
}

PyResult text_value(std::string_view text) { return make_str(std::string(text)); }

// ---- searching

// The code point where a search starts, or nothing when it starts past the
// end. Absent or None is 0; a negative start counts from the end.
std::expected<std::optional<std::size_t>, PyError> search_start(Args args, std::size_t n) {
  // The start is the second argument, after the substring.
  if (args.size() < 2 || args[1].is(Kind::None)) return std::size_t{0};
  NUVO_TRY(s, to_index(args[1]));
  std::size_t start = 0;
  if (s < 0) {
    // For n = 5, a start of -2 gives back = 2 and start 3, and -9 is clamped to 0. Adding 1 before
    // negating keeps the smallest int64 in range.
    const auto back = static_cast<std::uint64_t>(-(s + 1)) + 1;  // |s| without overflow
    start = back >= n ? 0 : n - back;
  } else {
    // Clamping to n + 1 keeps "past the end" distinct from n itself, which is a valid start where
    // an empty substring still matches.
    start = std::min<std::uint64_t>(n + 1, static_cast<std::uint64_t>(s));
  }
  if (start > n) return std::nullopt;
  return start;
}

// The part of the text that a find, index or count searches, with its byte
// offset in the whole text.
struct Haystack {
  // The whole text, not the tail. The two fields below give the same position, one in bytes and
  // one in code points.
  std::string_view text;
  std::size_t from = 0;
  std::size_t start_char = 0;
};

// The outer error is a bad start argument; the inner nullopt is an ordinary miss, which each
// caller reports in its own way.
std::expected<std::optional<Haystack>, PyError> haystack(std::string_view text, Args args) {
  NUVO_TRY(start, search_start(args, count_chars(text)));
  if (!start) return std::nullopt;
  return Haystack{text, byte_offset(text, *start), *start};
}

// The code-point position of the first occurrence of sub at or after start.
std::expected<std::optional<std::size_t>, PyError> find_position(std::string_view text,
                                                                  Args args) {
  // The substring is checked first, so a wrong type is an error even when the start lies past the
  // end.
  NUVO_TRY(sub, str_arg(args, 0));
  NUVO_TRY(hay, haystack(text, args));
  if (!hay) return std::nullopt;
  const std::size_t at = text.find(sub, hay->from);
  if (at == std::string_view::npos) return std::nullopt;
  // Only the stretch between the start and the match is counted. Finding "b" in "éab" from 1 gives
  // from = 2 and at = 3, so one character is added to start_char and the result is 2.
  return hay->start_char + count_chars(text.substr(hay->from, at - hay->from));
}

// A miss is -1 here, where str_index raises a ValueError.
PyResult str_find(std::string_view text, Args args) {
  NUVO_TRY(pos, find_position(text, args));
  return make_int(pos ? static_cast<std::int64_t>(*pos) : -1);
}

PyResult str_index(std::string_view text, Args args) {
  NUVO_TRY(pos, find_position(text, args));
  if (!pos) return std::unexpected(value_error("substring not found"));
  return make_int(static_cast<std::int64_t>(*pos));
}

PyResult str_count(std::string_view text, Args args) {
  NUVO_TRY(sub, str_arg(args, 0));
  NUVO_TRY(hay, haystack(text, args));
  if (!hay) return make_int(0);
  std::size_t found = 0;
  // An empty substring matches before each remaining character and at the end, so "abc" gives 4.
  // The loop below could not count it, because a step of zero bytes would find the same place
  // forever.
  if (sub.empty()) {
    found = count_chars(text.substr(hay->from)) + 1;
  } else {
    // Resuming after the whole match counts occurrences without overlap: "aa" occurs twice in
    // "aaaa".
    for (std::size_t at = text.find(sub, hay->from); at != std::string_view::npos;
         at = text.find(sub, at + sub.size()))
      ++found;
  }
  return make_int(static_cast<std::int64_t>(found));
}

// ---- replacing, joining, splitting

PyResult str_replace(std::string_view text, Args args) {
  NUVO_TRY(old_text, str_arg(args, 0));
  NUVO_TRY(new_text, str_arg(args, 1));
  std::string out;
  // This case is separate because the search loop below would never move past an empty match.
  if (old_text.empty()) {
    // new goes before every character and once more at the end.
    for (char ch : text) {
      // Inserting before lead bytes only keeps multi-byte characters whole: "éa" with "-" becomes
      // "-é-a-".
      if (!is_continuation(ch)) out += new_text;
      out.push_back(ch);
    }
    out += new_text;
    return make_str(std::move(out));
  }
  // pos is the end of the last match, so inserted text is never searched again: replacing "aa" by
  // "a" in "aaaa" gives "aa".
  std::size_t pos = 0;
  for (std::size_t at = text.find(old_text); at != std::string_view::npos;
       at = text.find(old_text, pos)) {
    out.append(text.substr(pos, at - pos));
    out += new_text;
    pos = at + old_text.size();
  }
  out.append(text.substr(pos));
  return make_str(std::move(out));
}

// The text is the separator and the first argument supplies the items. One item comes out
// unchanged, no items give an empty string, and an item that is not a str fails the whole call.
PyResult str_join(std::string_view text, Args args) {
  if (args.empty()) return std::unexpected(type_error("join"));
  NUVO_TRY(items, iterate_value(args[0]));
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!items[k].is(Kind::Str)) return std::unexpected(type_error("a str is required"));
    if (k > 0) out += text;
    out += str_text(items[k]);
  }
  return make_str(std::move(out));
}

// Runs of white space separate pieces and leave no empty ones: " a  b " gives "a" and "b", and
// blank or empty text gives an empty list.
std::vector<PyValue> split_white_space(std::string_view text) {
  std::vector<PyValue> pieces;
  std::size_t i = 0;
  std::optional<std::size_t> run;  // start of the current run of non-white characters
  while (i < text.size()) {
    // next_char moves i, so the offset of the character itself is saved first; it is where a run
    // starts or stops.
    const std::size_t at = i;
    const bool white = is_white_space(next_char(text, i));
    if (white && run) {
      pieces.push_back(make_str(std::string(text.substr(*run, at - *run))));
      run.reset();
    } else if (!white && !run) {
      run = at;
    }
  }
  // Text that does not end in white space leaves its last run open.
  if (run) pieces.push_back(make_str(std::string(text.substr(*run))));
  return pieces;
}

// An empty separator matches at every character boundary, the ends included.
std::vector<PyValue> split_at_boundaries(std::string_view text) {
  // "ab" gives "", "a", "b", "", and empty text gives two empty strings.
  std::vector<PyValue> pieces{make_str("")};
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    next_char(text, i);
    pieces.push_back(make_str(std::string(text.substr(at, i - at))));
  }
  pieces.push_back(make_str(""));
  return pieces;
}

// Without an argument the split is on white space. With a separator, adjacent, leading and
// trailing ones keep their empty pieces, so "a,,b" gives "a", "", "b" and empty text gives one
// empty string.
PyResult str_split(std::string_view text, Args args) {
  if (args.empty()) return make_list(split_white_space(text));
  NUVO_TRY(sep, str_arg(args, 0));
  if (sep.empty()) return make_list(split_at_boundaries(text));
  std::vector<PyValue> pieces;
  std::size_t pos = 0;
  for (std::size_t at = text.find(sep); at != std::string_view::npos;
       at = text.find(sep, pos)) {
    pieces.push_back(make_str(std::string(text.substr(pos, at - pos))));
    pos = at + sep.size();
  }
  pieces.push_back(make_str(std::string(text.substr(pos))));
  return make_list(std::move(pieces));
}

// ---- stripping

enum class Ends { Left, Right, Both };

// Drops code points from the chosen ends while drop accepts them. The result is a view into text,
// so the text must outlive it.
template <class Drop>
std::string_view strip_ends(std::string_view text, Ends ends, Drop drop) {
  std::size_t begin = 0;
  if (ends != Ends::Right) {
    while (begin < text.size()) {
      std::size_t next = begin;
      if (!drop(next_char(text, next))) break;
      begin = next;
    }
  }
  std::size_t end = text.size();
  if (ends != Ends::Left) {
    // begin is already past the left part, so text that is dropped entirely ends as an empty view
    // and prev_char is never called with an empty range.
    while (end > begin) {
      std::size_t prev = end;
      if (!drop(prev_char(text, begin, prev))) break;
      end = prev;
    }
  }
  return text.substr(begin, end - begin);
}

PyResult strip_method(std::string_view text, Args args, Ends ends) {
  if (args.empty()) return text_value(strip_ends(text, ends, is_white_space));
  NUVO_TRY(chars_text, str_arg(args, 0));
  // The argument is a set of characters, not a prefix or suffix: stripping "xy" from "yxaxy"
  // leaves "a". An empty argument strips nothing.
  const std::vector<char32_t> chars = collect_chars(chars_text);
  return text_value(strip_ends(text, ends, [&chars](char32_t c) {
    return std::find(chars.begin(), chars.end(), c) != chars.end();
  }));
}

// ---- case

enum class Case { Upper, Lower };

// Full Unicode case mapping in the root locale: one character may become
// several, and a capital sigma at the end of a word takes the final form.
std::string map_case(std::string_view text, Case to) {
  std::string out;
  // This is a first estimate only, since the mapped text can be longer: "ß" becomes "SS". The sink
  // lets the string grow.
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  const icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  if (to == Case::Upper)
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
  else
    icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
  // A failure here is treated as an internal fault, not returned as a Python error.
  if (U_FAILURE(status)) panic("case mapping failed");
  return out;
}

// One space-separated piece: its first character upper-cased, the rest
// lower-cased. The whole piece is lower-cased so a final sigma sees the letters
// before it; the first character has none before it, so its own mapping is the
// prefix to replace.
void append_title_piece(std::string& out, std::string_view piece) {
  // The piece must not be empty, as next_char reads its first byte.
  std::size_t first_end = 0;
  next_char(piece, first_end);
  const std::string_view first = piece.substr(0, first_end);
  out += map_case(first, Case::Upper);
  // The prefix is measured after lower-casing because that can change the byte length: "İ" takes
  // two bytes and its lower case three.
  out += std::string_view(map_case(piece, Case::Lower)).substr(map_case(first, Case::Lower).size());
}

// Only a space starts a new piece, so "a-b c" becomes "A-b C". Runs of spaces are copied as they
// stand.
std::string title_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t space = text.find(' ', pos);
    // On the last piece space is npos, and substr cuts the huge length down to the rest of the
    // text.
    const std::string_view piece = text.substr(pos, space - pos);
    if (!piece.empty()) append_title_piece(out, piece);
    if (space == std::string_view::npos) break;
    out.push_back(' ');
    pos = space + 1;
  }
  return out;
}

// ---- widening

enum class Align { Center, Left, Right };

// The alignment names where the text goes, so Left puts the padding on the right. Only the first
// character of the fill argument is used, and an empty one falls back to a space.
PyResult widen(std::string_view text, Args args, Align align) {
  if (args.empty()) return std::unexpected(type_error("width"));
  NUVO_TRY(width, to_index(args[0]));
  std::string_view fill = " ";
  if (args.size() > 1) {
    NUVO_TRY(fill_text, str_arg(args, 1));
    if (!fill_text.empty()) {
      std::size_t first_end = 0;
      next_char(fill_text, first_end);
      fill = fill_text.substr(0, first_end);
    }
  }
  const std::size_t n = count_chars(text);
  // The sign is tested before the cast, which would turn a negative width into a huge one.
  if (width <= 0 || static_cast<std::uint64_t>(width) <= n) return text_value(text);
  const std::size_t pad = static_cast<std::size_t>(width) - n;
  std::size_t left = 0;
  switch (align) {
    // An odd padding puts its extra character on the left when the width is odd: "ab" in 5 gets 2
    // left and 1 right, while "abc" in 6 gets 1 left and 2 right.
    case Align::Center: left = pad / 2 + (pad & static_cast<std::size_t>(width) & 1); break;
    case Align::Left: left = 0; break;
    case Align::Right: left = pad; break;
  }
  std::string out;
  append_repeated(out, fill, left);
  out += text;
  append_repeated(out, fill, pad - left);
  return make_str(std::move(out));
}

PyResult str_zfill(std::string_view text, Args args) {
  if (args.empty()) return std::unexpected(type_error("zfill"));
  NUVO_TRY(width, to_index(args[0]));
  const std::size_t n = count_chars(text);
  if (width <= 0 || static_cast<std::uint64_t>(width) <= n) return text_value(text);
  // Zeros go after a leading sign, which counts towards the width: "-5" at width 4 becomes "-005".
  const std::size_t sign = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  std::string out(text.substr(0, sign));
  out.append(static_cast<std::size_t>(width) - n, '0');
  out += text.substr(sign);
  return make_str(std::move(out));
}

// ---- predicates

bool has_property(char32_t c, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

// The Unicode Alphabetic property is wider than letters proper; it also takes in letter-like
// numbers such as Roman numeral characters.
bool is_letter(char32_t c) { return has_property(c, UCHAR_ALPHABETIC); }

template <class Pred>
bool any_char(std::string_view text, Pred pred) {
  std::size_t i = 0;
  while (i < text.size())
    if (pred(next_char(text, i))) return true;
  return false;
}

// Tests that no character fails pred. Empty text has no such character either, so it is excluded
// explicitly.
template <class Pred>
bool nonempty_all(std::string_view text, Pred pred) {
  return !text.empty() && !any_char(text, [&pred](char32_t c) { return !pred(c); });
}

// A letter and no character of the opposite case.
bool is_cased_as(std::string_view text, UProperty opposite) {
  // For isupper the opposite is lowercase: "A1" passes, "Ab" fails on the b, and "1" fails for
  // want of a letter.
  return any_char(text, is_letter) &&
         !any_char(text, [opposite](char32_t c) { return has_property(c, opposite); });
}

bool is_ascii_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char ch) { return is_ascii_digit(ch); });
}

// Unlike the digit test, this holds for empty text.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// ---- dispatch

using Method = PyResult (*)(std::string_view, Args);

struct Entry {
  std::string_view name;
  Method run;
};

// The array size must follow the number of entries: a larger one would leave entries with an empty
// name and a null function pointer. The lambdas capture nothing, so they convert to Method, and
// those that build a value directly name PyResult to match its return type.
const std::array<Entry, 22> kMethods = {{
    {"join", str_join},
    {"find", str_find},
    {"index", str_index},
    {"count", str_count},
    {"replace", str_replace},
    {"split", str_split},
    {"strip", [](std::string_view t, Args a) { return strip_method(t, a, Ends::Both); }},
    {"lstrip", [](std::string_view t, Args a) { return strip_method(t, a, Ends::Left); }},
    {"rstrip", [](std::string_view t, Args a) { return strip_method(t, a, Ends::Right); }},
    {"upper", [](std::string_view t, Args) -> PyResult { return make_str(map_case(t, Case::Upper)); }},
    {"lower", [](std::string_view t, Args) -> PyResult { return make_str(map_case(t, Case::Lower)); }},
    {"title", [](std::string_view t, Args) -> PyResult { return make_str(title_case(t)); }},
    {"center", [](std::string_view t, Args a) { return widen(t, a, Align::Center); }},
    {"ljust", [](std::string_view t, Args a) { return widen(t, a, Align::Left); }},
    {"rjust", [](std::string_view t, Args a) { return widen(t, a, Align::Right); }},
    {"zfill", str_zfill},
    {"isdigit", [](std::string_view t, Args) -> PyResult { return make_bool(is_ascii_digits(t)); }},
    {"isascii", [](std::string_view t, Args) -> PyResult { return make_bool(is_ascii(t)); }},
    {"isalpha", [](std::string_view t, Args) -> PyResult { return make_bool(nonempty_all(t, is_letter)); }},
    {"isupper", [](std::string_view t, Args) -> PyResult { return make_bool(is_cased_as(t, UCHAR_LOWERCASE)); }},
    {"islower", [](std::string_view t, Args) -> PyResult { return make_bool(is_cased_as(t, UCHAR_UPPERCASE)); }},
    {"isspace", [](std::string_view t, Args) -> PyResult { return make_bool(nonempty_all(t, is_white_space)); }},
}};

}  // namespace

// The match is exact and case-sensitive, and an unknown name gives an error that names the method.
PyResult str_method(std::string_view text, std::string_view name, Args args) {
  for (const Entry& entry : kMethods)
    if (entry.name == name) return entry.run(text, args);
  return std::unexpected(unsupported("str." + std::string(name)));
}

// The view owns nothing, so the argument must stay alive while it is used.
std::expected<std::string_view, PyError> str_arg(Args args, std::size_t i) {
  if (i >= args.size()) return std::unexpected(type_error("missing argument"));
  if (!args[i].is(Kind::Str)) return std::unexpected(type_error("a str is required"));
  return std::string_view(str_text(args[i]));
}

std::string lower_text(std::string_view text) {
  // Pure ASCII text lower-cases the same way in the root locale, so it can skip ICU.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return ascii_lower(text);
  return map_case(text, Case::Lower);
}

// Returns a view into the caller's text, with no copy.
std::string_view rstrip_whitespace(std::string_view text) {
  return strip_ends(text, Ends::Right, is_white_space);
}

}  // namespace nuvo
