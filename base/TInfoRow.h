#pragma once

#include <array>
#include <string>

namespace glance {

// One row of an information window's list: the group it belongs to (a group's number is its ID and its
// position) and its three column texts. The information windows are filled from such rows, built
// without Qt, so that glance-inspect prints exactly what the windows show.
struct TInfoRow {
    int Group = 0;
    std::array<std::u16string, 3> Texts;

    friend bool operator==(const TInfoRow&, const TInfoRow&) = default;
};

} // namespace glance
