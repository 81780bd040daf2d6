#pragma once
// Formula constructs that attach smaller or decorated material to a base:
// sub- and superscripts (with primes), fractions, roots and accents.
#include <string_view>

#include "json.h"
#include "math/box.h"

namespace qorven {

// A base with an optional subscript and superscript (nullptr for none). A
// large operator as base takes the scripts as its limits; a prime as the
// superscript (or first in a superscript group) is set beside the base.
MathBox layout_scripts(const MathContext& context, const nuvo::Json& base, const nuvo::Json* subscript,
                       const nuvo::Json* superscript, const MathStyle& style);

// A fraction; without the rule the parts are only stacked.
MathBox layout_fraction(const MathContext& context, const nuvo::Json& numerator,
                        const nuvo::Json& denominator, bool rule, const MathStyle& style);

// A square root, or a root with an index (nullptr for none).
MathBox layout_root(const MathContext& context, const nuvo::Json& radicand, const nuvo::Json* index,
                    const MathStyle& style);

// An accent over a body: "hat", "bar", "vec", "dot", "ddot", "ring"; any other
// name draws a tilde-like wave.
MathBox layout_accent(const MathContext& context, std::string_view name, const nuvo::Json& body,
                      const MathStyle& style);

}  // namespace qorven
