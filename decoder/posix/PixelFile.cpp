#include "decoder/posix/PixelFile.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>

namespace glance::decode {

namespace {

constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;

bool WriteAll(int fd, const unsigned char* bytes, std::uint64_t size) {
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t wrote =
            pwrite(fd, bytes + done, static_cast<std::size_t>(size - done), static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::uint64_t>(wrote);
    }
    return true;
}

} // namespace

TUniqueFd MakePixelFile(const void* bits, std::uint64_t size) {
    TUniqueFd file(memfd_create("glance-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file)
        return {};
    // Written, not mapped: a shared writable mapping would stand in the way of the write seal.
    if (ftruncate(file.Get(), static_cast<off_t>(size)) != 0 ||
        !WriteAll(file.Get(), static_cast<const unsigned char*>(bits), size) ||
        fcntl(file.Get(), F_ADD_SEALS, kSizeSeals | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return {};
    return file;
}

bool SealPixelFile(int file) {
    return fcntl(file, F_ADD_SEALS, kSizeSeals | F_SEAL_SEAL) == 0;
}

TPixelMemory MapPixelFile(TUniqueFd file, std::uint64_t offset, std::uint64_t maxSize) {
    struct stat status {};
    TWireReader::Require(file && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode));
    const int seals = fcntl(file.Get(), F_GET_SEALS);
    TWireReader::Require(seals >= 0 && (seals & kSizeSeals) == kSizeSeals);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    TWireReader::Require(status.st_size > 0 && size <= maxSize && offset < size);
    // Writable, as a bitmap of FreeImage's own making is; a write copies that page alone. Pages are
    // mapped as they are first read: a picture drawn scaled down reads few of them.
    void* address =
        mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, file.Get(), 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
    TPixelMemory pixels;
    pixels.Bits = static_cast<unsigned char*>(address) + offset;
    pixels.Size = size - offset;
    pixels.Owner = std::shared_ptr<void>(
        address, [size](void* mapped) { munmap(mapped, static_cast<std::size_t>(size)); });
    return pixels;
}

} // namespace glance::decode
