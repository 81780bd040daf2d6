// The shortest decimal of a double against std::to_chars's shortest
// scientific form, on the doubles where a conversion goes wrong if it does:
// powers of two (whose gap below is half the gap above), the subnormals,
// whole numbers, neighbours of powers of ten, and random bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "num/shortest_digits.h"

namespace {

// "d.ddde±x" read back as significand digits and the exponent of the last.
std::string reference(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string text(buf, r.ptr);
  const auto e = text.find('e');
  std::string digits = text.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);
  const int exponent = std::stoi(text.substr(e + 1)) - static_cast<int>(digits.size()) + 1;
  return digits + "e" + std::to_string(exponent);
}

std::string ours(double x) {
  const nuvo::ShortestDecimal d = nuvo::shortest_decimal(x);
  return std::to_string(d.significand) + "e" + std::to_string(d.exponent);
}

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

TEST(ShortestDecimal, MatchesToCharsOnTheHardCases) {
  int failures = 0;
  const auto check = [&](double x) {
    if (!(x > 0) || std::isinf(x)) return;
    if (ours(x) != reference(x) && ++failures <= 10)
      ADD_FAILURE() << std::hexfloat << x << ": " << ours(x) << " against " << reference(x);
  };
  for (int q = -1074; q <= 1023; ++q) {
    const double p = std::ldexp(1.0, q);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, INFINITY));
  }
  for (std::uint64_t b = 1; b < 100'000; ++b) check(from_bits(b));
  for (std::uint64_t b = 0x000F'FFFF'FFFF'FFFF; b > 0x000F'FFFF'FFFE'0000; --b) check(from_bits(b));
  for (double w = 1; w < 1e6; ++w) check(w);
  for (int e = -323; e <= 308; ++e) {
    double t = 0;
    const std::string text = "1e" + std::to_string(e);
    std::from_chars(text.data(), text.data() + text.size(), t);
    check(t);
    check(std::nextafter(t, 0.0));
    check(std::nextafter(t, INFINITY));
  }
  for (const double x : {9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 0.1, 0.3, 5e-324, 1.7976931348623157e308,
                         2.2250738585072014e-308, 2.225073858507201e-308, 123456789012345680.0})
    check(x);
  std::mt19937_64 bits(20261212);
  for (int i = 0; i < 2'000'000; ++i) check(from_bits(bits() & 0x7FFF'FFFF'FFFF'FFFF));
  // Values as users type them: few decimals, and their differences.
  std::mt19937_64 typed(7);
  for (int i = 0; i < 500'000; ++i) {
    const double a = static_cast<double>(typed() % 100'000'000) / 1e6;
    const double b = static_cast<double>(typed() % 100'000'000) / 1e6;
    check(a);
    check(a - b < 0 ? b - a : a - b);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
