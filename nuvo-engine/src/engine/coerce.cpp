#include "engine/coerce.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/coerce_texts.h"
#include "engine/list_budget.h"
#include "engine/value_bridge.h"
#include "num/float_text.h"
#include "py/str_methods.h"
#include "text.h"

namespace nuvo {

namespace {

constexpr std::string_view kMinusSign = "\u2212";

// The largest whole number a double holds exactly with all below it: 2^53.
constexpr double kExactWholeLimit = 9007199254740992.0;

std::unexpected<CoerceFailure> fail(std::string_view symbol, std::string_view rule) {
  std::string message(symbol);
  message += ": ";
  message += rule;
  return std::unexpected(CoerceFailure{std::move(message)});
}

std::unexpected<CoerceFailure> shape_failure() { return std::unexpected(CoerceFailure{}); }

std::string count_text(std::uint64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

// The text a value carries: a Text, or a bare JSON string that a caller put
// into the value directly.
const std::string* text_of(const InputValue& value) {
  if (value.is_text()) return &value.as_text();
  if (value.is_json() && value.as_json().is_string()) return &value.as_json().as_string();
  return nullptr;
}

// The value written without quotes: a Text as it is, anything else as its
// Python text.
std::string plain_text(const InputValue& value) {
  return value.is_text() ? value.as_text() : display_input_value(value);
}

std::string key_text(const InputValue& value) {
  return lower_text(trim_white_space(plain_text(value)));
}

// "[" + the Python texts of the items joined by ", " + "]".
std::string display_input_list(std::span<const InputValue> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += display_for_message(items[i]);
  }
  out += ']';
  return out;
}

// The text with every U+2212 MINUS SIGN written as "-" and every byte of
// `dropped` (ASCII separators) removed.
std::string without_separators(std::string_view text, std::string_view dropped) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kMinusSign.front() && text.substr(i).starts_with(kMinusSign)) {
      out += '-';
      i += kMinusSign.size() - 1;
    } else if (std::find(dropped.begin(), dropped.end(), c) == dropped.end()) {
      out += c;
    }
  }
  return out;
}

// The count of a list or text against the declared length limits.
std::expected<void, CoerceFailure> check_length(const InputSpec& spec, std::uint64_t count) {
  if (spec.min_length && count < *spec.min_length)
    return fail(spec.symbol, "needs at least " + count_text(*spec.min_length) + " entries, got " +
                                 count_text(count));
  if (spec.max_length && count > *spec.max_length)
    return fail(spec.symbol, "allows at most " + count_text(*spec.max_length) + " entries, got " +
                                 count_text(count));
  return {};
}

template <typename Piece>
std::vector<InputValue> text_items(const std::vector<Piece>& pieces) {
  std::vector<InputValue> items;
  items.reserve(pieces.size());
  for (const Piece& piece : pieces) items.push_back(InputValue::text(std::string(piece)));
  return items;
}

// Each character of a text as a one-character Text.
std::vector<InputValue> char_items(std::string_view text) {
  std::vector<InputValue> items;
  for (char32_t c : collect_chars(text)) {
    std::string one;
    append_utf8(one, c);
    items.push_back(InputValue::text(std::move(one)));
  }
  return items;
}

std::unexpected<std::string> refuse_number(std::string_view symbol, std::string_view rule) {
  std::string message(symbol);
  message += ": ";
  message += rule;
  return std::unexpected(std::move(message));
}

// A number typed as text; a refusal quotes the text as Python would.
std::expected<double, std::string> number_from_text(std::string_view text, std::string_view symbol) {
  // The reader refuses "," and U+2212, so a text that it reads as it is has
  // nothing to rewrite: only the others are read again without separators,
  // and only when they hold a "," or a byte that may start U+2212.
  std::optional<double> read = parse_float_text(text);
  if (!read && text.find_first_of(",\xE2") != std::string_view::npos)
    read = parse_float_text(without_separators(text, ","));
  if (!read) return refuse_number(symbol, quote_for_message(text) + " is not a number");
  // Digits that overflow are a number, only too large; "inf" and "nan" are no finite number at all.
  if (std::isinf(*read) && std::ranges::any_of(text, [](char c) { return is_ascii_digit(c); }))
    return refuse_number(symbol, quote_for_message(text) + " is too large for double precision");
  if (!std::isfinite(*read)) return refuse_number(symbol, quote_for_message(text) + " is not a finite number");
  return *read;
}

std::expected<std::vector<double>, CoerceFailure> coerce_numbers(std::span<const InputValue> items,
                                                                  std::string_view symbol) {
  std::vector<double> out;
  out.reserve(items.size());
  for (const InputValue& item : items) {
    auto x = coerce_number(item, symbol);
    if (!x) return std::unexpected(CoerceFailure{std::move(x).error()});
    out.push_back(*x);
  }
  return out;
}

CoerceResult coerce_text(const InputSpec& spec, const InputValue& value) {
  if (value.is_text()) {
    if (auto ok = check_length(spec, count_chars(value.as_text())); !ok)
      return std::unexpected(std::move(ok).error());
    return NativeInput::text(value.as_text());
  }
  if (const std::string* text = text_of(value)) return NativeInput::text(*text);
  return fail(spec.symbol, "expected text, got " + display_for_message(value));
}

CoerceResult coerce_choice(const InputSpec& spec, const InputValue& value) {
  const std::string key = key_text(value);
  for (const std::string& choice : spec.choices)
    if (lower_text(choice) == key) return NativeInput::text(choice);
  std::string rule = "one of ";
  for (std::size_t i = 0; i < spec.choices.size(); ++i) {
    if (i > 0) rule += ", ";
    rule += spec.choices[i];
  }
  rule += "; got ";
  rule += display_for_message(value);
  return fail(spec.symbol, rule);
}

CoerceResult coerce_boolean(const InputSpec& spec, const InputValue& value) {
  if (value.is_json() && value.as_json().is_bool()) return NativeInput::boolean(value.as_json().as_bool());
  const std::string key = key_text(value);
  if (key == "true" || key == "yes" || key == "1") return NativeInput::boolean(true);
  if (key == "false" || key == "no" || key == "0") return NativeInput::boolean(false);
  return fail(spec.symbol, "expected true or false, got " + display_for_message(value));
}

// An integer text ("1,000", "−5", "+7") as a 64-bit integer; nothing when it
// does not fit.
std::optional<std::int64_t> read_integer_text(std::string_view text) {
  std::string digits = without_separators(trim_white_space(text), ",_");
  std::string_view t = digits;
  if (t.starts_with('+')) t.remove_prefix(1);
  std::int64_t n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return n;
}

// The whole number a value stands for, before the bounds are applied.
std::expected<std::int64_t, CoerceFailure> whole_number(const InputSpec& spec, const InputValue& value) {
  const auto inexact = [&] {
    return fail(spec.symbol, "expected a whole number written exactly, got " + display_for_message(value));
  };
  if (value.is_int()) return value.as_int();
  if (value.is_text() && looks_like_integer(value.as_text())) {
    const std::optional<std::int64_t> n = read_integer_text(value.as_text());
    if (!n) return inexact();
    return *n;
  }
  if (value.is_json()) {
    const Json& json = value.as_json();
    if (json.is_bool())
      return fail(spec.symbol, std::string("expected a whole number, got ") + (json.as_bool() ? "True" : "False"));
    if (const auto n = json.number_as_int64()) return *n;
  }
  auto x = coerce_number(value, spec.symbol);
  if (!x) return std::unexpected(CoerceFailure{std::move(x).error()});
  if (std::trunc(*x) != *x || std::fabs(*x) > kExactWholeLimit) return inexact();
  return static_cast<std::int64_t>(*x);
}

CoerceResult coerce_integer(const InputSpec& spec, const InputValue& value) {
  auto n = whole_number(spec, value);
  if (!n) return std::unexpected(std::move(n).error());
  const double v = static_cast<double>(*n);
  if (spec.min && spec.min->value > v)
    return fail(spec.symbol, "must be at least " + spec.min->text + ", got " + format_significant(v, 6));
  if (spec.max && v > spec.max->value)
    return fail(spec.symbol, "must be at most " + spec.max->text + ", got " + format_significant(v, 6));
  return NativeInput::integer(*n);
}

// A list text at least this long has its items counted before they are read.
constexpr std::size_t kCountedListTextBytes = std::size_t{1} << 20;

// The items of a list text, at most `most`.
std::size_t list_text_items(std::string_view text, std::size_t most) {
  ListTextItems items(text);
  std::size_t count = 0;
  while (count < most && items.next()) ++count;
  return count;
}

// The numbers of a list typed as text, read in one pass: plain decimals
// straight from the text, any other piece as a number typed on its own. Past
// kMaxRequestListValues the rest is only counted, for the refusal. A long
// list is allocated once at its count: grown by doubling, it would hold room
// it never writes, which the heap budget counts as held.
std::expected<std::vector<double>, CoerceFailure> numbers_from_text(std::string_view text,
                                                                    std::string_view symbol) {
  ListTextItems items(text);
  std::vector<double> out;
  if (text.size() >= kCountedListTextBytes) out.reserve(list_text_items(text, kMaxRequestListValues));
  while (true) {
    items.read_plain_numbers(out, kMaxRequestListValues);
    if (out.size() == kMaxRequestListValues && items.next()) {
      std::size_t length = out.size() + 1;
      for (out = {}; items.next(); ++length) {
      }
      return std::unexpected(CoerceFailure{unheld_lists_refusal({symbol}, length), length});
    }
    const std::optional<std::string_view> piece = items.next();
    if (!piece) return out;
    auto x = number_from_text(*piece, symbol);
    if (!x) return std::unexpected(CoerceFailure{std::move(x).error()});
    out.push_back(*x);
  }
}

// The numbers of a JSON array, each element read by the element rule of
// json_to_input_list as it is reached, so that no list of input values is
// made beside the doubles.
std::expected<std::vector<double>, CoerceFailure> numbers_from_array(const JsonArray& elements,
                                                                     std::string_view symbol) {
  std::vector<double> out;
  out.reserve(elements.size());
  for (const Json& element : elements) {
    auto x = coerce_number(json_to_input(element), symbol);
    if (!x) return std::unexpected(CoerceFailure{std::move(x).error()});
    out.push_back(*x);
  }
  return out;
}

CoerceResult coerce_vector(const InputSpec& spec, const InputValue& value) {
  std::expected<std::vector<double>, CoerceFailure> numbers;
  if (value.is_text()) {
    numbers = numbers_from_text(value.as_text(), spec.symbol);
  } else if (const std::vector<double>* packed = value.is_json() ? value.as_json().packed_numbers() : nullptr) {
    // Plain finite numbers, read already by the element rule's own reading.
    numbers = *packed;
  } else if (value.is_json() && value.as_json().is_array()) {
    numbers = numbers_from_array(value.as_json().items(), spec.symbol);
  } else {
    const std::optional<std::vector<InputValue>> items = json_to_input_list(value);
    if (!items) return shape_failure();
    numbers = coerce_numbers(*items, spec.symbol);
  }
  if (!numbers) return std::unexpected(std::move(numbers).error());
  if (auto ok = check_length(spec, numbers->size()); !ok) return std::unexpected(std::move(ok).error());
  return NativeInput::vector(std::move(*numbers));
}

// The row texts of a matrix typed as text: "[[1, 2], [3, 4]]" by its
// brackets, anything else cut at ";" with blank rows dropped.
std::vector<std::string> matrix_row_texts(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.starts_with("[[")) return split_matrix_rows(t);
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start <= t.size()) {
    const std::size_t end = std::min(t.find(';', start), t.size());
    const std::string_view row = t.substr(start, end - start);
    if (!trim_white_space(row).empty()) rows.emplace_back(row);
    start = end + 1;
  }
  return rows;
}

// The items of one row or edge given as a value: a text's characters, or a
// list's items.
std::optional<std::vector<InputValue>> element_items(const InputValue& element) {
  if (const std::string* text = text_of(element)) return char_items(*text);
  return json_to_input_list(element);
}

std::optional<std::vector<std::vector<InputValue>>> nested_items(const InputValue& value) {
  const std::optional<std::vector<InputValue>> elements = json_to_input_list(value);
  if (!elements) return std::nullopt;
  std::vector<std::vector<InputValue>> rows;
  rows.reserve(elements->size());
  for (const InputValue& element : *elements) {
    std::optional<std::vector<InputValue>> items = element_items(element);
    if (!items) return std::nullopt;
    rows.push_back(std::move(*items));
  }
  return rows;
}

CoerceResult coerce_matrix(const InputSpec& spec, const InputValue& value) {
  std::vector<std::vector<InputValue>> rows;
  if (value.is_text()) {
    for (const std::string& row : matrix_row_texts(value.as_text())) rows.push_back(text_items(split_list_text(row)));
  } else {
    auto nested = nested_items(value);
    if (!nested) return shape_failure();
    rows = std::move(*nested);
  }
  NativeMatrix matrix;
  matrix.reserve(rows.size());
  for (const std::vector<InputValue>& row : rows) {
    auto numbers = coerce_numbers(row, spec.symbol);
    if (!numbers) return std::unexpected(std::move(numbers).error());
    matrix.push_back(std::move(*numbers));
  }
  const bool rectangular = !matrix.empty() && !matrix.front().empty() &&
                           std::ranges::all_of(matrix, [&](const std::vector<double>& row) {
                             return row.size() == matrix.front().size();
                           });
  if (!rectangular) return fail(spec.symbol, "expected a rectangular matrix (rows of equal length)");
  return NativeInput::matrix(std::move(matrix));
}

// The rows of an edge list typed as text, each of two or three Text items.
std::expected<std::vector<std::vector<InputValue>>, CoerceFailure> edge_text_rows(const InputSpec& spec,
                                                                                  std::string_view text) {
  auto rows = read_edge_text(text);
  if (!rows) {
    const auto* unreadable = std::get_if<UnreadableEdge>(&rows.error());
    if (!unreadable) return shape_failure();
    return fail(spec.symbol, "cannot read the edge " + quote_for_message(trim_white_space(unreadable->piece)) +
                                 "; write 'A-B 4' or 'A B 4'");
  }
  std::vector<std::vector<InputValue>> out;
  out.reserve(rows->size());
  for (const std::vector<std::string>& row : *rows) out.push_back(text_items(row));
  return out;
}

std::expected<Edge, CoerceFailure> coerce_edge(const InputSpec& spec, const std::vector<InputValue>& row) {
  if (row.size() != 2 && row.size() != 3)
    return fail(spec.symbol, "each edge is (u, v) or (u, v, weight); got " + display_input_list(row));
  Edge edge{std::string(trim_white_space(plain_text(row[0]))), std::string(trim_white_space(plain_text(row[1]))),
            std::nullopt};
  if (edge.u.empty() || edge.v.empty())
    return fail(spec.symbol, "an edge needs two node names; got " + display_input_list(row));
  if (row.size() == 3) {
    auto weight = coerce_number(row[2], spec.symbol);
    if (!weight) return std::unexpected(CoerceFailure{std::move(weight).error()});
    edge.weight = *weight;
  }
  return edge;
}

CoerceResult coerce_edges(const InputSpec& spec, const InputValue& value) {
  std::vector<std::vector<InputValue>> rows;
  if (value.is_text()) {
    auto read = edge_text_rows(spec, value.as_text());
    if (!read) return std::unexpected(std::move(read).error());
    rows = std::move(*read);
  } else {
    auto nested = nested_items(value);
    if (!nested) return shape_failure();
    rows = std::move(*nested);
  }
  std::vector<Edge> edges;
  edges.reserve(rows.size());
  for (const std::vector<InputValue>& row : rows) {
    auto edge = coerce_edge(spec, row);
    if (!edge) return std::unexpected(std::move(edge).error());
    edges.push_back(std::move(*edge));
  }
  const auto weighted = std::ranges::count_if(edges, [](const Edge& e) { return e.weight.has_value(); });
  if (weighted != 0 && static_cast<std::size_t>(weighted) != edges.size())
    return fail(spec.symbol, "give a weight for every edge or for none");
  if (auto ok = check_length(spec, edges.size()); !ok) return std::unexpected(std::move(ok).error());
  return NativeInput::edges(std::move(edges));
}

}  // namespace

std::expected<double, std::string> coerce_number(const InputValue& value, std::string_view symbol) {
  if (const std::string* text = text_of(value)) return number_from_text(*text, symbol);
  double x = 0.0;
  if (value.is_int()) {
    x = static_cast<double>(value.as_int());
  } else if (value.is_float()) {
    x = value.as_float();
  } else {
    const Json& json = value.as_json();
    if (json.is_bool())
      return refuse_number(symbol, std::string("expected a number, got ") + (json.as_bool() ? "True" : "False"));
    const std::optional<double> read = json.number_as_double();
    if (!read) return refuse_number(symbol, display_for_message(value) + " is not a number");
    if (!std::isfinite(*read)) return refuse_number(symbol, beyond_double_range(json));
    x = *read;
  }
  if (!std::isfinite(x)) return refuse_number(symbol, display_for_message(value) + " is not a finite number");
  return x;
}

CoerceResult coerce_input(const InputSpec& spec, const InputValue& value) {
  const std::string& type = spec.type;
  if (type == "text") return coerce_text(spec, value);
  if (type == "choice") return coerce_choice(spec, value);
  if (type == "boolean") return coerce_boolean(spec, value);
  if (type == "integer") return coerce_integer(spec, value);
  if (type == "vector") return coerce_vector(spec, value);
  if (type == "matrix") return coerce_matrix(spec, value);
  if (type == "edges") return coerce_edges(spec, value);
  return fail(spec.symbol, "unknown input type " + repr_str(type));
}

}  // namespace nuvo
