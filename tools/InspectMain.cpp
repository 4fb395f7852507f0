/*
 * Picks the sub-command named by the first argument, passes it the remaining ones and returns its
 * result as the exit status. A missing or unknown command prints the usage and gives 2. The report
 * for errors that end a sub-command is here as well.
 */
#include "base/ExceptionReport.h"
#include "base/Text.h"
#include "tools/Inspect.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: glance-inspect sentinel FILE...\n"
                               "       glance-inspect host\n"
                               "       glance-inspect image FILE\n";

} // namespace

int glance::inspect::ReportFatalError() {
    const TExceptionInfo info = DescribeException(std::current_exception());
    // Standard output is buffered when it goes to a file or pipe; without this, rows printed
    // earlier could appear after the message.
    std::fflush(stdout);
    std::fprintf(stderr, "glance-inspect: %s\n", Utf16ToUtf8(info.Message).c_str());
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    // argc is at least 2 here, so the range is valid, and empty when only the command was given.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "sentinel")
        return glance::inspect::InspectSentinel(args);
    if (command == "host")
        return glance::inspect::InspectHost(args);
    if (command == "image")
        return glance::inspect::InspectImage(args);
    std::fputs(kUsage, stderr);
    return 2;
}
