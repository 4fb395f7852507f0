/*
 * Hands out a message piece by piece from the front of its view.
 */
#include "decoder/TWireReader.h"

namespace glance::decode {

std::string_view TWireReader::Bytes(std::uint64_t count) {
    // Compared in 64 bits, before the cast could shorten count.
    Require(count <= FData.size());
    const std::string_view bytes = FData.substr(0, static_cast<std::size_t>(count));
    FData.remove_prefix(static_cast<std::size_t>(count));
    return bytes;
}

void TWireReader::Require(bool condition) {
    if (!condition)
        throw EBrokenMessage();
}

} // namespace glance::decode
