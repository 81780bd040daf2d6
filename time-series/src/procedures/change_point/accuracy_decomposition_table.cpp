#include "procedures/families.h"

namespace time_series {

// No body of this group is built yet.
std::span<const BodyEntry> accuracy_decomposition_table() { return {}; }

}  // namespace time_series
