/*
 * Converts between the golden files' tagged texts and the Python-like values under test: one
 * function reads an input, another writes a result as text to compare. Doubles travel as bit
 * patterns, so no decimal rounding comes in. The two directions are not mirror images: a bool is
 * read as b:1 but written as T, and a string can be read but has no result form of its own.
 */
#pragma once
// The text form in which the golden sweeps write numbers and results:
// b:<0|1>, i:<decimal>, f:<16 hex digits of the double> or f:nan,
// c:<hex>:<hex>, q:<num>/<den>, s:<text>; results likewise, with T or F for
// bools and E:<kind>[:<message>] for errors.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "py/bigint.h"
#include "py/value.h"

namespace nuvo::testing {

// Reads a bit pattern, not a decimal, so 3ff0000000000000 gives exactly 1.0. The text must be
// valid hex digits or nan.
inline double from_hex(std::string_view hex) {
  if (hex == "nan") return std::numeric_limits<double>::quiet_NaN();
  std::uint64_t bits = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
  return std::bit_cast<double>(bits);
}

// to_chars leaves out leading zeros, so they are put back to make 16 digits: 5e-324 has the bits 1
// and gets 15 zeros before it. NaNs of any sign or payload share one text.
inline std::string hex_of(double x) {
  if (std::isnan(x)) return "nan";
  char buf[17];
  auto end = std::to_chars(buf, buf + 16, std::bit_cast<std::uint64_t>(x), 16).ptr;
  return std::string(16 - static_cast<std::size_t>(end - buf), '0') + std::string(buf, end);
}

// Needs at least the tag and its colon, since substr(2) throws on shorter text. An unknown tag
// records a test failure and gives None.
inline PyValue parse_golden_value(std::string_view text) {
  const std::string_view body = text.substr(2);
  switch (text[0]) {
    case 'b': return make_bool(body == "1");
    case 'i': return normalize_int(BigInteger(std::string(body)));
    case 'f': return make_float(from_hex(body));
    case 's': return make_str(std::string(body));
    case 'c': {
      const auto colon = body.find(':');
      return make_complex(from_hex(body.substr(0, colon)), from_hex(body.substr(colon + 1)));
    }
    case 'q': {
      const auto slash = body.find('/');
      return make_fraction(make_ratio(BigInteger(std::string(body.substr(0, slash))),
                                      BigInteger(std::string(body.substr(slash + 1)))));
    }
  }
  ADD_FAILURE() << "bad golden value " << text;
  return make_none();
}

// A result in the golden form; an error's message only when `with_message`.
inline std::string encode_golden_result(const PyResult& r, bool with_message) {
  if (!r) {
    // Indexed by the number of the error kind, so the order here must match that enum's.
    static const char* names[] = {"Value", "ZeroDivision", "Overflow", "Type",
                                  "Key",   "Index",        "Unsupported", "Other"};
    std::string out = std::string("E:") + names[static_cast<int>(r.error().kind)];
    if (with_message && !r.error().message.empty()) out += ":" + r.error().message;
    return out;
  }
  const PyValue& v = *r;
  switch (v.kind()) {
    case Kind::Bool: return v.as_bool() ? "T" : "F";
    case Kind::Int: return "i:" + std::to_string(v.as_int());
    case Kind::BigInt: return "i:" + bigint_value(v).get_str(10);
    case Kind::Float: return "f:" + hex_of(v.as_float());
    case Kind::Complex: return "c:" + hex_of(v.as_complex().re) + ":" + hex_of(v.as_complex().im);
    case Kind::Fraction:
      return "q:" + fraction_value(v).get_num().get_str(10) + "/" +
             fraction_value(v).get_den().get_str(10);
    default: return "?" + std::string(type_name(v.kind()));
  }
}

}  // namespace nuvo::testing
