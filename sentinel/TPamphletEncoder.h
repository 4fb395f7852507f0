#pragma once

// The host's side of the pamphlet format: builds the bytes a host writes into its sentinel file. Used by
// glance-host, the tests and the benchmarks; the knobs make the protocol faults a reader must survive.

#include "sentinel/U_VaneSentinel2.h"

#include <cstddef>
#include <optional>
#include <string>

namespace glance {

struct TPamphletFaults {
    bool WrongChecksum = false;                // store the checksum plus one
    bool WrongSequenceCopy = false;            // store Sequence plus one as the closing copy
    std::optional<std::size_t> CutAt;          // keep only the first N bytes
    std::optional<std::uint8_t> BlockSizeByte; // write this BlockSize (e.g. below 3) instead of block+3
};

class TPamphletEncoder {
public:
    // The header fields; BlockSize is set from the block unless a fault overrides it.
    TVanePamphletHeader_2 Header{};
    std::string Block;     // opaque block, at most 252 bytes
    std::string ThisPath;  // UTF-8
    std::string OtherPath; // UTF-8
    std::string EntryLine; // UTF-8
    TPamphletFaults Faults;

    // The whole pamphlet as the host writes it, faults applied. Throws std::length_error for a block
    // longer than 252 bytes unless BlockSizeByte is given.
    std::string Encode() const;
};

} // namespace glance
