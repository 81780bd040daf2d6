#pragma once
// The project's JSON document, reader and writer.
//
// `Json` is an ordered document: objects keep their members in the order in
// which they were written (duplicate keys included; lookup finds the first),
// and a number keeps its decimal text exactly as read or built ("1.50", "-0",
// "1e400" and long integers survive a round trip byte for byte). Strings hold
// UTF-8 text.
//
// `parse_json` follows RFC 8259 strictly and reports the first problem with a
// 1-based line and column (the column counted in characters). `write_json`
// appends compact text or the text Python's json.dumps writes with its default
// separators and ensure_ascii=False.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace nuvo {

class Json;
struct JsonMember;
using JsonArray = std::vector<Json>;
using JsonObject = std::vector<JsonMember>;

// In the order of the stored types that stand for each kind (json.cpp checks it).
enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Json {
 public:
  // Builders. A default-constructed Json is null.
  Json() noexcept = default;
  static Json null() noexcept;
  static Json boolean(bool value);
  // A number from its decimal text; the text must follow the JSON number
  // grammar (is_json_number_text), else panic: callers build number text on
  // purpose, so a bad one is a defect.
  static Json number(std::string_view text);
  static Json integer(std::int64_t value);
  // The shortest decimal text that reads back as the same double, in the form
  // Python's repr gives ("2.0", "0.5", "1e-05", "1e+16", "-0.0"). NaN and the
  // infinities have no JSON form: they give null. The double is kept and its
  // text made only when it is written or asked for.
  static Json real(double value);
  static Json string(std::string text);
  // The empty forms are overloads, not default arguments: nothing in this class
  // may create or destroy a Json, since JsonMember is still incomplete here.
  static Json array();
  static Json array(JsonArray items);
  // An array of reals, kept as their doubles (about 8 bytes an item): a long
  // list of results. Each item reads as real(value) does: NaN and the
  // infinities as null.
  static Json reals(std::vector<double> values);
  static Json object();
  static Json object(JsonObject members);

  // Kind queries.
  JsonKind kind() const noexcept {
    const std::size_t index = value_.index();
    if (index == kPackedIndex || index == kUnheldIndex) return JsonKind::Array;
    return index == kRealIndex ? JsonKind::Number : static_cast<JsonKind>(index);
  }
  bool is_null() const noexcept { return kind() == JsonKind::Null; }
  bool is_bool() const noexcept { return kind() == JsonKind::Bool; }
  bool is_number() const noexcept { return kind() == JsonKind::Number; }
  bool is_string() const noexcept { return kind() == JsonKind::String; }
  bool is_array() const noexcept { return kind() == JsonKind::Array; }
  bool is_object() const noexcept { return kind() == JsonKind::Object; }

  // Accessors; asking a value of another kind panics. The items of a packed
  // array are made (once, in place) when they are first asked for.
  bool as_bool() const;
  std::string number_text() const;
  // Appends number_text() to `out`, for writers of long texts.
  void append_number_text(std::string& out) const;
  // The double of a number made by real(), else null: writers of long texts
  // lay it out without a text of its own.
  const double* real_value() const noexcept;
  // The doubles of an array that parse_json packed (JsonNumbers::Packed) or
  // reals() made, read in place; null for any other value, and once the
  // array was unpacked.
  const std::vector<double>* packed_numbers() const noexcept;
  // The same doubles and which of them are integers, for writers; nulls for
  // any other value.
  std::pair<const std::vector<double>*, const std::vector<bool>*> packed() const noexcept;
  // The values of an array that parse_json read without holding its items
  // (past its `max_items`), counted through the arrays inside it; nothing
  // for any other value. Its items cannot be asked for: items() panics.
  std::optional<std::size_t> unheld_length() const noexcept;
  const std::string& as_string() const;
  std::string& as_string();
  const JsonArray& items() const;
  JsonArray& items();
  const JsonObject& members() const;
  JsonObject& members();

  // Lookups that answer "absent" instead of panicking: the first member with
  // the key (null when this is not an object or has no such member), the
  // element at an index (null when this is not an array or it is too short).
  const Json* find(std::string_view key) const noexcept;
  Json* find(std::string_view key) noexcept;
  const Json* item(std::size_t index) const noexcept;

  // Readings of a number's text; nullopt when this is not a number.
  // as_int64: the text is "-"? digits (no fraction, no exponent) within range.
  std::optional<std::int64_t> number_as_int64() const noexcept;
  // as_double: the correctly rounded double; overflow gives an infinity with
  // the number's sign, underflow a zero with its sign.
  std::optional<double> number_as_double() const noexcept;

  // Mutation of arrays and objects (panics on other kinds).
  void push_back(Json value);
  // Appends a member, also when the key is present already.
  void add(std::string key, Json value);
  // Replaces the value of the first member with the key, keeping its
  // position; appends the member when the key is absent.
  void set(std::string_view key, Json value);

  // Structural equality: same kind, numbers with the same text, strings equal,
  // arrays and objects element by element in order (keys included).
  friend bool operator==(const Json& a, const Json& b) noexcept;

 private:
  struct NumberText {
    std::string text;
    bool operator==(const NumberText&) const = default;
  };
  // A number built from a double: long lists of results are made and written
  // without a text per item.
  struct Real {
    double value;
    bool operator==(const Real&) const = default;
  };
  // An array of numbers each written as its integer digits (within 2^53) or
  // as the shortest text of its double: the doubles and which of them are
  // integers give back every text, at about 8 bytes a number. Held by a
  // pointer, so that every Json stays as small as a string; never changed
  // once read, so copies share it.
  struct PackedNumbers {
    std::vector<double> values;
    std::vector<bool> integral;
  };
  struct Packed {
    std::shared_ptr<PackedNumbers> numbers;
    bool operator==(const Packed&) const = default;
  };
  // An array read to its end without holding its items.
  struct Unheld {
    std::size_t length;
    bool operator==(const Unheld&) const = default;
  };
  using Value =
      std::variant<std::monostate, bool, NumberText, std::string, JsonArray, JsonObject, Real, Packed, Unheld>;
  static constexpr std::size_t kRealIndex = 6;
  static constexpr std::size_t kPackedIndex = 7;
  static constexpr std::size_t kUnheldIndex = 8;
  // kind() reads the first kinds off the index of the stored type.
  static_assert(std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::Null), Value>, std::monostate> &&
                std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::Bool), Value>, bool> &&
                std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::Number), Value>, NumberText> &&
                std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::String), Value>, std::string> &&
                std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::Array), Value>, JsonArray> &&
                std::is_same_v<std::variant_alternative_t<std::size_t(JsonKind::Object), Value>, JsonObject> &&
                std::is_same_v<std::variant_alternative_t<kRealIndex, Value>, Real> &&
                std::is_same_v<std::variant_alternative_t<kPackedIndex, Value>, Packed> &&
                std::is_same_v<std::variant_alternative_t<kUnheldIndex, Value>, Unheld>);
  // Mutable only so that a packed array can be unpacked when its items are
  // read; a packed document is one request, read by one thread at a time.
  mutable Value value_;

  void unpack() const;

  friend class JsonReader;
};

struct JsonMember {
  std::string key;
  Json value;
  bool operator==(const JsonMember&) const = default;
};

inline Json Json::null() noexcept { return Json(); }

// ----------------------------------------------------------------- reading

// The first problem of a text. Messages and positions follow Python's json
// module where it has the same error ("Expecting value", "Expecting ','
// delimiter", "Extra data", "Unterminated string" at the opening quote, ...);
// the strict refusals add "Illegal trailing comma before end of array/object"
// (at the comma), "Leading zeros are not allowed", "Expecting digit after '.'",
// "Lone surrogate in \uXXXX escape" (at the escape's backslash), "Invalid
// UTF-8 in string" and "Nesting too deep" (at the bracket past the limit).
struct JsonError {
  std::string message;  // e.g. "Expecting ',' delimiter"
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, counted in characters (code points)
  // "<message>: line <line> column <column>"
  std::string text() const;
  bool operator==(const JsonError&) const = default;
};

// Deepest nesting of arrays and objects that parse_json accepts.
inline constexpr std::size_t kJsonMaxDepth = 512;

// How parse_json keeps arrays of numbers.
enum class JsonNumbers : std::uint8_t {
  Items,   // every number its own Json
  Packed,  // an array of plain numbers (integers within 2^53, reals in their
           // shortest text) as packed doubles, for long requests read by one thread
};

// No bound on the items a document holds.
inline constexpr std::size_t kAllJsonItems = static_cast<std::size_t>(-1);

// Reads one JSON text (RFC 8259; whitespace around the value allowed, nothing
// else after it). Never throws for bad input, never recurses past
// kJsonMaxDepth. The document holds at most `max_items` array items, counted
// over all its arrays: an array whose items would pass that is still read to
// its end, checked and its values counted, but holds none
// (Json::unheld_length), nor does any array after it.
std::expected<Json, JsonError> parse_json(std::string_view text, JsonNumbers numbers = JsonNumbers::Items,
                                          std::size_t max_items = kAllJsonItems);

// True when the text is exactly one JSON number ("-"? int frac? exp?).
bool is_json_number_text(std::string_view text) noexcept;

// ----------------------------------------------------------------- writing

enum class JsonStyle : std::uint8_t {
  Compact,  // separators "," and ":"
  Python,   // separators ", " and ": " (Python's json.dumps defaults)
};

// Appends the JSON text of the value to `out`.
void write_json(std::string& out, const Json& value, JsonStyle style = JsonStyle::Compact);
// The JSON text of the value as a new string.
std::string json_text(const Json& value, JsonStyle style = JsonStyle::Compact);
// Appends a string literal, quoted and escaped as json.dumps(ensure_ascii=False)
// does: \" \\ \n \r \t \b \f, other control characters as \u00xx (lowercase
// hex), everything else as is. For writers that stream without building a tree.
void write_json_string(std::string& out, std::string_view text);

}  // namespace nuvo
