#pragma once
// The typesetting check of a formula tree: it must pass the structural check
// and lay out to a box of positive, finite width and finite height.
#include <expected>
#include <string>

#include "json.h"
#include "math/box.h"

namespace qorven {

struct FormulaExtent {
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

// The tree laid out at `size` (as current and base size, display style): its
// extent, or the structural check's fault unchanged, or
// "empty or not finite: {width} x {ascent}+{descent}".
std::expected<FormulaExtent, std::string> typeset_formula(const MathFonts& fonts, const nuvo::Json& tree,
                                                          float size);

}  // namespace qorven
