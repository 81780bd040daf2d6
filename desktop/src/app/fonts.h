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
// Serif Bold, compiled into the program. The proportional and bold families
// are also rasterised at the small text sizes, so that thin strokes such as
// an underscore are drawn 1:1 and not scaled away.
//
// The atlas holds only the characters asked for: a base set (Latin, Greek,
// punctuation and the symbols the program writes) and every character of the
// texts drawn since. A text with a character that is not there yet asks for
// it; the window installs the fonts again between frames, so every character
// that a carried font covers is drawn from the next frame on.
#include <cstddef>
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
// first (the toolkit's default font), holding every character asked for so
// far. The atlas builds them when the toolkit (or a test) next asks for its
// texture.
void install_fonts(ImFontAtlas& atlas);

// Asks for the characters of a UTF-8 text to be in the fonts of the next
// install_fonts. Any thread.
void want_glyphs(std::string_view text);
// The number of characters asked for so far; it grows when want_glyphs meets
// a new one, so fonts installed at a smaller count lack some.
std::size_t wanted_glyph_count();

// The font of a family installed by install_fonts, at its main size; nullptr
// when the atlas has no font of that name.
ImFont* font_family(const ImFontAtlas& atlas, std::string_view family);
// The family's font rasterised at exactly `pixels`, else its main one.
ImFont* font_family(const ImFontAtlas& atlas, std::string_view family, float pixels);

}  // namespace qorven
