#pragma once
// Formula constructs whose parts grow or line up: large operators with limits,
// bodies between delimiters that stretch with them, and matrices.
#include <string_view>

#include "json.h"
#include "math/box.h"

namespace qorven {

// A large operator (a symbol such as a sum or integral, or a word such as
// "min") with optional limits (nullptr or a JSON null for none).
MathBox layout_large_op(const MathContext& context, std::string_view op, const nuvo::Json* lower,
                        const nuvo::Json* upper, const MathStyle& style);

// A laid-out body between two delimiters at size `size`. A tall body gets
// drawn delimiters, a short one the font's glyphs; an empty delimiter text is
// a thin gap.
MathBox layout_delimited(const MathFonts& fonts, ImU32 ink, std::string_view left, std::string_view right,
                         MathBox&& body, float size);

// A delimiter drawn as lines and curves spanning `ascent` above and `descent`
// below the baseline; texts it does not draw are set as a glyph run.
MathBox draw_delimiter(const MathFonts& fonts, ImU32 ink, std::string_view text, float ascent,
                       float descent, float size);

// A matrix of cells centred on the math axis, columns aligned by `alignment`
// ("l", "rl", anything else centred), between drawn delimiters.
MathBox layout_matrix(const MathContext& context, const nuvo::Json& rows, std::string_view left,
                      std::string_view right, std::string_view alignment, const MathStyle& style);

}  // namespace qorven
