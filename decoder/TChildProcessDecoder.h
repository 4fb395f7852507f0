#pragma once

// The picture object's decoder that keeps FreeImage out of this process: each load runs the loading
// rule (DecodeWithFreeImage) in glance-decode, a process of its own, and rebuilds the bitmap it hands
// back. A file that crashes FreeImage, exhausts the decoder's memory or keeps it busy past the time
// limit costs an EDecodeError, never this process.

#include "preview/PictureDecoder.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace glance {

struct TDecodeLimits {
    // Generous for the largest pictures: a 24-megapixel floating-point EXR file decodes in about 1.3 s.
    std::chrono::milliseconds Time{30'000};
    // The decoder's address space in bytes; 0 gives the smaller of the memory available at each load
    // and 2 GiB, but at least 256 MiB. No limit applies in builds with AddressSanitizer or
    // ThreadSanitizer, whose shadow memory needs the whole address space.
    std::uint64_t Memory = 0;
};

class TChildProcessDecoder {
public:
    // glance-decode beside this program's executable.
    TChildProcessDecoder();
    // program: the decoder program to run.
    explicit TChildProcessDecoder(std::u16string program, TDecodeLimits limits = {});

    // A TPictureDecoder: the bitmap, or null when the file gives none. Throws EDecodeError when the
    // decoder cannot be started, crashes, reaches a limit, exits without an answer or sends a damaged
    // one. Blocks the calling thread until the decoder has answered or is stopped; the decoder runs
    // for this call alone and is reaped before it returns. Safe to call from several threads at once.
    TDib operator()(const std::u16string& path, int flag) const;

    const std::u16string& Program() const { return FProgram; }

private:
    std::u16string FProgram;
    TDecodeLimits FLimits;
};

} // namespace glance
