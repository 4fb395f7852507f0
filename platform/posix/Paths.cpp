/*
 * Supplies the POSIX path syntax, where a slash both delimits and joins.
 */
#include "platform/platform.h"

namespace glance::platform {

std::u16string_view PathDelimiters() {
    return u"/";
}

char16_t PathSeparator() {
    return u'/';
}

} // namespace glance::platform
