#include "num/shortest_digits.h"

#include <bit>
#include <cstdint>

namespace nuvo {

namespace {

// The decimal exponents the table covers.
constexpr int kTableFirst = -324;

struct Power {
  std::uint64_t high;  // g's upper 63 bits
  std::uint64_t low;   // its lower 63 bits
};

// g = floor(10^-k / 2^r) + 1, 2^125 < g <= 2^126, for k from kTableFirst.
constexpr Power kPowers[] = {
#include "num/shortest_digits_table.inc"
};

constexpr int kSignificandBits = 52;
constexpr int kLeastExponent = -1074;  // of the subnormals' unit
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kSignificandBits;
constexpr std::uint64_t kLow63 = (std::uint64_t{1} << 63) - 1;

std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b) {
  __extension__ using Uint128 = unsigned __int128;
  return static_cast<std::uint64_t>((static_cast<Uint128>(a) * b) >> 64);
}

// floor(q * log10(2)), floor(log10(3/4 * 2^q)) and floor(e * log2(10)) for
// the exponents of doubles.
int floor_log10_pow2(int q) { return static_cast<int>((static_cast<std::int64_t>(q) * 661'971'961'083) >> 41); }
int floor_log10_three_quarters_pow2(int q) {
  return static_cast<int>((static_cast<std::int64_t>(q) * 661'971'961'083 - 274'743'187'321) >> 41);
}
int floor_log2_pow10(int e) { return static_cast<int>((static_cast<std::int64_t>(e) * 913'124'641'741) >> 38); }

// cp * g / 2^127 rounded to odd: exact when it is an integer, else its floor
// with the lowest bit set, which keeps every comparison below exact.
std::uint64_t round_to_odd(const Power& g, std::uint64_t cp) {
  const std::uint64_t x1 = multiply_high(g.low, cp);
  const std::uint64_t y0 = g.high * cp;
  const std::uint64_t y1 = multiply_high(g.high, cp);
  const std::uint64_t z = (y0 >> 1) + x1;
  const std::uint64_t vbp = y1 + (z >> 63);
  return vbp | (((z & kLow63) + kLow63) >> 63);
}

ShortestDecimal without_trailing_zeros(std::uint64_t significand, int exponent) {
  while (significand % 10 == 0) {
    significand /= 10;
    ++exponent;
  }
  return {significand, exponent};
}

// The shortest decimal in the rounding interval of c * 2^q (closed when c is
// even), found among at most four candidates: the one multiple of 10^(k+1)
// it may hold, else the two multiples of 10^k next to the value.
ShortestDecimal shortest_in_interval(int q, std::uint64_t c) {
  const std::uint64_t out = c & 1;
  const std::uint64_t cb = c << 2;
  const std::uint64_t cbr = cb + 2;
  std::uint64_t cbl;
  int k;
  if (c != kHiddenBit || q == kLeastExponent) {
    cbl = cb - 2;
    k = floor_log10_pow2(q);
  } else {  // a power of two: the gap below is half the gap above
    cbl = cb - 1;
    k = floor_log10_three_quarters_pow2(q);
  }
  const int h = q + floor_log2_pow10(-k) + 2;
  const Power& g = kPowers[k - kTableFirst];
  const std::uint64_t vb = round_to_odd(g, cb << h);
  const std::uint64_t vbl = round_to_odd(g, cbl << h);
  const std::uint64_t vbr = round_to_odd(g, cbr << h);

  const std::uint64_t s = vb >> 2;
  if (s >= 10) {
    const std::uint64_t sp10 = s / 10 * 10;
    const std::uint64_t tp10 = sp10 + 10;
    const bool upper_in = vbl + out <= sp10 << 2;
    const bool lower_in = (tp10 << 2) + out <= vbr;
    if (upper_in != lower_in) return without_trailing_zeros(upper_in ? sp10 : tp10, k);
  }
  const std::uint64_t t = s + 1;
  const bool s_in = vbl + out <= s << 2;
  const bool t_in = (t << 2) + out <= vbr;
  if (s_in != t_in) return without_trailing_zeros(s_in ? s : t, k);
  // Both in: the nearer, ties to the even one.
  const auto distance = static_cast<std::int64_t>(vb - ((s + t) << 1));
  return without_trailing_zeros(distance < 0 || (distance == 0 && (s & 1) == 0) ? s : t, k);
}

}  // namespace

ShortestDecimal shortest_decimal(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t fraction = bits & (kHiddenBit - 1);
  const auto field = static_cast<int>(bits >> kSignificandBits);
  if (field == 0) return shortest_in_interval(kLeastExponent, fraction);
  const std::uint64_t c = kHiddenBit | fraction;
  const int q = field + kLeastExponent - 1;
  // A whole number below 2^53 is its own shortest decimal.
  if (q < 0 && q > -kSignificandBits - 1) {
    const std::uint64_t whole = c >> -q;
    if (whole << -q == c) return without_trailing_zeros(whole, 0);
  }
  return shortest_in_interval(q, c);
}

}  // namespace nuvo
