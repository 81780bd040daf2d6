#include "procedures/families.h"

namespace time_series {

// No body of this family is built yet.
std::span<const BodyEntry> arima_bodies() { return {}; }

}  // namespace time_series
