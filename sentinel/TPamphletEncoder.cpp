/*
 * Builds a pamphlet in file order: header, block, three zero-terminated strings, checksum and
 * sequence copy. Faults act at the step they concern, so the other bytes stay consistent.
 */
#include "sentinel/TPamphletEncoder.h"

#include <stdexcept>

namespace glance {

namespace {

constexpr std::size_t kMaxBlockLength = 255 - kMinBlockSize;

// Low byte first, as the reader reassembles it: 0x1234 is stored as 34 12.
void AppendWord(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

} // namespace

std::string TPamphletEncoder::Encode() const {
    if (Block.size() > kMaxBlockLength && !Faults.BlockSizeByte)
        throw std::length_error("the opaque block of a pamphlet holds at most 252 bytes");
    TVanePamphletHeader_2 header = Header;
    header.BlockSize = Faults.BlockSizeByte.value_or(static_cast<std::uint8_t>(Block.size() + kMinBlockSize));

    std::string bytes(reinterpret_cast<const char*>(header.Bytes()), kPamphletHeaderSize);
    bytes += Block;
    for (const std::string* text : {&ThisPath, &OtherPath, &EntryLine}) {
        bytes += *text;
        bytes.push_back('\0');
    }
    std::uint16_t checksum = 0;
    // The last argument is an inclusive index, hence the minus one; the sum covers everything up
    // to the third terminator.
    UpdateChecksumBuffer(checksum, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<std::int32_t>(bytes.size()) - 1);
    AppendWord(bytes, static_cast<std::uint16_t>(checksum + (Faults.WrongChecksum ? 1 : 0)));
    AppendWord(bytes, static_cast<std::uint16_t>(header.Sequence + (Faults.WrongSequenceCopy ? 1 : 0)));
    // Cutting comes last, so the checksum still describes the uncut pamphlet.
    if (Faults.CutAt && *Faults.CutAt < bytes.size())
        bytes.resize(*Faults.CutAt);
    return bytes;
}

} // namespace glance
