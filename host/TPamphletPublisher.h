#pragma once

#include "host/TSentinelWriter.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace glance {
struct TPamphletFaults;
}

namespace glance::host {

// Builds the host's pamphlets and writes each into the sentinel file. Pamphlets are numbered upwards
// from the first number given (1 unless told); 65535, the number a reader starts from, is never used:
// after 65534 comes 1 again. Holds the writer by reference; the writer must outlive it. Every operation
// throws std::system_error when the file cannot be written, and returns the Sequence of what was
// written.
class TPamphletPublisher {
public:
    // window: the host window's id, written as HWnd (0 without a window). firstSequence must not be
    // 65535.
    TPamphletPublisher(TSentinelWriter& writer, std::uint32_t window, std::uint16_t firstSequence = 1);

    // A pamphlet naming path (UTF-8), carrying the remote command letter when one is given; path
    // becomes the current path.
    std::uint16_t Show(std::string path, std::optional<char> command = std::nullopt);
    // A pamphlet naming the current path that carries the remote command letter.
    std::uint16_t Command(char letter);
    // bytes become the whole sentinel file, as they are (for protocol faults); the result is the
    // Sequence they carry (0 when there are fewer than two) and the numbering goes on unchanged.
    std::uint16_t Raw(std::string_view bytes);
    // Like Show, with the faults of the encoder applied (a cut file, a wrong checksum).
    std::uint16_t ShowFaulty(std::string path, const TPamphletFaults& faults);
    // Like Show, written the way a careless host writes: in two pieces with pause between (see
    // TSentinelWriter::WriteTorn).
    std::uint16_t ShowTorn(std::string path, std::chrono::microseconds pause);

    // The Sequence of the last pamphlet written (0 before the first).
    std::uint16_t LastSequence() const { return FLastSequence; }
    // The number a host writes after sequence: the next one up, 1 after 65534 (and after 65535).
    static std::uint16_t After(std::uint16_t sequence);

private:
    // pause zero: written whole.
    std::uint16_t Publish(std::string path, std::optional<char> command, const TPamphletFaults& faults,
                          std::chrono::microseconds pause);

    TSentinelWriter& FWriter;
    std::uint32_t FWindow;
    std::string FPath;
    std::uint16_t FNextSequence;
    std::uint16_t FLastSequence = 0;
};

} // namespace glance::host
