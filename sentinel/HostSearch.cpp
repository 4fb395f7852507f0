/*
 * Finds a running host's sentinel file by turning each candidate folder's pid file into a process
 * id, then an executable path, then a file beside that executable. A step that finds nothing moves
 * on to the next folder, but malformed pid text throws out of the loop, so later folders are not
 * tried.
 */
#include "sentinel/HostSearch.h"

#include "base/EError.h"
#include "base/FileNames.h"
#include "platform/platform.h"

namespace glance {

namespace {

constexpr std::u16string_view kCandidatePrefix = u"QTMP";
constexpr std::u16string_view kPidFileName = u"qln.pid";
constexpr std::u16string_view kSentinelFileName = u"qbar.dat";

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

std::uint32_t ProcessIdFromText(std::u16string_view text) {
    std::uint64_t value = 0;
    bool valid = !text.empty();
    for (const char16_t c : text) {
        const int digit = HexDigitValue(c);
        // Tests the shift before doing it: after eight digits FFFFFFFF a ninth would exceed 32
        // bits and is refused, while leading zeros cost nothing, so 000000001A still gives 26.
        if (digit < 0 || (value << 4) > UINT32_MAX) {
            valid = false;
            break;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    if (!valid)
        throw EConvertError(u"'$" + std::u16string(text) + u"' is not a valid integer value");
    return static_cast<std::uint32_t>(value);
}

std::u16string FindSentinelFile() {
    for (const std::u16string& folder : platform::ListSubfolders(platform::TempFolder(), kCandidatePrefix)) {
        // A pid file that another user could have laid (a symbolic link, a file of another owner) is
        // passed over like a missing one.
        const std::u16string pidPath = JoinPath(folder, kPidFileName);
        if (!platform::IsOwnRegularFile(pidPath))
            continue;
        const std::uint32_t pid = ProcessIdFromText(platform::ReadTextFileUtf8(pidPath));
        const std::optional<std::u16string> executable = platform::ProcessExecutablePath(pid);
        // A pid file can outlast its process, so an id without an existing executable only rules
        // out this folder.
        if (!executable || !platform::FileExists(*executable))
            continue;
        std::u16string sentinel = JoinPath(ExtractFilePath(*executable), kSentinelFileName);
        if (platform::FileExists(sentinel))
            return sentinel;
    }
    throw EHostNotFoundError(u"No qbar.dat sentinel file found! Are any Quillon instances running with /QB?");
}

} // namespace glance
