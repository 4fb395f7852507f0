#pragma once

// The pamphlet: the record a host rewrites in its sentinel file "qbar.dat", and the reader that keeps
// that file open and tells each new pamphlet from the one already seen.
//
// Byte layout of the sentinel file (all numbers little-endian, offsets from the file's start):
//   0            14 bytes      header, TVanePamphletHeader_2 below
//   14           BlockSize-3   opaque block: carried and checksummed only
//   11+BlockSize               three strings, UTF-8 bytes each ending in one zero byte:
//                              ThisPath, OtherPath, EntryLine
//   then         2             checksum: 16-bit rotate-left-and-add over every byte before it
//   then         2             a copy of Sequence
// Bytes after the copy are ignored.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glance {

namespace platform {
class TSharedFile;
}

static_assert(std::endian::native == std::endian::little, "the header is read straight from the file");

#pragma pack(push, 1)
struct TVanePamphletHeader_2 {
    std::uint16_t Sequence;    // 0: pamphlet number; with HWnd it tells a new pamphlet
    std::uint32_t HWnd;        // 2: the host's window
    std::uint8_t Handshake;    // 6: character, carried and shown only
    std::uint8_t ScreenStatus; // 7: character, carried and shown only
    std::uint8_t Command;      // 8: '^' marks a remote command
    std::uint8_t CommandChar;  // 9: the remote command's letter
    std::uint8_t Page;         // 10: character, carried and shown only
    std::uint8_t BlockSize;    // 11: opaque block length + 3; at least 3
    std::uint8_t Revision;     // 12: carried and shown only
    std::uint8_t Stats;        // 13: character, carried and shown only

    // The header as its 14 raw bytes, overlaying the fields.
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this); }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
};
#pragma pack(pop)

inline constexpr std::size_t kPamphletHeaderSize = 14;
inline constexpr std::uint8_t kMinBlockSize = 3;
inline constexpr std::uint8_t kCommandMarker = '^';
inline constexpr std::uint16_t kUnseenSequence = 65535;

static_assert(sizeof(TVanePamphletHeader_2) == kPamphletHeaderSize);
static_assert(offsetof(TVanePamphletHeader_2, HWnd) == 2);
static_assert(offsetof(TVanePamphletHeader_2, Handshake) == 6);
static_assert(offsetof(TVanePamphletHeader_2, Command) == 8);
static_assert(offsetof(TVanePamphletHeader_2, BlockSize) == 11);
static_assert(offsetof(TVanePamphletHeader_2, Stats) == 13);

// The pamphlet checksum, one step: rotate left by one bit within 16 bits, then add the byte.
void UpdateChecksum(std::uint16_t& checksum, std::uint8_t value);
// UpdateChecksum over bytes[0..lastIndex]; a lastIndex below 0 changes nothing.
void UpdateChecksumBuffer(std::uint16_t& checksum, const std::uint8_t* bytes, std::int32_t lastIndex);

// The host's sentinel file, open from creation to destruction, with the last pamphlet read from it.
// Not safe for use by two threads at once: Refresh writes every field.
class TVaneSentinelFile {
public:
    enum class THandshakeResponse { hrOk, hrTag, hrUntag, hrOperationError, hrSyntaxError };

    // Create: opens the existing file for reading and writing, shared with other processes. Throws
    // EFileOpenError (naming the file and the system's reason) when it cannot.
    explicit TVaneSentinelFile(const std::u16string& filename);
    // Destroy: closes the file.
    ~TVaneSentinelFile();
    TVaneSentinelFile(const TVaneSentinelFile&) = delete;
    TVaneSentinelFile& operator=(const TVaneSentinelFile&) = delete;

    // Reads the file once; true when a new pamphlet was found, whatever problems it has. Throws
    // ERangeError for a BlockSize below 3 and EReadError when the file shrinks while it is read.
    bool Refresh();
    // Polls with Refresh until it returns true (true) or TimeoutMs have passed (false), sleeping
    // PollIntervalMs between polls.
    bool WaitForUpdate(std::uint32_t TimeoutMs, std::uint32_t PollIntervalMs);
    // Part of the interface; has no effect.
    void WriteResponse(THandshakeResponse Response, const std::u16string& Text);
    // Forgets the sequence number seen last, so that the next Refresh takes the pamphlet then in the
    // file as new.
    void Reset();

    const std::u16string& Filename() const { return FFilename; }
    bool HasProblem() const { return FHasProblem; }
    const std::u16string& Problem() const { return FProblem; }
    const TVanePamphletHeader_2& Pamphlet() const { return FHeader; }
    TVanePamphletHeader_2& Pamphlet() { return FHeader; }
    const std::u16string& ThisPath() const { return FThisPath; }
    const std::u16string& OtherPath() const { return FOtherPath; }
    const std::u16string& EntryLine() const { return FEntryLine; }
    std::uint16_t Checksum() const { return FChecksum; }
    std::uint16_t CheckSeq() const { return FCheckSeq; }

private:
    friend class TVaneSentinelFileTestPeer;

    void ClearProblem();
    void AddProblem(std::u16string message);
    // Reads the three strings, the stored checksum and the sequence copy from the bytes after the
    // opaque block; runningChecksum already covers the header and the block.
    void ReadStrings(std::uint16_t runningChecksum, const std::vector<std::uint8_t>& rest);

    std::unique_ptr<platform::TSharedFile> FStream;
    std::u16string FFilename;
    TVanePamphletHeader_2 FHeader{};
    std::uint16_t FSequence = kUnseenSequence;
    std::uint32_t FWindowHandle = 0;
    std::u16string FThisPath;
    std::u16string FOtherPath;
    std::u16string FEntryLine;
    std::uint16_t FChecksum = 0;
    std::uint16_t FCheckSeq = 0;
    bool FHasProblem = false;
    std::u16string FProblem;
    // The file's bytes as the last read of a new pamphlet found them, kept only when that read found a
    // checksum, sequence or completeness problem; while it is kept, every Refresh reads the whole file.
    std::optional<std::vector<std::uint8_t>> FFaultyContent;
};

} // namespace glance
