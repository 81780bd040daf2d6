#include "app/fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "font_bold.h"
#include "font_mono.h"
#include "font_sans.h"
#include "font_serif.h"
#include "font_serif_bf.h"
#include "font_serif_it.h"

namespace qorven {
namespace {

// Pixel sizes the families are rasterised at: the body and small text, the
// headings and section labels, and the capability formula; other sizes are
// drawn scaled from the family's first size.
constexpr float kBodyPixels = 14.5f;
constexpr float kSmallPixels = 12.0f;
constexpr float kMonoPixels = 14.0f;
constexpr float kHeadingPixels = 22.0f;
constexpr float kSectionPixels = 11.5f;
constexpr float kFormulaPixels = 21.0f;

// The characters every atlas starts with: Basic Latin and Latin-1 whole, the
// Greek letters, and the punctuation and symbols the program and its data
// write. Any other character comes when a text asks for it.
constexpr std::pair<char16_t, char16_t> kBaseBlocks[] = {
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0391, 0x03A9}, {0x03B1, 0x03C9},
};
constexpr std::u16string_view kBaseSymbols =
    u"\u0135\u0177\u0233\u0302\u0304\u03D1\u03D5\u03F5\u2013\u2014\u2016\u2022\u2026\u2032\u2033\u2034"
    u"\u2113\u2190\u2191\u2192\u2193\u2194\u21D2\u21D4\u2202\u2207\u2208\u2209\u220F\u2211\u2212\u2213"
    u"\u2216\u2217\u2218\u2219\u221A\u221E\u2227\u2228\u2229\u222A\u222B\u222C\u222D\u222E\u222F\u2248"
    u"\u2260\u2261\u2264\u2265\u22EE\u22EF\u22F1\u2294\u2295\u2297\u2299\u2308\u2309\u230A\u230B\u27E8"
    u"\u27E9\u2600\u263E";

// The characters asked for, shared by every atlas. The toolkit's characters
// are 16 bits wide: those beyond are left to its fallback glyph.
class GlyphDemand {
 public:
  GlyphDemand() : wanted_(0x10000, false) {
    for (const auto& [first, last] : kBaseBlocks)
      for (char32_t c = first; c <= last; ++c) add(c);
    for (const char16_t c : kBaseSymbols) add(c);
  }

  void want(std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    // ASCII is always there: the common case takes no lock.
    while (at < end && static_cast<unsigned char>(*at) < 0x80) ++at;
    if (at == end) return;
    const std::lock_guard hold(lock_);
    while (at < end) {
      unsigned int c = 0;
      at += std::max(ImTextCharFromUtf8(&c, at, end), 1);
      if (c < wanted_.size() && !wanted_[c]) add(c);
    }
  }

  std::size_t count() {
    const std::lock_guard hold(lock_);
    return count_;
  }

  // The wanted characters as the toolkit's zero-ended list of ranges. An
  // atlas keeps the list's address until it is built, so every list made
  // stays alive; a process makes a handful.
  const ImWchar* ranges() {
    const std::lock_guard hold(lock_);
    if (made_count_ == count_) return made_.back().data();
    made_count_ = count_;
    std::vector<ImWchar>& list = made_.emplace_back();
    for (std::size_t c = 1; c < wanted_.size(); ++c) {
      if (!wanted_[c] || wanted_[c - 1]) continue;
      std::size_t last = c;
      while (last + 1 < wanted_.size() && wanted_[last + 1]) ++last;
      list.push_back(static_cast<ImWchar>(c));
      list.push_back(static_cast<ImWchar>(last));
    }
    list.push_back(0);
    return list.data();
  }

 private:
  void add(char32_t c) {
    wanted_[c] = true;
    ++count_;
  }
  std::mutex lock_;
  std::vector<bool> wanted_;
  std::size_t count_ = 0;
  std::deque<std::vector<ImWchar>> made_;
  std::size_t made_count_ = 0;  // count_ when the last list was made
};

GlyphDemand& glyph_demand() {
  static GlyphDemand demand;
  return demand;
}

std::span<const unsigned char> sans_data() { return embedded::font_sans(); }

// Adds one source; the first source of a family names it, the others merge
// into it at the same pixel size.
void add_source(ImFontAtlas& atlas, std::span<const unsigned char> data, float pixels, std::string_view family,
                const ImWchar* ranges) {
  ImFontConfig config;
  // The data lives in the program's read-only image and the atlas only reads
  // it. An atlas copies data it does not own, a font file per source, so it is
  // handed over as owned and disowned right after, before anything frees it.
  config.FontDataOwnedByAtlas = true;
  config.MergeMode = family.empty();
  // Two horizontal samples per pixel: glyphs still sit well between pixels,
  // at two thirds of the toolkit's default atlas.
  config.OversampleH = 2;
  const std::size_t length = std::min(family.size(), sizeof(config.Name) - 1);
  std::copy_n(family.data(), length, config.Name);
  config.Name[length] = '\0';
  atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), pixels, &config,
                             ranges);
  atlas.ConfigData.back().FontDataOwnedByAtlas = false;
}

void add_family(ImFontAtlas& atlas, std::string_view family, float pixels,
                std::initializer_list<std::span<const unsigned char>> sources, const ImWchar* ranges) {
  bool first = true;
  for (const auto& data : sources) {
    add_source(atlas, data, pixels, first ? family : std::string_view{}, ranges);
    first = false;
  }
}

}  // namespace

void install_fonts(ImFontAtlas& atlas) {
  const ImWchar* ranges = glyph_demand().ranges();
  // Installed already with every character asked for (the window has the
  // atlas built while the window system starts).
  if (!atlas.ConfigData.empty() && atlas.ConfigData[0].GlyphRanges == ranges) return;
  atlas.Clear();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // The toolkit's own built-in font covers ASCII only, which DejaVu Sans covers
  // already, so the families end with DejaVu Sans as their broad fallback.
  add_family(atlas, kProportionalFamily, kBodyPixels, {sans_data()}, ranges);
  add_family(atlas, kProportionalFamily, kSmallPixels, {sans_data()}, ranges);
  add_family(atlas, kMonospaceFamily, kMonoPixels, {embedded::font_mono(), sans_data()}, ranges);
  add_family(atlas, kBoldFamily, kHeadingPixels, {embedded::font_bold(), sans_data()}, ranges);
  add_family(atlas, kBoldFamily, kSectionPixels, {embedded::font_bold(), sans_data()}, ranges);
  add_family(atlas, kMathFamily, kFormulaPixels, {embedded::font_serif(), sans_data()}, ranges);
  add_family(atlas, kMathItalicFamily, kFormulaPixels, {embedded::font_serif_it(), embedded::font_serif(), sans_data()},
             ranges);
  add_family(atlas, kMathBoldFamily, kFormulaPixels, {embedded::font_serif_bf(), embedded::font_serif(), sans_data()},
             ranges);
}

void want_glyphs(std::string_view text) { glyph_demand().want(text); }

std::size_t wanted_glyph_count() { return glyph_demand().count(); }

ImFont* font_family(const ImFontAtlas& atlas, std::string_view family) {
  for (ImFont* font : atlas.Fonts)
    if (font->ConfigData != nullptr && std::string_view(font->ConfigData->Name) == family) return font;
  return nullptr;
}

ImFont* font_family(const ImFontAtlas& atlas, std::string_view family, float pixels) {
  for (ImFont* font : atlas.Fonts)
    if (font->ConfigData != nullptr && font->ConfigData->SizePixels == pixels &&
        std::string_view(font->ConfigData->Name) == family)
      return font;
  return font_family(atlas, family);
}

}  // namespace qorven
