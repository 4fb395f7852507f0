#pragma once

#include "host/TSentinelWriter.h"

#include <cstdint>
#include <string>

namespace glance {
class TPamphletEncoder;
}

namespace glance::host {

// Builds the host's pamphlets and writes each into the sentinel file. Pamphlets are numbered from 1
// upwards; 65535, the number a reader starts from, is never used: after 65534 comes 1 again. Holds the
// writer by reference; the writer must outlive it. Every operation throws std::system_error when the
// file cannot be written, and returns the Sequence of what was written.
class TPamphletPublisher {
public:
    // window: the host window's id, written as HWnd (0 without a window).
    TPamphletPublisher(TSentinelWriter& writer, std::uint32_t window);

    // A pamphlet naming path (UTF-8); path becomes the current path.
    std::uint16_t Show(std::string path);
    // A pamphlet naming the current path that carries the remote command letter.
    std::uint16_t Command(char letter);
    // bytes become the whole sentinel file, as they are (for protocol faults); the result is the
    // Sequence they carry (0 when there are fewer than two) and the numbering goes on unchanged.
    std::uint16_t Raw(std::string_view bytes);

    // The Sequence of the last pamphlet written (0 before the first).
    std::uint16_t LastSequence() const { return FLastSequence; }

private:
    std::uint16_t Publish(TPamphletEncoder& encoder);

    TSentinelWriter& FWriter;
    std::uint32_t FWindow;
    std::string FPath;
    std::uint16_t FNextSequence = 1;
    std::uint16_t FLastSequence = 0;
};

} // namespace glance::host
