#pragma once
// Joining the parts of a caption's list with a separator.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace nuvo {

// The parts in order with the separator between neighbours; empty for none.
inline std::string join_texts(std::span<const std::string> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

}  // namespace nuvo
