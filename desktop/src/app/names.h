#pragma once
// The texts that name the application: the product for people (version line,
// About window, self-test header) and the program file (usage line).
#include <span>
#include <string>

#include "data.h"

namespace qorven {

inline constexpr const char* kAppVersion = "1.2.0";
inline constexpr const char* kModelId = "time_series";

// "QORVEN " and the display name of model time_series in these catalogue
// rows, or "QORVEN" alone when no row has that id.
std::string product_name(std::span<const IndexModel> rows);
// product_name of the embedded catalogue.
std::string product_name();
std::string program_name();

}  // namespace qorven
