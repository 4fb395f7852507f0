/*
 * Turns a sentinel object's state into display rows of a group number and three texts.
 * SentinelFieldRows formats the fields through small helpers that all end in FieldRow, which sets
 * the fields group. SentinelProblemRows cuts the joined problems text back into entries and passes
 * each to SentinelMessageRow, which sets the problems group. Nothing here reads the file, so the
 * rows show what the object already holds.
 */
#include "sentinel/SentinelRows.h"

#include "platform/platform.h"
#include "sentinel/U_VaneSentinel2.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace glance {

namespace {

// The value in base 10 or 16 (upper case), zero-padded to minimumDigits.
std::u16string Digits(std::uint32_t value, int base, std::size_t minimumDigits) {
    // A 32-bit value needs at most ten characters in base 10 and eight in base 16, so the
    // conversion cannot run out of room. No terminator is written; the returned pointer marks the
    // end.
    char buffer[16];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
    std::u16string digits;
    for (const char* digit = buffer; digit != end; ++digit)
        digits.push_back(static_cast<char16_t>(std::toupper(static_cast<unsigned char>(*digit))));
    // Padding only lengthens: 0x1A with a minimum of four becomes 001A, while 0x12345 keeps its
    // five digits.
    if (digits.size() < minimumDigits)
        digits.insert(0, minimumDigits - digits.size(), u'0');
    return digits;
}

std::u16string Decimal(std::uint32_t value) {
    return Digits(value, 10, 1);
}

TInfoRow FieldRow(std::u16string field, std::u16string value, std::u16string characters) {
    return {kSentinelFieldsGroup, {std::move(field), std::move(value), std::move(characters)}};
}

TInfoRow NumberRow(std::u16string field, std::uint32_t value) {
    return FieldRow(std::move(field), Decimal(value), u"");
}

// "0x" and at least four upper-case digits; the decimal value beside it.
TInfoRow HexadecimalRow(std::u16string field, std::uint32_t value) {
    return FieldRow(std::move(field), u"0x" + Digits(value, 16, 4), Decimal(value));
}

// A zero byte gives one NUL character, which shows as nothing.
TInfoRow CharacterRow(std::u16string field, std::uint8_t value) {
    return FieldRow(std::move(field), Decimal(value),
                    platform::AnsiToUtf16(std::string(1, static_cast<char>(value))));
}

// The length counts UTF-16 code units: a character outside the Basic Multilingual Plane counts 2.
TInfoRow TextRow(std::u16string field, const std::u16string& text) {
    return FieldRow(std::move(field), u"(" + Decimal(static_cast<std::uint32_t>(text.size())) + u")", text);
}

} // namespace

std::vector<TInfoRow> SentinelFieldRows(const TVaneSentinelFile& Sentinel) {
    const TVanePamphletHeader_2& header = Sentinel.Pamphlet();
    // The braces fix the display order. The two rows named Sequence differ in source: the first is
    // the header's number, the last the copy that closes the pamphlet.
    return {
        NumberRow(u"Sequence", header.Sequence),      HexadecimalRow(u"HWnd", header.HWnd),
        CharacterRow(u"Handshake", header.Handshake), CharacterRow(u"Screen status", header.ScreenStatus),
        CharacterRow(u"Command", header.Command),     CharacterRow(u"Command char", header.CommandChar),
        CharacterRow(u"Page", header.Page),           NumberRow(u"Block size", header.BlockSize),
        NumberRow(u"Revision", header.Revision),      CharacterRow(u"Stats", header.Stats),
        TextRow(u"This path", Sentinel.ThisPath()),   TextRow(u"Other path", Sentinel.OtherPath()),
        TextRow(u"Entry line", Sentinel.EntryLine()), HexadecimalRow(u"Checksum", Sentinel.Checksum()),
        NumberRow(u"Sequence", Sentinel.CheckSeq()),
    };
}

std::vector<TInfoRow> SentinelProblemRows(const TVaneSentinelFile& Sentinel) {
    std::vector<TInfoRow> rows;
    if (!Sentinel.HasProblem())
        return rows;
    const std::u16string_view problems = Sentinel.Problem();
    constexpr std::u16string_view kBreak = u"\r\n";
    std::size_t start = 0;
    while (start <= problems.size()) {
        // The last entry has no break after it, so the failed search is clamped to the text's
        // length. For A, CR LF, BC the pieces are 0 to 1 and 3 to 5; start then becomes 7, past
        // the length of 5, and the loop ends.
        const std::size_t end = std::min(problems.find(kBreak, start), problems.size());
        if (end > start)
            rows.push_back(SentinelMessageRow(std::u16string(problems.substr(start, end - start))));
        start = end + kBreak.size();
    }
    return rows;
}

TInfoRow SentinelMessageRow(std::u16string message) {
    return {kSentinelProblemsGroup, {u"", u"", std::move(message)}};
}

} // namespace glance
