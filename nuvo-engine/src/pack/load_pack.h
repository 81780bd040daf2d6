#pragma once
// Reading the model pack (one JSON document) into the Model.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "expr/formula_node.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// The Model of a pack text, or the first problem met: the JSON reader's
// message with " at line L column C", "no kinds", "bad dimension of <kind>",
// "no relations", "no symbols", "no entry found for key" (a name in a
// relation's `order` that `symbols` lacks), "invalid float literal", "cannot
// parse float from empty string", "<relation key>: bad default", "no forms",
// "bad forms", "expected a list", or a formula-tree reader's message. Values
// of the wrong JSON type elsewhere read as their defaults.
std::expected<Model, std::string> load_pack(std::string_view text);

// Field readers shared by the loader's steps. A key looked up in something
// that is not an object, or missing, reads as null.
// The string, else the empty text.
std::string read_text_field(const Json& object, std::string_view key);
// The string elements of an array in order (others skipped), else empty.
std::vector<std::string> read_text_list_field(const Json& object, std::string_view key);
// The formula nodes of an array, else "expected a list".
std::expected<std::vector<FormulaNode>, std::string> read_node_list_field(const Json& object,
                                                                          std::string_view key);

}  // namespace nuvo
