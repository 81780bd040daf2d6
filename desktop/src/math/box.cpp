/*
 * Turns strings into measured boxes, merges boxes and resolves the fonts they use. The layout code
 * gets its fonts from math_fonts once the atlas is built, makes leaf boxes with layout_run and
 * shifts them into a parent with place_box. Positions stay relative to a box's baseline origin
 * until painting, so boxes can be nested without knowing where they end up on screen.
 */
#include "math/box.h"

#include <unicode/uchar.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "app/fonts.h"
#include "panic.h"
#include "text.h"

namespace qorven {
namespace {

const ImFont* required_family(const ImFontAtlas& atlas, std::string_view family) {
  const ImFont* font = font_family(atlas, family);
  if (font == nullptr) nuvo::panic("the font family " + std::string(family) + " is installed");
  return font;
}

const ImFont* family_font(const MathFonts& fonts, MathFamily family) {
  switch (family) {
    case MathFamily::Math:
      return fonts.math;
    case MathFamily::MathItalic:
      return fonts.math_italic;
    case MathFamily::MathBold:
      return fonts.math_bold;
    case MathFamily::Prose:
      return fonts.prose;
  }
  return fonts.prose;
}

bool one_of(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Characters that reach the height of a capital.
bool is_tall(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  // Beyond ASCII the Unicode property decides, so Greek or accented capitals count as tall without
  // being listed.
  if (c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE)) return true;
  return one_of(U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂", c);
}

// Characters that reach below the baseline.
bool is_deep(char32_t c) { return one_of(U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋", c); }

}  // namespace

MathFonts math_fonts(const ImFontAtlas& atlas) {
  if (!atlas.IsBuilt()) nuvo::panic("the font atlas is built before formulas are laid out");
  return MathFonts{required_family(atlas, kMathFamily), required_family(atlas, kMathItalicFamily),
                   required_family(atlas, kMathBoldFamily), required_family(atlas, kProportionalFamily)};
}

// The second term is a floor for nested scripts: with a base size of 21, the levels come out at
// 14.91, then 10.59, then 10.5 from there on.
float script_size(const MathStyle& style) { return std::fmax(0.71f * style.size, 0.5f * style.base_size); }

void place_box(MathBox& parent, MathBox&& child, float dx, float dy) {
  // y grows downward, so a negative dy raises the child: an ascent of 10 placed at dy = -5 reaches
  // 15 above the parent's baseline.
  parent.ascent = std::fmax(parent.ascent, child.ascent - dy);
  parent.descent = std::fmax(parent.descent, child.descent + dy);
  parent.items.reserve(parent.items.size() + child.items.size());
  for (MathItem& item : child.items) {
    std::visit(
        [&](auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, MathRect>) {
            shape.x0 += dx, shape.y0 += dy, shape.x1 += dx, shape.y1 += dy;
          } else if constexpr (std::is_same_v<T, MathPath>) {
            for (ImVec2& point : shape.points) point.x += dx, point.y += dy;
          } else {
            shape.x += dx, shape.y += dy;
          }
        },
        item);
    parent.items.push_back(std::move(item));
  }
}

MathBox layout_run(const MathFonts& fonts, std::string_view text, MathFamily family, float size,
                   ImU32 colour) {
  want_glyphs(text);
  const ImFont* font = family_font(fonts, family);
  const char* begin = text.data();
  const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, begin + text.size()).x;
  // The toolkit puts every glyph's baseline at the font's ascent below the top.
  const float baseline = text.empty() ? 0.93f * size : font->Ascent * (size / font->FontSize);
  bool tall = false;
  bool deep = false;
  // The loop has no step of its own because decode_char advances i past each character it reads.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = nuvo::decode_char(text, i);
    tall = tall || is_tall(c);
    deep = deep || is_deep(c);
  }
  MathBox box;
  // The top edge sits at minus the baseline offset, which puts the glyphs' baseline at y = 0. The
  // text is copied, so the box does not depend on the caller's string.
  box.items.push_back(MathText{font, size, std::string(text), colour, 0.0f, -baseline});
  box.width = width;
  // At size 20, "x" gets 10.8 above and 0.4 below the baseline, while "(" is both tall and deep
  // and gets 14.8 and 4.4.
  box.ascent = (tall ? 0.74f : 0.54f) * size;
  box.descent = (deep ? 0.22f : 0.02f) * size;
  return box;
}

}  // namespace qorven
