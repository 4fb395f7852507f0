#pragma once

// The decoder process's allocation functions, which replace the C library's in glance-decode (and the
// tests' decoder): they note every request that fails, and place every large block in a memory file of
// its own, so that the pixels of a decoded bitmap already lie in memory the parent can map. Builds with
// a sanitizer keep the sanitizer's allocator: there no failure is noted and no block is shared.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace glance::decode {

// The smallest allocation of this process that failed, in bytes; 0 while none has. The decoder's way of
// telling a file that gave no bitmap because its memory limit was reached (FreeImage returns none
// then, as for a damaged file) from one that gives none.
std::uint64_t SmallestFailedAllocation();

// The memory file that holds the size bytes at address, if one does, and where in it they begin.
struct TSharedBytes {
    int File;
    std::uint64_t Offset;
};
std::optional<TSharedBytes> SharedBytesAt(const void* address, std::size_t size);

} // namespace glance::decode
