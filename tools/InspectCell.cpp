/*
 * Makes a text printable as one cell by replacing or dropping control characters while it is still
 * UTF-16, then converting the result to UTF-8.
 */
#include "tools/InspectCell.h"

#include "base/Text.h"

namespace glance::inspect {

std::string InspectCell(const std::u16string& text) {
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t character : text) {
        if (character == 0)
            continue;
        // For example, a tab, 0x09, becomes U+2409. NUL has to be skipped before this, or it would
        // show as U+2400.
        if (character < 0x20)
            shown.push_back(static_cast<char16_t>(0x2400 + character));
        else if (character == 0x7F)
            shown.push_back(u'\u2421');
        else
            shown.push_back(character);
    }
    return Utf16ToUtf8(shown);
}

} // namespace glance::inspect
