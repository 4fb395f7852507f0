/*
 * Rewrites one open file at given offsets with pwrite and ftruncate, so the file itself stays the
 * same one. Write puts the first two bytes in last, whereas WriteTorn goes from front to back with
 * a pause in the middle. Both end with exactly the given bytes in the file; an error on the way
 * throws and may leave it partly rewritten.
 */
#include "host/TSentinelWriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace glance::host {

namespace {

// The bytes of the pamphlet's leading sequence number.
constexpr std::size_t kSequenceBytes = 2;

void WriteAt(int fd, std::string_view bytes, off_t offset, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno and could repeat for ever, so it counts as EIO.
        if (written <= 0)
            throw std::system_error(written < 0 ? errno : EIO, std::generic_category(),
                                    "cannot write " + path.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
}

void CutTo(int fd, std::size_t length, const std::filesystem::path& path) {
    if (ftruncate(fd, static_cast<off_t>(length)) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot cut " + path.string());
}

} // namespace

std::filesystem::path TSentinelWriter::BesideExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qbar.dat";
}

// FPath must stay declared before FFd: members are initialised in that order, and open reads
// FPath.
TSentinelWriter::TSentinelWriter(std::filesystem::path path)
    : FPath(std::move(path)), FFd(open(FPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) {
    if (FFd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + FPath.string());
}

TSentinelWriter::~TSentinelWriter() {
    close(FFd);
}

void TSentinelWriter::Write(std::string_view bytes) {
    // For 100 bytes over an older 300, bytes 2 to 99 are written, the file is cut to 100, then
    // bytes 0 and 1 follow. With fewer than two bytes head shrinks to fit, and empty input just
    // empties the file.
    const std::size_t head = std::min(bytes.size(), kSequenceBytes);
    WriteAt(FFd, bytes.substr(head), static_cast<off_t>(head), FPath);
    CutTo(FFd, bytes.size(), FPath);
    WriteAt(FFd, bytes.substr(0, head), 0, FPath);
}

void TSentinelWriter::WriteTorn(std::string_view bytes, std::chrono::microseconds pause) {
    const std::size_t half = bytes.size() / 2;
    WriteAt(FFd, bytes.substr(0, half), 0, FPath);
    std::this_thread::sleep_for(pause);
    WriteAt(FFd, bytes.substr(half), static_cast<off_t>(half), FPath);
    CutTo(FFd, bytes.size(), FPath);
}

} // namespace glance::host
