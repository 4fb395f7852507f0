#pragma once

// The conversation between the picture object and glance-decode, the program that decodes each picture
// in a process of its own. They talk over one stream socket, the decoder's descriptor kChannel:
//
//   request (parent to decoder): u32 kMagic, u16 kVersion, i32 load flag, u32 n, n UTF-16 units of
//     the path
//   answer (decoder to parent): u32 kMagic, u16 kVersion, u8 TOutcome, u8 0, u64 body length, body
//
// Numbers are in the byte order of the machine: both ends are the same build. The body of a
// TOutcome::Bitmap answer is u64 the pixels' offset in the pixel file, then the bitmap's description
// (DibWire.h); the pixels do not travel through the socket but in a memory file sealed against any
// change of size, whose descriptor comes with the answer's first bytes. Every other answer has an
// empty body and no descriptor.

#include <cstddef>
#include <cstdint>

namespace glance::decode {

inline constexpr std::uint32_t kMagic = 0x43444c47; // "GLDC"
inline constexpr std::uint16_t kVersion = 1;

// The socket's descriptor in the decoder process; 0 to 2 lead to /dev/null and no other is open.
inline constexpr int kChannel = 3;

enum class TOutcome : std::uint8_t {
    Bitmap = 1,      // the file gave a bitmap
    NoBitmap = 2,    // the file gave none: the quiet failure of a load
    OutOfMemory = 3, // the decode gave none because the decoder's memory ran out
};

inline constexpr std::size_t kAnswerHeadBytes = 16;
// What a parent accepts at most as an answer's body: far above the metadata of any sound file.
inline constexpr std::uint64_t kMaxBodyBytes = std::uint64_t{256} << 20;
// The longest path a request may carry, in UTF-16 units.
inline constexpr std::uint32_t kMaxPathUnits = 1u << 16;

// The decoder's exit status when it cannot serve: a malformed request, or a parent that is gone.
inline constexpr int kExitBadRequest = 2;
inline constexpr int kExitOrphaned = 3;

} // namespace glance::decode
