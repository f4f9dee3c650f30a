#pragma once

#include <cstdint>
#include <string>

namespace skrivel {

// A number as part of a test name, which may hold only letters, digits and underscores: -12
// is "m12".
std::string Signed(std::int64_t v);

} // namespace skrivel
