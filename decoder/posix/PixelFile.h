#pragma once

// The pixels of a decoded bitmap in a memory file that the parent maps: no copy passes through the
// socket. Mostly the decoder decoded into the memory file itself (DecoderMemory.h); else it copies the
// pixels into a new one.

#include "decoder/DibWire.h"
#include "decoder/posix/TUniqueFd.h"

#include <cstdint>

namespace glance::decode {

// In the decoder: a memory file holding the size bytes at bits, sealed against any change of size or
// content. Empty on failure (errno tells why; ENOMEM when memory ran out).
TUniqueFd MakePixelFile(const void* bits, std::uint64_t size);

// In the decoder: seals the memory file of a shared block against any change of its size; its content
// stays the decoder's until it ends. False on failure.
bool SealPixelFile(int file);

// In the parent: the pixel file mapped privately (writes to it stay in this process) from its start,
// the pixels offset bytes into it, as long as the returned Owner lives. Throws EBrokenMessage unless
// file is a memory file that can no longer shrink or grow, of 1 to maxSize bytes, with offset inside
// it (a mapping that shrank under the bitmap would fault when read); std::bad_alloc when this process
// cannot map it.
TPixelMemory MapPixelFile(TUniqueFd file, std::uint64_t offset, std::uint64_t maxSize);

} // namespace glance::decode
