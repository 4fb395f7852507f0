#include "base/EError.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glance::platform {

namespace {

// Owns one descriptor from Open to destruction. Reads are positional (pread), so the descriptor has
// no file position that one read could leave behind for the next.
class TPosixSharedFile final : public TSharedFile {
public:
    explicit TPosixSharedFile(int descriptor) : FDescriptor(descriptor) {}
    ~TPosixSharedFile() override { ::close(FDescriptor); }
    TPosixSharedFile(const TPosixSharedFile&) = delete;
    TPosixSharedFile& operator=(const TPosixSharedFile&) = delete;

    // One read system call (repeated only when a signal interrupts it), like a single ReadFile: a
    // regular file delivers all that it holds from offset on, up to count.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        ssize_t got = 0;
        do {
            got = ::pread(FDescriptor, buffer, count, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    }

    std::uint64_t Size() override {
        struct stat status {};
        if (::fstat(FDescriptor, &status) != 0 || status.st_size < 0)
            return 0;
        return static_cast<std::uint64_t>(status.st_size);
    }

private:
    int FDescriptor;
};

std::u16string SystemReason(int error) {
    char buffer[256];
    return Utf8ToUtf16(::strerror_r(error, buffer, sizeof buffer));
}

} // namespace

std::unique_ptr<TSharedFile> TSharedFile::Open(const std::u16string& path) {
    const std::string native = Utf16ToUtf8(path);
    int descriptor = -1;
    do {
        descriptor = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        throw EFileOpenError(u"Cannot open file \"" + path + u"\". " + SystemReason(errno));
    return std::make_unique<TPosixSharedFile>(descriptor);
}

bool FileExists(const std::u16string& path) {
    struct stat status {};
    return ::stat(Utf16ToUtf8(path).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

} // namespace glance::platform
