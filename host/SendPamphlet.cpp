/*
 * Shows one path through a sentinel file that must already exist: locks the file, reads its
 * current header and starts a publisher from that header's HWnd and sequence. The lock is held
 * from before the read until Show returns, so concurrent calls take turns and each reads the
 * header its predecessor left.
 */
#include "host/SendPamphlet.h"

#include "host/TPamphletPublisher.h"
#include "sentinel/U_VaneSentinel2.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace glance::host {

namespace {

// The file's descriptor, for reading, locked exclusively while this object lives.
class TLockedFile {
public:
    explicit TLockedFile(const std::filesystem::path& path) : FFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (FFd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
        while (flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // A constructor that throws gets no destructor call, so the descriptor is closed
                // here, with errno saved before close can change it.
                const int error = errno;
                close(FFd);
                throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
            }
        }
    }
    ~TLockedFile() { close(FFd); }
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

    int Fd() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::uint16_t SendPamphlet(const std::filesystem::path& sentinel, const std::string& path,
                           std::optional<char> command) {
    const TLockedFile file(sentinel);
    TVanePamphletHeader_2 header{};
    // A file shorter than the header is no error here: the bytes not read keep their initial
    // values.
    if (pread(file.Fd(), header.Bytes(), kPamphletHeaderSize, 0) < 0)
        throw std::system_error(errno, std::generic_category(), "cannot read " + sentinel.string());
    TSentinelWriter writer(sentinel);
    TPamphletPublisher publisher(writer, header.HWnd, TPamphletPublisher::After(header.Sequence));
    return publisher.Show(std::filesystem::absolute(path).string(), command);
}

} // namespace glance::host
