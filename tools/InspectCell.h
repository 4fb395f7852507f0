#pragma once

#include <string>

namespace glance::inspect {

// A cell of an information list as UTF-8 on one line: a NUL shows as nothing (as in the window), the
// other C0 controls and DEL as their Unicode control pictures (U+2400 + code, U+2421), so that a tab or
// a line end inside a text never breaks the tab-separated lines.
std::string InspectCell(const std::u16string& text);

} // namespace glance::inspect
