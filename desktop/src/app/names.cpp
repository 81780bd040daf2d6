#include "app/names.h"

#include <algorithm>

namespace qorven {

std::string product_name(std::span<const IndexModel> rows) {
  const auto row = std::ranges::find(rows, std::string_view(kModelId), &IndexModel::id);
  if (row == rows.end()) return "QORVEN";
  return "QORVEN " + row->display;
}

std::string product_name() { return product_name(catalogue()); }

// The file name takes the model's part with a hyphen, not the model id.
std::string program_name() { return "qorven-time-series"; }

}  // namespace qorven
