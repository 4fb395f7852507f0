// glance-inspect host: runs the host search once, as Glance does when it connects, and prints its
// outcome on standard output: the sentinel path it found (exit status 0), or the message of the error
// that ended it (exit status 1).

#include "base/EError.h"
#include "base/Text.h"
#include "sentinel/HostSearch.h"
#include "tools/Inspect.h"

#include <cstdio>

namespace glance::inspect {

int InspectHost(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fputs("usage: glance-inspect host\n", stderr);
        return 2;
    }
    try {
        std::printf("%s\n", Utf16ToUtf8(FindSentinelFile()).c_str());
        return 0;
    } catch (const EError& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
}

} // namespace glance::inspect
