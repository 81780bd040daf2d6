/*
 * Fills sentence templates in one pass from left to right: plain text is copied, and each
 * recognised placeholder is looked up in the result, turned into text and joined with its unit. A
 * brace that starts no placeholder stays in the sentence, whereas a recognised placeholder that
 * cannot be filled makes the whole result nothing. The value formatter calls itself for lists and
 * objects, so one item without text fails everything around it.
 */
#include "explain.h"

#include <cmath>
#include <limits>

#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {

namespace {

bool is_name_start(char c) { return is_ascii_letter(c) || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_ascii_digit(c); }

std::optional<PlaceholderKind> placeholder_kind(std::string_view word) {
  if (word == "in") return PlaceholderKind::In;
  if (word == "out") return PlaceholderKind::Out;
  if (word == "val") return PlaceholderKind::Val;
  if (word == "unit") return PlaceholderKind::Unit;
  return std::nullopt;
}

// A number that gives no double becomes NaN, so the callers need no failure path of their own.
double number_value(const Json& number) {
  return number.number_as_double().value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<std::string> complex_text(const Json& re, const Json& im) {
  if (!re.is_number() || !im.is_number()) return std::nullopt;
  const double x = number_value(re);
  const double y = number_value(im);
  // The sign is printed between the two parts and the imaginary part by its magnitude, so -2 shows
  // as " - " and 2 rather than "+ -2". The signbit test gives a negative zero the minus as well.
  const bool minus = y < 0 || (y == 0 && std::signbit(y));
  return number_text(x, kCardDigits) + (minus ? " - " : " + ") + number_text(std::fabs(y), kCardDigits) + "i";
}

// An empty object stands for a missing one or a member that is no object.
const Json& member_object(const Json& result, std::string_view key) {
  // Static because a reference to it is returned and has to outlive the call.
  static const Json empty = Json::object();
  const Json* m = result.find(key);
  return m != nullptr && m->is_object() ? *m : empty;
}

// An empty text means that there is no unit to show; a unit that is not a string is shown as its
// JSON text.
std::string unit_text(const Json& entry) {
  const Json* unit = entry.find("unit");
  std::string text;
  if (unit == nullptr || unit->is_null()) {
    return text;
  } else if (unit->is_string()) {
    text = unit->as_string();
  } else {
    text = json_text(*unit);
  }
  if (text == "1") text.clear();  // dimensionless
  return text;
}

}  // namespace

std::optional<Placeholder> parse_placeholder(std::string_view rest) {
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto kind = placeholder_kind(rest.substr(0, colon));
  if (!kind) return std::nullopt;
  const std::size_t close = rest.find('}', colon + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view name = rest.substr(colon + 1, close - colon - 1);
  if (name.empty() || !is_name_start(name.front())) return std::nullopt;
  for (char c : name)
    if (!is_name_char(c)) return std::nullopt;
  // The length lets the caller step over the placeholder: for the rest "in:x} m" the colon is at 2
  // and the "}" at 4, so the length is 5 and the scan goes on at " m".
  return Placeholder{*kind, name, close + 1};
}

std::optional<std::string> format_value_text(const Json& value) {
  switch (value.kind()) {
    case JsonKind::Null: return std::nullopt;
    case JsonKind::Bool: return value.as_bool() ? "yes" : "no";
    case JsonKind::Number: {
      const std::string& text = value.number_text();
      // An integer text is passed on without going through a double, which would round long ones;
      // only "-0" loses its sign.
      if (text.find_first_of(".eE") == std::string::npos) return text == "-0" ? "0" : text;
      return number_text(number_value(value), kCardDigits);
    }
    case JsonKind::String: return value.as_string();
    case JsonKind::Array: {
      std::string out = "[";
      const char* sep = "";
      for (const Json& item : value.items()) {
        const auto text = format_value_text(item);
        if (!text) return std::nullopt;
        out += sep;
        out += *text;
        sep = ", ";
      }
      return out + "]";
    }
    case JsonKind::Object: {
      const Json* re = value.find("re");
      const Json* im = value.find("im");
      // Only an object with exactly these two members is read as complex; a third member makes it
      // an ordinary object. If either part is not a number, such as the null written for an
      // infinity, the value has no text.
      if (value.members().size() == 2 && re != nullptr && im != nullptr) return complex_text(*re, *im);
      std::string out = "{";
      const char* sep = "";
      for (const JsonMember& m : value.members()) {
        const auto text = format_value_text(m.value);
        if (!text) return std::nullopt;
        out += sep;
        out += m.key;
        out += ": ";
        out += *text;
        sep = ", ";
      }
      return out + "}";
    }
  }
  return std::nullopt;
}

std::optional<std::string> fill_explanation(std::string_view template_text, const Json& result) {
  const Json& inputs = member_object(result, "inputs");
  const Json& outputs = member_object(result, "outputs");
  std::string out;
  out.reserve(template_text.size() + 32);
  bool ok = true;  // a failed placeholder fails the template, but the scan goes on
  std::size_t pos = 0;
  while (true) {
    const std::size_t brace = template_text.find('{', pos);
    // Without a further brace, brace - pos exceeds what is left and substr cuts it to the end, so
    // the tail is copied before the loop stops.
    out.append(template_text.substr(pos, brace - pos));
    if (brace == std::string_view::npos) break;
    const auto ph = parse_placeholder(template_text.substr(brace + 1));
    if (!ph) {
      out += '{';
      // Only the brace itself is consumed, so a placeholder right behind it is still found:
      // "{{in:x}" gives "{" and then the value of x.
      pos = brace + 1;
      continue;
    }
    pos = brace + 1 + ph->length;

    const Json* entry = nullptr;
    if (ph->kind != PlaceholderKind::In) entry = outputs.find(ph->name);
    // Val and Unit get here with an empty entry only when no output has the name. An output that
    // exists but is no object fails the template without a look at the inputs.
    if (entry == nullptr && ph->kind != PlaceholderKind::Out) entry = inputs.find(ph->name);
    if (entry == nullptr || !entry->is_object()) {
      ok = false;
      continue;
    }
    const std::string unit = unit_text(*entry);
    if (ph->kind == PlaceholderKind::Unit) {
      // Asking for the unit of a dimensionless entry fails the template, while a value placeholder
      // for the same entry just leaves the unit off.
      if (unit.empty()) ok = false;
      out += unit;
      continue;
    }
    const Json* value = entry->find("value");
    const auto text = value != nullptr ? format_value_text(*value) : std::nullopt;
    if (!text) {
      ok = false;
      continue;
    }
    out += *text;
    if (!unit.empty()) {
      out += ' ';
      out += unit;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace nuvo
