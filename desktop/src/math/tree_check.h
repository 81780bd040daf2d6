#pragma once
// The structural check of a formula tree: a JSON array whose first element is
// a tag and whose other elements are the node's arguments. The layout reads a
// tree only after this check has accepted it.
#include <expected>
#include <string>

#include "json.h"

namespace qorven {

// Success, or the first fault found (depth first, arguments in order) as the
// text shown for it: "not a node: ...", "unknown node ^_ with 2 arguments",
// "i: text", "g: row", "m: rows", "m: row" or "s: em".
std::expected<void, std::string> read_math_tree(const nuvo::Json& node);

}  // namespace qorven
