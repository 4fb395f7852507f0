#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glance::decode {

// Builds one message of the decoder's channel: fixed-width numbers in the machine's byte order, byte
// runs, and texts as a u32 length followed by their bytes.
class TWireWriter {
public:
    void U8(std::uint8_t value) { Raw(&value, sizeof value); }
    void U16(std::uint16_t value) { Raw(&value, sizeof value); }
    void U32(std::uint32_t value) { Raw(&value, sizeof value); }
    void I32(std::int32_t value) { Raw(&value, sizeof value); }
    void U64(std::uint64_t value) { Raw(&value, sizeof value); }
    void Bytes(const void* data, std::size_t count) { Raw(data, count); }
    // Throws std::length_error for a text longer than a u32 can count.
    void Text(std::string_view text);

    const std::string& Data() const { return FData; }
    std::string& Data() { return FData; }

private:
    void Raw(const void* data, std::size_t count);

    std::string FData;
};

} // namespace glance::decode
