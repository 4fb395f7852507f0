/*
 * Numbers pamphlets and passes them, encoded, to the writer. Show, Command, ShowFaulty and
 * ShowTorn all go through Publish, which fills the header, encodes and writes, and only then moves
 * the numbering on. Raw bypasses both encoder and numbering and leaves the current path alone, so
 * a later Command still names the path last published.
 */
#include "host/TPamphletPublisher.h"

#include "sentinel/TPamphletEncoder.h"

namespace glance::host {

namespace {

constexpr std::uint16_t kLastSequence = kUnseenSequence - 1;
// The header's Revision as this host writes it: the layout of TVanePamphletHeader_2.
constexpr std::uint8_t kRevision = 2;

} // namespace

TPamphletPublisher::TPamphletPublisher(TSentinelWriter& writer, std::uint32_t window,
                                       std::uint16_t firstSequence)
    : FWriter(writer), FWindow(window), FNextSequence(firstSequence) {}

// 41 gives 42; 65534 and 65535 both give 1, so counting never arrives at 0.
std::uint16_t TPamphletPublisher::After(std::uint16_t sequence) {
    return sequence >= kLastSequence ? 1 : static_cast<std::uint16_t>(sequence + 1);
}

std::uint16_t TPamphletPublisher::Show(std::string path, std::optional<char> command) {
    return Publish(std::move(path), command, {}, {});
}

std::uint16_t TPamphletPublisher::Command(char letter) {
    return Publish(FPath, letter, {}, {});
}

std::uint16_t TPamphletPublisher::ShowFaulty(std::string path, const TPamphletFaults& faults) {
    return Publish(std::move(path), std::nullopt, faults, {});
}

std::uint16_t TPamphletPublisher::ShowTorn(std::string path, std::chrono::microseconds pause) {
    return Publish(std::move(path), std::nullopt, {}, pause);
}

std::uint16_t TPamphletPublisher::Raw(std::string_view bytes) {
    FWriter.Write(bytes);
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended. The low byte
    // comes first: the bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234, or 4660.
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
    };
    FLastSequence = bytes.size() < 2 ? 0 : static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
    return FLastSequence;
}

std::uint16_t TPamphletPublisher::Publish(std::string path, std::optional<char> command,
                                          const TPamphletFaults& faults, std::chrono::microseconds pause) {
    FPath = std::move(path);
    TPamphletEncoder encoder;
    encoder.Header.Sequence = FNextSequence;
    encoder.Header.HWnd = FWindow;
    encoder.Header.Revision = kRevision;
    if (command) {
        encoder.Header.Command = kCommandMarker;
        encoder.Header.CommandChar = static_cast<std::uint8_t>(*command);
    }
    encoder.ThisPath = FPath;
    encoder.Faults = faults;
    if (pause.count() > 0)
        FWriter.WriteTorn(encoder.Encode(), pause);
    else
        FWriter.Write(encoder.Encode());
    // Reached only when the write did not throw, so a failed pamphlet leaves its number to the
    // next one.
    FLastSequence = FNextSequence;
    FNextSequence = After(FNextSequence);
    return FLastSequence;
}

} // namespace glance::host
