#include "host/TPamphletPublisher.h"

#include "sentinel/TPamphletEncoder.h"

namespace glance::host {

namespace {

constexpr std::uint16_t kLastSequence = kUnseenSequence - 1;
// The header's Revision as this host writes it: the layout of TVanePamphletHeader_2.
constexpr std::uint8_t kRevision = 2;

} // namespace

TPamphletPublisher::TPamphletPublisher(TSentinelWriter& writer, std::uint32_t window)
    : FWriter(writer), FWindow(window) {}

std::uint16_t TPamphletPublisher::Show(std::string path) {
    FPath = std::move(path);
    TPamphletEncoder encoder;
    return Publish(encoder);
}

std::uint16_t TPamphletPublisher::Command(char letter) {
    TPamphletEncoder encoder;
    encoder.Header.Command = kCommandMarker;
    encoder.Header.CommandChar = static_cast<std::uint8_t>(letter);
    return Publish(encoder);
}

std::uint16_t TPamphletPublisher::Raw(std::string_view bytes) {
    FWriter.Write(bytes);
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
    };
    FLastSequence = bytes.size() < 2 ? 0 : static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
    return FLastSequence;
}

std::uint16_t TPamphletPublisher::Publish(TPamphletEncoder& encoder) {
    encoder.Header.Sequence = FNextSequence;
    encoder.Header.HWnd = FWindow;
    encoder.Header.Revision = kRevision;
    encoder.ThisPath = FPath;
    FWriter.Write(encoder.Encode());
    FLastSequence = FNextSequence;
    FNextSequence = FNextSequence == kLastSequence ? 1 : static_cast<std::uint16_t>(FNextSequence + 1);
    return FLastSequence;
}

} // namespace glance::host
