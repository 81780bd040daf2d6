/*
 * Checks the font atlas and the colour themes: that fonts are found by family and size, that
 * characters a text asks for arrive with the next install, and that the formulas of the display
 * index have glyphs for their text. For the index, a walk over the formula trees gathers pairs of
 * font and text, and each character is then looked up without the substitute glyph, so a gap shows
 * as null. Tests that call fonts() share one ImGui context and atlas, built on the first call. The
 * test of wanted glyphs builds an atlas of its own, but the set of wanted glyphs belongs to the
 * whole process.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "app/fonts.h"
#include "app/theme.h"
#include "data.h"
#include "formula_fixture.h"
#include "text.h"

namespace qorven {
namespace {

using namespace formula_test;

// The font a leaf's text is drawn in.
const ImFont* leaf_font(std::string_view tag) {
  // Tags without a font of their own, such as operators and delimiters, end at the upright math
  // font.
  if (tag == "i") return fonts().math_italic;
  if (tag == "k") return fonts().math_bold;
  if (tag == "t") return fonts().prose;
  return fonts().math;
}

// Every character of a tree's texts, with the font it is drawn in.
void collect_texts(const nuvo::Json& node, std::vector<std::pair<const ImFont*, std::string>>& out) {
  // A node is an array that starts with a string tag. Numbers, nulls and untagged lists stop here,
  // which is why the loop below also steps into lists itself.
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string()) return;
  const std::string& tag = node.items()[0].as_string();
  // Position 0 means that the tag's first character is one of these letters; an empty tag gives
  // npos and does not match.
  const bool texts = tag == "L" || tag == "d" || tag.find_first_of("iknoprt") == 0;
  for (std::size_t i = 1; i < node.items().size(); ++i) {
    const nuvo::Json& arg = node.items()[i];
    // In ["a","hat",["i","x"]] the string "hat" picks a drawn shape and is not text, so it must
    // not reach the glyph check.
    if (arg.is_string() && texts && tag != "a") out.emplace_back(leaf_font(tag), arg.as_string());
    if (!arg.is_array()) continue;
    // An argument may be a node, a group's list of nodes or a matrix's rows of cells, so three
    // depths are tried. Where the argument is itself a node its children are visited again, so a
    // text can appear more than once in out.
    collect_texts(arg, out);
    for (const nuvo::Json& child : arg.items()) {
      collect_texts(child, out);
      if (child.is_array())
        for (const nuvo::Json& cell : child.items()) collect_texts(cell, out);
    }
  }
}

TEST(Fonts, FamiliesAreInstalledInOrder) {
  // Creates the ImGui context; GetIO() on the next line needs one.
  fonts();
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ASSERT_EQ(atlas.Fonts.Size, 8);
  EXPECT_EQ(atlas.Fonts[0], font_family(atlas, kProportionalFamily));  // the default font
  for (std::string_view family : {kMonospaceFamily, kBoldFamily, kMathFamily, kMathItalicFamily, kMathBoldFamily})
    EXPECT_NE(font_family(atlas, family), nullptr) << family;
  // An unknown family gives null, not the default font.
  EXPECT_EQ(font_family(atlas, "prose"), nullptr);
  EXPECT_FLOAT_EQ(font_family(atlas, kProportionalFamily)->FontSize, 14.5f);
  // Small text and section labels have fonts of their own size; other sizes
  // are drawn from the family's main font.
  EXPECT_FLOAT_EQ(font_family(atlas, kProportionalFamily, 12.0f)->FontSize, 12.0f);
  EXPECT_FLOAT_EQ(font_family(atlas, kBoldFamily, 11.5f)->FontSize, 11.5f);
  EXPECT_EQ(font_family(atlas, kBoldFamily, 17.0f), font_family(atlas, kBoldFamily));
}

TEST(Fonts, EveryCharacterACarriedFontCoversComesWhenATextAsksForIt) {
  // Cyrillic, Hebrew, Arabic, a combining accent and Armenian: DejaVu Sans
  // covers them all; none is in the fonts before a text asks for it.
  const std::string text = "Привет мир \u05e9\u05dc\u05d5\u05dd \u0628 e\u0301 \u0531";
  ImFontAtlas atlas;
  install_fonts(atlas);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // ImGui makes glyphs only when the atlas is built, which this call does. Without it the next
  // lookup would be null for any character and prove nothing.
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  EXPECT_EQ(font_family(atlas, kProportionalFamily)->FindGlyphNoFallback(U'\u0531'), nullptr);

  // Counts are compared with an earlier reading, not with a fixed number, because other code in
  // the process may have asked for glyphs already.
  const std::size_t before = wanted_glyph_count();
  want_glyphs(text);
  EXPECT_GT(wanted_glyph_count(), before);
  const std::size_t asked = wanted_glyph_count();
  want_glyphs(text);  // asked again: nothing new
  want_glyphs("plain ASCII");
  EXPECT_EQ(wanted_glyph_count(), asked);

  // A built atlas does not grow by itself: the fonts are installed again with the wanted
  // characters, then built again.
  install_fonts(atlas);
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  for (std::string_view family : {kProportionalFamily, kMonospaceFamily, kBoldFamily, kMathFamily, kMathItalicFamily})
    for (char32_t c : nuvo::collect_chars(text))
      EXPECT_NE(font_family(atlas, family)->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << family << " lacks U+" << std::hex << static_cast<unsigned>(c);
}

TEST(Fonts, EveryCharacterOfTheDisplayIndexHasAGlyph) {
  const ModelData index = load_index(embedded_index_text());
  std::vector<std::pair<const ImFont*, std::string>> texts;
  for (const auto& [key, cap] : index.caps) {
    if (cap.math) collect_texts(*cap.math, texts);
    for (const auto& tree : cap.cond_math)
      if (tree) collect_texts(*tree, texts);
  }
  // Guards against a walk that finds nothing, since the loop below would then pass without
  // checking a character.
  ASSERT_GT(texts.size(), 1000u);
  for (const auto& [font, text] : texts)
    for (char32_t c : nuvo::collect_chars(text))
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << font->GetDebugName() << " lacks U+" << std::hex << static_cast<unsigned>(c) << " of " << text;
}

TEST(Fonts, MissingGlyphsComeFromTheFallbacks) {
  // Serif italic has no summation sign or floor brackets: they come from the
  // upright serif or from DejaVu Sans, at the same baseline.
  for (char32_t c : {U'∑', U'⌊', U'⋮', U'ℓ'})
    EXPECT_NE(fonts().math_italic->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
  const ImFont* mono = font_family(*ImGui::GetIO().Fonts, kMonospaceFamily);
  EXPECT_NE(mono->FindGlyphNoFallback(static_cast<ImWchar>(U'∯')), nullptr);
}

TEST(Theme, FixedVisualsPerTheme) {
  ImGuiStyle once;
  apply_theme(once, true);
  ImGuiStyle twice;
  // Light goes on first, so a colour that the dark theme failed to set would keep its light value
  // and differ from the style that was only ever dark.
  apply_theme(twice, false);
  apply_theme(twice, true);
  for (int i = 0; i < ImGuiCol_COUNT; ++i) {
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(once.Colors[i]), ImGui::ColorConvertFloat4ToU32(twice.Colors[i]))
        << ImGui::GetStyleColorName(i);
  }
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(once.Colors[ImGuiCol_WindowBg]), IM_COL32(0x12, 0x11, 0x17, 255));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(once.Colors[ImGuiCol_TextSelectedBg]), IM_COL32(0xff, 0x5c, 0x93, 115));
  EXPECT_EQ(once.WindowRounding, 10);
  EXPECT_EQ(once.ItemSpacing.y, 7);
  // A framed line is the text plus the padding above and below it, so a change of body size needs
  // a matching change of padding to stay at 26 pixels.
  EXPECT_FLOAT_EQ(kBodyTextSize + 2 * once.FramePadding.y, 26);

  ImGuiStyle light;
  apply_theme(light, false);
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(light.Colors[ImGuiCol_WindowBg]), IM_COL32(0xf5, 0xf4, 0xf8, 255));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(light.Colors[ImGuiCol_TextSelectedBg]), IM_COL32(0xe0, 0x30, 0x6f, 64));
  EXPECT_EQ(theme_colours(false).accent, IM_COL32(0xe0, 0x30, 0x6f, 255));
  EXPECT_EQ(theme_colours(true).window_fill, IM_COL32(0x1d, 0x1c, 0x25, 255));
}

}  // namespace
}  // namespace qorven
