#pragma once
// The formula renderer's box model: a laid-out formula node is a box whose
// origin is the left end of its baseline, with a width, an ascent above and a
// descent below the baseline, and the items that paint it. Lengths are in
// logical pixels, single precision, y growing downward.
#include <imgui.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qorven {

// A run of text laid out in one font at one size; (x, y) is its top-left
// corner. The colour is its own; painting falls back to the ink only for a
// colour of 0.
struct MathText {
  const ImFont* font = nullptr;
  float size = 0;
  std::string text;
  ImU32 colour = 0;
  float x = 0, y = 0;
};
// A filled rectangle from its minimum to its maximum corner.
struct MathRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// An open polyline stroked at `width`.
struct MathPath {
  std::vector<ImVec2> points;
  float width = 0;
};
// A filled disc.
struct MathDot {
  float x = 0, y = 0, radius = 0;
};
// A circle outline stroked at `width`.
struct MathRing {
  float x = 0, y = 0, radius = 0, width = 0;
};
using MathItem = std::variant<MathText, MathRect, MathPath, MathDot, MathRing>;

struct MathBox {
  std::vector<MathItem> items;  // in painting order, relative to the origin
  float width = 0;
  float ascent = 0;
  float descent = 0;
  // Only the box of an identifier of exactly one character: scripts and
  // accents lean over it.
  bool single_letter = false;
};

// The style a node is laid out in: its font size, the formula's top-level
// size (never changes inside a formula) and whether it is in display style.
struct MathStyle {
  float size = 0;
  float base_size = 0;
  bool display = false;
};

// The font of each family a run names; "prose" is the toolkit's proportional
// font.
enum class MathFamily { Math, MathItalic, MathBold, Prose };
struct MathFonts {
  const ImFont* math = nullptr;
  const ImFont* math_italic = nullptr;
  const ImFont* math_bold = nullptr;
  const ImFont* prose = nullptr;
};

// Shared by every layout call of one formula: the fonts, the colour of math
// runs, lines and shapes (`ink`) and the colour of plain-word runs.
struct MathContext {
  const MathFonts& fonts;
  ImU32 ink = 0;
  ImU32 text_ink = 0;
};

// The families of a built atlas that install_fonts filled. An atlas that is not
// built, or lacks a family, is a defect of the program and panics.
MathFonts math_fonts(const ImFontAtlas& atlas);

// The larger of 0.71 x size and 0.5 x base size (a candidate that is not a
// number is passed over).
float script_size(const MathStyle& style);

// Moves the child's items into the parent, shifted by (dx, dy), and grows the
// parent's ascent and descent to cover the child. The parent's width is the
// caller's to set.
void place_box(MathBox& parent, MathBox&& child, float dx, float dy);

// One text run whose first glyph sits on the box's baseline. Its width is the
// run's advance; its ascent and descent come from character classes (tall and
// deep characters), not from the font.
MathBox layout_run(const MathFonts& fonts, std::string_view text, MathFamily family, float size,
                   ImU32 colour);

}  // namespace qorven
