#pragma once

#include <cstdint>
#include <optional>

namespace glance::decode {

// The memory that the system could give processes now without swapping (MemAvailable), in bytes; none
// when it cannot be told.
std::optional<std::uint64_t> AvailableMemory();

} // namespace glance::decode
