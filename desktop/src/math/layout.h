#pragma once
// Formula layout: a formula tree (a JSON value that read_math_tree accepted)
// becomes a MathBox of positioned text runs and shapes.
#include <vector>

#include "json.h"
#include "math/box.h"

namespace qorven {

// The box of one node in a style. A value that is not a node, or has a tag the
// layout does not know, gives the empty box; the layout never fails.
MathBox layout_math(const MathContext& context, const nuvo::Json& node, const MathStyle& style);

// The children of a group laid out in a row with the group's spacing rules
// (operator gaps, space around function words, after punctuation).
MathBox layout_group(const MathContext& context, const nuvo::JsonArray& children, const MathStyle& style);

// The group node ["g", [nodes...]].
nuvo::Json group_node(nuvo::JsonArray nodes);

}  // namespace qorven
