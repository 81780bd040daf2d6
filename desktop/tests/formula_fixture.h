#pragma once
// Shared by the formula tests: one toolkit context with the program's fonts,
// its atlas built offscreen (no window, no GL), and short ways to lay out a
// tree written as JSON text.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string_view>
#include <variant>

#include "app/fonts.h"
#include "offscreen_fonts.h"
#include "json.h"
#include "math/box.h"
#include "math/layout.h"

namespace qorven::formula_test {

inline constexpr ImU32 kInk = IM_COL32(10, 20, 30, 255);

inline const MathFonts& fonts() {
  static const MathFonts built = [] {
    ImGui::CreateContext();
    install_offscreen_fonts();
    return math_fonts(*ImGui::GetIO().Fonts);
  }();
  return built;
}

inline nuvo::Json tree(std::string_view text) {
  auto parsed = nuvo::parse_json(text);
  if (!parsed) ADD_FAILURE() << "bad test tree: " << text;
  return parsed ? *parsed : nuvo::Json();
}

inline MathContext context() { return MathContext{fonts(), kInk, kInk}; }

inline MathBox lay(std::string_view text, MathStyle style) { return layout_math(context(), tree(text), style); }

// Display style at one size, as for a capability's formula.
inline MathStyle display(float size) { return {size, size, true}; }

inline float run_width(std::string_view text, float size, MathFamily family = MathFamily::Math) {
  return layout_run(fonts(), text, family, size, kInk).width;
}

template <class Item>
const Item& item_at(const MathBox& box, std::size_t index) {
  EXPECT_LT(index, box.items.size());
  const Item* item = index < box.items.size() ? std::get_if<Item>(&box.items[index]) : nullptr;
  EXPECT_NE(item, nullptr) << "item " << index << " has another kind";
  static const Item none{};
  return item != nullptr ? *item : none;
}

// The left end of a text item's baseline (the layout hangs a run's top at
// minus its baseline offset).
inline float text_x(const MathBox& box, std::size_t index) { return item_at<MathText>(box, index).x; }
inline float baseline_offset(const MathText& text) { return text.font->Ascent * (text.size / text.font->FontSize); }
inline float text_baseline(const MathBox& box, std::size_t index) {
  const MathText& text = item_at<MathText>(box, index);
  return text.y + baseline_offset(text);
}

}  // namespace qorven::formula_test
