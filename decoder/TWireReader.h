#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>

namespace glance::decode {

// A message of the decoder's channel that breaks its format: cut short, or a value that cannot be.
class EBrokenMessage : public std::exception {
public:
    const char* what() const noexcept override { return "broken message on the decoder's channel"; }
};

// Reads a message that TWireWriter built, from a view whose bytes outlive the reader. Every read is
// checked against what is left: a read past the end throws EBrokenMessage and never touches memory
// outside the view.
class TWireReader {
public:
    explicit TWireReader(std::string_view data) : FData(data) {}

    std::uint8_t U8() { return Number<std::uint8_t>(); }
    std::uint16_t U16() { return Number<std::uint16_t>(); }
    std::uint32_t U32() { return Number<std::uint32_t>(); }
    std::int32_t I32() { return Number<std::int32_t>(); }
    std::uint64_t U64() { return Number<std::uint64_t>(); }
    // The next count bytes, in place.
    std::string_view Bytes(std::uint64_t count);
    std::string_view Text() { return Bytes(U32()); }
    // Throws EBrokenMessage unless condition holds: for the checks of values read from a message.
    static void Require(bool condition);

    std::size_t Left() const { return FData.size(); }

private:
    template <typename TNumber> TNumber Number() {
        TNumber value;
        const std::string_view bytes = Bytes(sizeof value);
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }

    std::string_view FData;
};

} // namespace glance::decode
