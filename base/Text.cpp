#include "base/Text.h"

#include <cstdint>

namespace glance {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, char32_t value) {
    if (value < 0x10000) {
        out.push_back(static_cast<char16_t>(value));
        return;
    }
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
}

// What a lead byte starts: the length of the whole sequence (0 for a byte that starts none), the bits
// it contributes, and the range allowed for the second byte, which rules out overlong forms,
// surrogates and values above U+10FFFF.
struct TLead {
    int Length = 0;
    char32_t Bits = 0;
    std::uint8_t SecondLow = 0x80;
    std::uint8_t SecondHigh = 0xBF;
};

TLead ClassifyLead(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, lead & 0x1Fu};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {3, lead & 0x0Fu, static_cast<std::uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<std::uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {4, lead & 0x07u, static_cast<std::uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<std::uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

void AppendUtf8(std::string& out, char32_t value) {
    auto put = [&out](char32_t unit) { out.push_back(static_cast<char>(unit)); };
    if (value < 0x80) {
        put(value);
    } else if (value < 0x800) {
        put(0xC0 | (value >> 6));
        put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        put(0xE0 | (value >> 12));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    } else {
        put(0xF0 | (value >> 18));
        put(0x80 | ((value >> 12) & 0x3F));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    }
}

} // namespace

// A malformed sequence is replaced by the "maximal subpart" rule: a lead byte followed by the longest
// run of bytes that could still continue it gives one U+FFFD, and decoding resumes at the first byte
// that could not; a byte that starts no sequence gives one U+FFFD of its own.
std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t index = 0;
    while (index < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[index++]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        const TLead kind = ClassifyLead(lead);
        if (kind.Length == 0) {
            out.push_back(kReplacement);
            continue;
        }
        char32_t value = kind.Bits;
        std::uint8_t low = kind.SecondLow;
        std::uint8_t high = kind.SecondHigh;
        int missing = kind.Length - 1;
        while (missing > 0 && index < utf8.size()) {
            const auto next = static_cast<std::uint8_t>(utf8[index]);
            if (next < low || next > high)
                break;
            value = (value << 6) | (next & 0x3Fu);
            low = 0x80;
            high = 0xBF;
            ++index;
            --missing;
        }
        if (missing > 0)
            out.push_back(kReplacement);
        else
            AppendCodePoint(out, value);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t index = 0; index < utf16.size(); ++index) {
        const char16_t unit = utf16[index];
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (isHigh && index + 1 < utf16.size() && utf16[index + 1] >= 0xDC00 && utf16[index + 1] <= 0xDFFF) {
            const char32_t value =
                0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[index + 1]} - 0xDC00);
            AppendUtf8(out, value);
            ++index;
        } else if (isHigh || isLow) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace glance
