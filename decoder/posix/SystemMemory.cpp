/*
 * Scans /proc/meminfo for its MemAvailable line and turns kilobytes into bytes.
 */
#include "decoder/posix/SystemMemory.h"

#include <fstream>
#include <string>

namespace glance::decode {

std::optional<std::uint64_t> AvailableMemory() {
    std::ifstream info("/proc/meminfo");
    std::string name, unit;
    std::uint64_t kilobytes = 0;
    // A line without a unit takes the next name instead, which soon ends the scan.
    while (info >> name >> kilobytes >> unit)
        if (name == "MemAvailable:")
            return kilobytes * 1024;
    return std::nullopt;
}

} // namespace glance::decode
