#pragma once
// The program's embedded fonts and the font families built from them.
//
// The toolkit knows fonts, not families: each family here is one toolkit font
// whose first source names the family and whose later sources are merged in
// as fallbacks (a glyph missing in one source is taken from the next).
//
//   proportional  sans                       (the default font)
//   monospace     mono, sans
//   bold          bold, sans
//   math          serif, sans
//   math-it       serif-it, serif, sans
//   math-bf       serif-bf, serif, sans
//
// The sources are DejaVu Sans, Sans Bold, Sans Mono, Serif, Serif Italic and
// Serif Bold, compiled into the program.
#include <string_view>

struct ImFont;
struct ImFontAtlas;

namespace qorven {

inline constexpr std::string_view kProportionalFamily = "proportional";
inline constexpr std::string_view kMonospaceFamily = "monospace";
inline constexpr std::string_view kBoldFamily = "bold";
inline constexpr std::string_view kMathFamily = "math";
inline constexpr std::string_view kMathItalicFamily = "math-it";
inline constexpr std::string_view kMathBoldFamily = "math-bf";

// Replaces the atlas's fonts with the families above, the proportional family
// first (the toolkit's default font). The atlas builds them when the toolkit
// (or a test) next asks for its texture.
void install_fonts(ImFontAtlas& atlas);

// The font of a family installed by install_fonts; nullptr when the atlas has
// no font of that name.
ImFont* font_family(const ImFontAtlas& atlas, std::string_view family);

}  // namespace qorven
