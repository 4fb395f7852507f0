// The pamphlet's byte layout and checksum, as the encoder writes them and the reader expects them.

#include "sentinel/TPamphletEncoder.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace glance {
namespace {

// UpdateChecksumBuffer takes the last index, not the length, hence the - 1. Empty text gives -1,
// and the checksum stays 0.
std::uint16_t ChecksumOf(std::string_view bytes) {
    std::uint16_t checksum = 0;
    UpdateChecksumBuffer(checksum, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<std::int32_t>(bytes.size()) - 1);
    return checksum;
}

// Reads a little-endian word. The casts to an unsigned byte keep values from 0x80 up from being
// sign-extended into the other half; at() throws if the word runs past the end.
std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(offset)) |
                                      static_cast<std::uint8_t>(bytes.at(offset + 1)) << 8);
}

TEST(PamphletChecksum, RotatesLeftWithinSixteenBitsThenAdds) {
    // Step by step: 0x61; 0x61 rotated is 0xC2, plus 0x62 is 0x124; that rotated is 0x248, plus
    // 0x63 is 0x2AB.
    EXPECT_EQ(ChecksumOf("abc"), 0x02AB);
    std::uint16_t checksum = 0x8001;
    UpdateChecksum(checksum, 0);
    EXPECT_EQ(checksum, 0x0003);
    // 0xFFFF rotates to itself, and adding 2 gives 0x10001, of which the low 16 bits remain.
    checksum = 0xFFFF;
    UpdateChecksum(checksum, 2);
    EXPECT_EQ(checksum, 0x0001) << "the sum wraps at 65536";
}

TEST(PamphletChecksum, ABufferIsTakenUpToItsLastIndexOnly) {
    const std::uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    std::uint16_t checksum = 0x1234;
    UpdateChecksumBuffer(checksum, bytes, -1);
    EXPECT_EQ(checksum, 0x1234);
    checksum = 0;
    // Index 2 takes in three bytes, so the result is that of "abc" and the "d" plays no part.
    UpdateChecksumBuffer(checksum, bytes, 2);
    EXPECT_EQ(checksum, 0x02AB);
}

// The 21 bytes are 14 of header, three terminators of empty strings, two of checksum and two of
// the sequence copy.
TEST(PamphletEncoder, WritesTheHeaderLittleEndianAndTheSmallestPamphletIn21Bytes) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = 0x0102;
    encoder.Header.HWnd = 0x1234;
    encoder.Header.Command = '^';
    const std::string bytes = encoder.Encode();
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\x01\x34\x12\x00\x00", 6));
    EXPECT_EQ(bytes[8], '^');
    EXPECT_EQ(bytes[11], 3) << "BlockSize of an empty block";
    EXPECT_EQ(bytes.substr(14, 3), std::string(3, '\0'));
    // The checksum covers everything before itself, header and terminators included, but not the
    // sequence copy behind it.
    EXPECT_EQ(WordAt(bytes, 17), ChecksumOf(bytes.substr(0, 17)));
    EXPECT_EQ(WordAt(bytes, 19), 0x0102);
}

TEST(PamphletEncoder, PutsTheStringsAfterTheBlock) {
    TPamphletEncoder encoder;
    encoder.Block = "1234567";
    encoder.ThisPath = "/p\xC3\xA4th";
    encoder.OtherPath = "o";
    encoder.EntryLine = "e";
    const std::string bytes = encoder.Encode();
    // Seven bytes of block plus 3.
    EXPECT_EQ(bytes[11], 10);
    EXPECT_EQ(bytes.substr(14, 7), "1234567");
    // The strings start at 14 + 7 = 21. With their terminators they take 7 + 2 + 2 = 11 bytes,
    // which puts the checksum at 32. The explicit length keeps the embedded zeros in the expected
    // text.
    EXPECT_EQ(bytes.substr(21, 11), std::string("/p\xC3\xA4th\0o\0e\0", 11));
    EXPECT_EQ(WordAt(bytes, 32), ChecksumOf(bytes.substr(0, 32)));
}

TEST(PamphletEncoder, TheFaultKnobsSpoilWhatTheySay) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = 7;
    encoder.ThisPath = "x";
    const std::string sound = encoder.Encode();

    encoder.Faults.WrongChecksum = true;
    encoder.Faults.WrongSequenceCopy = true;
    const std::string spoiled = encoder.Encode();
    // With a one-letter path the checksum starts at 18 and the sequence copy at 20. Each knob adds
    // one to its word, so the copy of 7 becomes 8, and everything before stays the same.
    EXPECT_EQ(spoiled.substr(0, 18), sound.substr(0, 18));
    EXPECT_EQ(WordAt(spoiled, 18), static_cast<std::uint16_t>(WordAt(sound, 18) + 1));
    EXPECT_EQ(WordAt(spoiled, 20), 8);

    encoder.Faults = {};
    encoder.Faults.CutAt = 5;
    EXPECT_EQ(encoder.Encode(), sound.substr(0, 5));
    // A cut beyond the end leaves the pamphlet whole.
    encoder.Faults.CutAt = 500;
    EXPECT_EQ(encoder.Encode(), sound);

    encoder.Faults = {};
    encoder.Faults.BlockSizeByte = 2;
    EXPECT_EQ(encoder.Encode()[11], 2);
}

TEST(PamphletEncoder, RefusesABlockTooLongForItsSizeByte) {
    TPamphletEncoder encoder;
    // 252 + 3 = 255 is the most a byte can hold; one more byte of block must throw rather than
    // wrap to 0.
    encoder.Block = std::string(252, 'b');
    EXPECT_EQ(static_cast<std::uint8_t>(encoder.Encode()[11]), 255);
    encoder.Block.push_back('b');
    EXPECT_THROW(encoder.Encode(), std::length_error);
}

} // namespace
} // namespace glance
