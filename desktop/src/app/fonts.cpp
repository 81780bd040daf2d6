#include "app/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <span>

#include "font_bold.h"
#include "font_mono.h"
#include "font_sans.h"
#include "font_serif.h"
#include "font_serif_bf.h"
#include "font_serif_it.h"

namespace qorven {
namespace {

// Pixel sizes the families are rasterised at: the body text, the headings and
// the capability formula; other sizes are drawn scaled from these.
constexpr float kBodyPixels = 14.5f;
constexpr float kMonoPixels = 14.0f;
constexpr float kHeadingPixels = 22.0f;
constexpr float kFormulaPixels = 21.0f;

// The Unicode blocks the window and the formulas write in: Latin, Greek,
// punctuation, letter-like symbols, arrows, mathematical operators and
// technical symbols (floors, ceilings), geometric shapes and angle brackets.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x024F,  // Basic Latin to Latin Extended-B
    0x0370, 0x03FF,  // Greek
    0x2000, 0x214F,  // General Punctuation to Letterlike Symbols
    0x2190, 0x23FF,  // Arrows, Mathematical Operators, Miscellaneous Technical
    0x25A0, 0x25FF,  // Geometric Shapes
    0x27C0, 0x27EF,  // Miscellaneous Mathematical Symbols-A
    0,
};

std::span<const unsigned char> sans_data() { return embedded::font_sans(); }

// Adds one source; the first source of a family names it, the others merge
// into it at the same pixel size.
void add_source(ImFontAtlas& atlas, std::span<const unsigned char> data, float pixels,
                std::string_view family) {
  ImFontConfig config;
  // The data lives in the program's read-only image; the atlas only reads it.
  config.FontDataOwnedByAtlas = false;
  config.MergeMode = family.empty();
  const std::size_t length = std::min(family.size(), sizeof(config.Name) - 1);
  std::copy_n(family.data(), length, config.Name);
  config.Name[length] = '\0';
  atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()),
                             pixels, &config, kGlyphRanges);
}

void add_family(ImFontAtlas& atlas, std::string_view family, float pixels,
                std::initializer_list<std::span<const unsigned char>> sources) {
  bool first = true;
  for (const auto& data : sources) {
    add_source(atlas, data, pixels, first ? family : std::string_view{});
    first = false;
  }
}

}  // namespace

void install_fonts(ImFontAtlas& atlas) {
  atlas.Clear();
  // The toolkit's own built-in font covers ASCII only, which DejaVu Sans covers
  // already, so the families end with DejaVu Sans as their broad fallback.
  add_family(atlas, kProportionalFamily, kBodyPixels, {sans_data()});
  add_family(atlas, kMonospaceFamily, kMonoPixels, {embedded::font_mono(), sans_data()});
  add_family(atlas, kBoldFamily, kHeadingPixels, {embedded::font_bold(), sans_data()});
  add_family(atlas, kMathFamily, kFormulaPixels, {embedded::font_serif(), sans_data()});
  add_family(atlas, kMathItalicFamily, kFormulaPixels,
             {embedded::font_serif_it(), embedded::font_serif(), sans_data()});
  add_family(atlas, kMathBoldFamily, kFormulaPixels,
             {embedded::font_serif_bf(), embedded::font_serif(), sans_data()});
}

ImFont* font_family(const ImFontAtlas& atlas, std::string_view family) {
  for (ImFont* font : atlas.Fonts)
    if (font->ConfigData != nullptr && std::string_view(font->ConfigData->Name) == family) return font;
  return nullptr;
}

}  // namespace qorven
