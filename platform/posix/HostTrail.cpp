// The operations that follow a host's trail on POSIX: the temporary folder, its candidate folders, the
// process-id file and the executable of a process. The temporary folder is shared by all users here, so
// only folders, files and processes of the current user are trusted.

#include "base/EError.h"
#include "base/FileNames.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace glance::platform {

namespace {

// The longest executable path a host may have, in UTF-16 characters.
constexpr std::size_t kMaxExecutablePath = 260;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
    throw EFileOpenError(u"Cannot open file \"" + Utf8ToUtf16(path) + u"\". " +
                         Utf8ToUtf16(std::strerror(error)));
}

bool IsOwnedBy(const struct stat& info, uid_t user) {
    return info.st_uid == user;
}

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool StartsWithNoCase(std::u16string_view name, std::u16string_view prefix) {
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(name[i]) != AsciiUpper(prefix[i]))
            return false;
    return true;
}

// Closes the directory stream on every path out of ListSubfolders.
struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Closes the descriptor on every path out of ReadTextFileUtf8.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::u16string TempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    struct stat info {};
    const std::string folder =
        tmpdir && *tmpdir && stat(tmpdir, &info) == 0 && S_ISDIR(info.st_mode) ? tmpdir : "/tmp";
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    return Utf8ToUtf16(error ? folder : canonical.native());
}

std::vector<std::u16string> ListSubfolders(const std::u16string& folder, std::u16string_view prefix) {
    const std::string folder8 = Utf16ToUtf8(folder);
    std::unique_ptr<DIR, TDirCloser> dir(opendir(folder8.c_str()));
    if (!dir)
        ThrowCannotOpen(folder8, errno);
    const uid_t user = geteuid();
    std::vector<std::u16string> result;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name8 = entry->d_name;
        if (name8 == "." || name8 == "..")
            continue;
        const std::u16string name = Utf8ToUtf16(name8);
        // A name that is not UTF-8 would name another folder once converted back; it is no candidate.
        if (!StartsWithNoCase(name, prefix) || Utf16ToUtf8(name) != name8)
            continue;
        struct stat info {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode) && IsOwnedBy(info, user))
            result.push_back(JoinPath(folder, name));
    }
    return result;
}

bool IsOwnRegularFile(const std::u16string& path) {
    struct stat info {};
    return lstat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           IsOwnedBy(info, geteuid());
}

std::u16string ReadTextFileUtf8(const std::u16string& path) {
    const std::string path8 = Utf16ToUtf8(path);
    const TFd fd(open(path8.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0)
        ThrowCannotOpen(path8, errno);
    std::string bytes;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t count = read(fd.Get(), chunk.data(), chunk.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ThrowCannotOpen(path8, errno);
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    std::string_view text = bytes;
    if (text.starts_with(kUtf8Bom))
        text.remove_prefix(kUtf8Bom.size());
    return Utf8ToUtf16(text);
}

std::optional<std::u16string> ProcessExecutablePath(std::uint32_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    struct stat info {};
    if (stat(process.c_str(), &info) != 0 || !IsOwnedBy(info, geteuid()))
        return std::nullopt;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink((process + "/exe").c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    std::u16string path = Utf8ToUtf16(std::string_view(target.data(), static_cast<std::size_t>(length)));
    if (path.size() > kMaxExecutablePath)
        return std::nullopt;
    return path;
}

} // namespace glance::platform
