#pragma once
// Reading a formula node: a JSON array whose first element is its tag and
// whose other elements are its arguments, counted from 1. The readers answer
// "absent" (null, empty text) where a node lacks what is asked for, so the
// layout never fails on a tree.
#include <string_view>

#include "json.h"

namespace qorven {

inline bool is_math_node(const nuvo::Json& value) {
  return value.is_array() && !value.items().empty() && value.items()[0].is_string();
}

// The tag of a node; empty for a value that is not a node.
inline std::string_view node_tag(const nuvo::Json& value) {
  return is_math_node(value) ? std::string_view(value.items()[0].as_string()) : std::string_view{};
}

// Argument n (from 1); nullptr when the node has fewer.
inline const nuvo::Json* node_arg(const nuvo::Json& node, std::size_t n) { return node.item(n); }

// Argument n as a text; empty when it is absent or not a string.
inline std::string_view node_text(const nuvo::Json& node, std::size_t n) {
  const nuvo::Json* arg = node.item(n);
  return arg != nullptr && arg->is_string() ? std::string_view(arg->as_string()) : std::string_view{};
}

}  // namespace qorven
