#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace glance::host {

// glance-host send: writes the next pamphlet into the sentinel file of a running host, in place, as
// that host would. The pamphlet is numbered after the one the file holds, keeps the file's HWnd, names
// path made absolute (against the current folder, links kept), and carries the remote command letter
// when one is given; what the file holds short of a header counts as zero. Senders take turns through
// an exclusive lock on the file, so two at once never write the same number. Returns the Sequence
// written. Throws std::system_error when the file cannot be read or written.
std::uint16_t SendPamphlet(const std::filesystem::path& sentinel, const std::string& path,
                           std::optional<char> command);

} // namespace glance::host
