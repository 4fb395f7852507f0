#include "decoder/DecoderMemory.h"

#include "decoder/SanitizerBuild.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The smallest failed request so far; 0 for none.
std::atomic<std::uint64_t> smallestFailure{0};

} // namespace

#ifndef GLANCE_SANITIZER_BUILD

// The program's own definitions take precedence over the C library's for every library it loads;
// they hand heap blocks to glibc's allocator under its internal names. operator new allocates through
// malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Blocks from this size on live in memory files: a decoded bitmap's pixels, and a decoder's larger
// buffers. Smaller ones stay on the heap, whose pixels are copied into a memory file when answered.
constexpr std::size_t kSharedBlockBytes = std::size_t{1} << 20;

struct TSharedBlock {
    void* Address = nullptr;
    std::size_t Size = 0;
    int File = -1;
};

// The live shared blocks. A decode keeps few large blocks at once; when all places are taken, a block
// goes to the heap.
constexpr std::size_t kMostSharedBlocks = 64;
TSharedBlock sharedBlocks[kMostSharedBlocks];
std::mutex sharedBlocksLock;
// How many places are taken, read without the lock so that freeing a heap block costs nothing while
// no block is shared.
std::atomic<int> sharedBlockCount{0};

void* Noted(void* block, std::uint64_t requested) {
    if (block || requested == 0)
        return block;
    std::uint64_t known = smallestFailure.load(std::memory_order_relaxed);
    while ((known == 0 || requested < known) &&
           !smallestFailure.compare_exchange_weak(known, requested, std::memory_order_relaxed)) {
    }
    return block;
}

// A new block of size bytes in a memory file of its own, page-aligned and zeroed; null when no place,
// file or mapping is left.
void* AllocateShared(std::size_t size) {
    const std::lock_guard lock(sharedBlocksLock);
    for (TSharedBlock& block : sharedBlocks) {
        if (block.Address)
            continue;
        const int file = memfd_create("glance-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (file < 0)
            return nullptr;
        void* address = MAP_FAILED;
        if (ftruncate(file, static_cast<off_t>(size)) == 0)
            address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (address == MAP_FAILED) {
            close(file);
            return nullptr;
        }
        block = {address, size, file};
        sharedBlockCount.fetch_add(1, std::memory_order_relaxed);
        return address;
    }
    return nullptr;
}

// The shared block at address (not locked: the caller holds the lock); null for a heap block.
TSharedBlock* SharedBlock(const void* address) {
    if (!address || sharedBlockCount.load(std::memory_order_relaxed) == 0)
        return nullptr;
    for (TSharedBlock& block : sharedBlocks)
        if (block.Address && block.Address == address)
            return &block;
    return nullptr;
}

bool IsLarge(std::size_t size) {
    return size >= kSharedBlockBytes;
}

void* Allocate(std::size_t size) {
    if (IsLarge(size))
        if (void* block = AllocateShared(size))
            return block;
    return Noted(__libc_malloc(size), size);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    return Allocate(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t product = 0;
    if (__builtin_mul_overflow(count, size, &product))
        return Noted(nullptr, UINT64_MAX);
    if (IsLarge(product))
        if (void* block = AllocateShared(product))
            return block; // a new memory file reads as zeros
    return Noted(__libc_calloc(count, size), product);
}

void free(void* block) noexcept {
    if (block && sharedBlockCount.load(std::memory_order_relaxed) != 0) {
        const std::lock_guard lock(sharedBlocksLock);
        if (TSharedBlock* shared = SharedBlock(block)) {
            munmap(shared->Address, shared->Size);
            close(shared->File);
            *shared = {};
            sharedBlockCount.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
    __libc_free(block);
}

void* realloc(void* block, std::size_t size) noexcept {
    std::size_t kept = 0;
    {
        const std::lock_guard lock(sharedBlocksLock);
        const TSharedBlock* shared = SharedBlock(block);
        if (!shared)
            return Noted(__libc_realloc(block, size), size);
        kept = shared->Size < size ? shared->Size : size;
    }
    void* moved = Allocate(size);
    if (moved) {
        std::memcpy(moved, block, kept);
        free(block);
    }
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    if (IsLarge(size) && alignment <= static_cast<std::size_t>(getpagesize()))
        if (void* block = AllocateShared(size))
            return block;
    return Noted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* aligned = memalign(alignment, size);
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}
}

namespace glance::decode {

std::optional<TSharedBytes> SharedBytesAt(const void* address, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(address);
    const std::lock_guard lock(sharedBlocksLock);
    for (const TSharedBlock& block : sharedBlocks) {
        const auto* start = static_cast<const unsigned char*>(block.Address);
        if (start && bytes >= start && size <= block.Size &&
            static_cast<std::size_t>(bytes - start) <= block.Size - size)
            return TSharedBytes{block.File, static_cast<std::uint64_t>(bytes - start)};
    }
    return std::nullopt;
}

} // namespace glance::decode

#else

namespace glance::decode {

std::optional<TSharedBytes> SharedBytesAt(const void*, std::size_t) {
    return std::nullopt;
}

} // namespace glance::decode

#endif

namespace glance::decode {

std::uint64_t SmallestFailedAllocation() {
    return smallestFailure.load(std::memory_order_relaxed);
}

} // namespace glance::decode
