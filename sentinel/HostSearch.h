#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glance {

// Follows the trail a running host lays: a folder "QTMP*" in the temporary folder holding "qln.pid"
// with the host's process id in hexadecimal; that process's executable; "qbar.dat" beside it. Returns
// the sentinel path of the first complete trail in enumeration order. Throws EConvertError ("'$TEXT' is
// not a valid integer value") for a pid file that is not a hexadecimal number, which ends the search,
// and EHostNotFoundError when no trail is complete. Catches nothing.
std::u16string FindSentinelFile();

// The process id that the text of a "qln.pid" names: one or more hexadecimal digits of either case
// whose value fits in 32 bits, nothing before or after them. Throws EConvertError otherwise.
std::uint32_t ProcessIdFromText(std::u16string_view text);

} // namespace glance
