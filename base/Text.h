#pragma once

#include <string>
#include <string_view>

namespace glance {

// UTF-8 to UTF-16. A malformed sequence (a stray continuation byte, a cut sequence, an overlong form,
// a surrogate or a value above U+10FFFF) gives one U+FFFD for its longest malformed prefix.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace glance
