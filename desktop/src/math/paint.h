#pragma once
// Painting laid-out formulas: the items of a box, a capability's formula
// (broken into lines and shrunk to fit the width available) and one line of a
// condition. A formula whose tree is missing or does not pass the structural
// check is shown as its plain text instead.
#include <imgui.h>

#include <vector>

#include "data.h"
#include "json.h"
#include "math/box.h"

namespace qorven {

// Paints the items at their positions plus `origin`: texts in their own colour
// (`colour` for a text without one), shapes in `colour`. A text without
// characters, and a line of width 0 or less or in a fully transparent colour,
// add nothing.
void paint_formula_items(ImDrawList& painter, ImVec2 origin, const std::vector<MathItem>& items, ImU32 colour);

// The capability's formula in the current window region, in `ink`: typeset at
// 21 pixels, broken at its 1-em spaces into lines that fit, each line shrunk
// down to 0.7 of that when it is still too wide; or the text runs of its
// equation when it has no usable tree.
void paint_math(const CapData& cap, ImU32 ink);

// One condition line: a bullet in `accent`, then the condition's tree (one that
// passed the structural check; nullptr for none) typeset at 15.5 pixels and
// shrunk to fit, or the condition's text.
void paint_condition(ImU32 text, ImU32 accent, const nuvo::Json* tree, const nuvo::Json& condition);

// The lines paint_math draws for a tree that passed the structural check,
// given the width available (taken as at least 80 pixels).
std::vector<MathBox> formula_lines(const MathContext& context, const nuvo::Json& tree, float available);

// The box paint_condition draws for a condition's tree (one line, never broken).
MathBox condition_box(const MathContext& context, const nuvo::Json& tree, float available);

}  // namespace qorven
