#pragma once
// Counts as the figures' titles, captions and labels write them: in
// decimal, without grouping.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/labels.h"

namespace nuvo {

inline std::string count_text(std::size_t n) { return integer_text(static_cast<std::int64_t>(n)); }

// "1" to "n", for entries that have no names of their own.
inline std::vector<std::string> numbered_labels(std::size_t n) {
  std::vector<std::string> labels;
  for (std::size_t i = 1; i <= n; ++i) labels.push_back(count_text(i));
  return labels;
}

}  // namespace nuvo
