#pragma once
// The built-in vocabulary of unit symbols.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuvo {

struct UnitSymbol {
  // kg, m, s, A, K, mol, cd, rad.
  std::array<std::int8_t, 8> exponents;
  double scale;     // SI value of one of this unit
  bool prefixable;  // an SI prefix may precede the symbol
};

// The table entry of a unit word, compared byte for byte (case matters), or
// nothing. Allocates nothing.
std::optional<UnitSymbol> unit_symbol(std::string_view word);

}  // namespace nuvo
