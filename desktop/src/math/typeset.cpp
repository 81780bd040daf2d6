/*
 * Measures a formula by checking its tree, laying it out in display style and returning only the
 * box's extent, or an error text.
 */
#include "math/typeset.h"

#include <array>
#include <charconv>
#include <cmath>

#include "math/layout.h"
#include "math/tree_check.h"

namespace qorven {
namespace {

std::string float_text(float value) {
  std::array<char, 32> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

}  // namespace

std::expected<FormulaExtent, std::string> typeset_formula(const MathFonts& fonts, const nuvo::Json& tree,
                                                          float size) {
  if (auto checked = read_math_tree(tree); !checked) return std::unexpected(std::move(checked.error()));
  // The box is measured and then dropped without being drawn, so white is only a filler.
  const MathContext context{fonts, IM_COL32_WHITE, IM_COL32_WHITE};
  const MathBox box = layout_math(context, tree, MathStyle{size, size, true});
  // A zero or negative width is rejected too, while ascent and descent need only be finite.
  if (!std::isfinite(box.width) || !(box.width > 0) || !std::isfinite(box.ascent) || !std::isfinite(box.descent))
    return std::unexpected("empty or not finite: " + float_text(box.width) + " x " + float_text(box.ascent) + "+" +
                           float_text(box.descent));
  return FormulaExtent{box.width, box.ascent, box.descent};
}

}  // namespace qorven
