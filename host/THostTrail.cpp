/*
 * Makes the folder and the process id file on construction and removes both on destruction. A step
 * that fails throws std::system_error. The constructor then clears up the folder itself, because
 * the destructor does not run for an object whose constructor threw.
 */
#include "host/THostTrail.h"

#include "base/Text.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace glance::host {

namespace {

[[noreturn]] void ThrowSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string UpperHex(unsigned long value) {
    // Two digits a byte and the ending zero: 17 characters for an 8-byte long. 48879 becomes
    // "BEEF".
    char text[2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

void WritePidFile(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        ThrowSystemError(errno, "cannot create " + path.string());
    const std::string text = UpperHex(static_cast<unsigned long>(getpid()));
    const ssize_t written = write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size())) {
        // A short write sets no errno, so EIO is used for it; the code is saved before close can
        // overwrite errno.
        const int error = written < 0 ? errno : EIO;
        close(fd);
        ThrowSystemError(error, "cannot write " + path.string());
    }
    if (close(fd) != 0)
        ThrowSystemError(errno, "cannot write " + path.string());
}

} // namespace

THostTrail::THostTrail() {
    // mkdtemp makes a folder no other user can enter, under a name no other process holds.
    std::string pattern =
        (std::filesystem::path(Utf16ToUtf8(platform::TempFolder())) / "QTMPXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        ThrowSystemError(errno, "cannot create a folder like " + pattern);
    FFolder = pattern;
    try {
        WritePidFile(FFolder / "qln.pid");
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
        throw;
    }
}

THostTrail::~THostTrail() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(FFolder, ignored);
}

} // namespace glance::host
