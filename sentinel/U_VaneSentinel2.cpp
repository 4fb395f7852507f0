#include "sentinel/U_VaneSentinel2.h"

#include "base/EError.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace glance {

namespace {

constexpr char16_t kProblemShortHeader[] = u"Sentinel file is smaller than pamphlet header size.";
constexpr char16_t kProblemChecksum[] = u"Invalid checksum!";
constexpr char16_t kProblemSequence[] = u"Sequence at start and end of pamphlet do not match!";
constexpr char16_t kProblemIncomplete[] = u"Pamphlet incomplete!";
constexpr int kStringCount = 3;

// The bytes of a new pamphlet after its header, as far as one read got them.
struct TPamphletTail {
    std::vector<std::uint8_t> Block; // BlockSize - 3 bytes; zero where the file had none
    std::size_t BlockRead = 0;       // how many bytes of the block the file gave
    std::vector<std::uint8_t> Rest;  // the file from the end of what was read of the block on
};

// The tail read from the file itself: the block by one read, then the rest as measured just before it
// is copied. Throws EReadError when the file has become shorter than measured.
TPamphletTail ReadTail(platform::TSharedFile& file, std::size_t blockLength) {
    TPamphletTail tail;
    tail.Block.assign(blockLength, 0);
    if (blockLength > 0)
        tail.BlockRead = file.ReadAt(kPamphletHeaderSize, tail.Block.data(), blockLength);
    const std::uint64_t position = kPamphletHeaderSize + tail.BlockRead;
    const std::uint64_t size = file.Size();
    if (size <= position)
        return tail;
    tail.Rest.resize(static_cast<std::size_t>(size - position));
    std::size_t copied = 0;
    while (copied < tail.Rest.size()) {
        const std::size_t got =
            file.ReadAt(position + copied, tail.Rest.data() + copied, tail.Rest.size() - copied);
        if (got == 0)
            throw EReadError();
        copied += got;
    }
    return tail;
}

// The header bytes that a copy of the whole file holds, over the start of header; returns their count.
std::size_t CopyHeader(const std::vector<std::uint8_t>& content, TVanePamphletHeader_2& header) {
    const std::size_t count = std::min(content.size(), kPamphletHeaderSize);
    std::copy_n(content.begin(), count, header.Bytes());
    return count;
}

// The same tail cut from a copy of the whole file.
TPamphletTail TailOf(const std::vector<std::uint8_t>& content, std::size_t blockLength) {
    TPamphletTail tail;
    tail.Block.assign(blockLength, 0);
    const auto blockStart = content.begin() + kPamphletHeaderSize;
    tail.BlockRead = std::min(blockLength, content.size() - kPamphletHeaderSize);
    std::copy_n(blockStart, tail.BlockRead, tail.Block.begin());
    tail.Rest.assign(blockStart + static_cast<std::ptrdiff_t>(tail.BlockRead), content.end());
    return tail;
}

// The file's bytes as one read of a new pamphlet found them.
std::vector<std::uint8_t> ContentOf(const TVanePamphletHeader_2& header, const TPamphletTail& tail) {
    std::vector<std::uint8_t> content(header.Bytes(), header.Bytes() + kPamphletHeaderSize);
    content.insert(content.end(), tail.Block.begin(),
                   tail.Block.begin() + static_cast<std::ptrdiff_t>(tail.BlockRead));
    content.insert(content.end(), tail.Rest.begin(), tail.Rest.end());
    return content;
}

// The whole file, read until a read gives nothing more.
std::vector<std::uint8_t> ReadWholeFile(platform::TSharedFile& file) {
    std::vector<std::uint8_t> content(static_cast<std::size_t>(file.Size()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() * 2);
        const std::size_t got = file.ReadAt(filled, content.data() + filled, content.size() - filled);
        if (got == 0)
            break;
        filled += got;
    }
    content.resize(filled);
    return content;
}

} // namespace

void UpdateChecksum(std::uint16_t& checksum, std::uint8_t value) {
    checksum = static_cast<std::uint16_t>(std::rotl(checksum, 1) + value);
}

void UpdateChecksumBuffer(std::uint16_t& checksum, const std::uint8_t* bytes, std::int32_t lastIndex) {
    for (std::int32_t index = 0; index <= lastIndex; ++index)
        UpdateChecksum(checksum, bytes[index]);
}

TVaneSentinelFile::TVaneSentinelFile(const std::u16string& filename)
    : FStream(platform::TSharedFile::Open(filename)), FFilename(filename) {}

TVaneSentinelFile::~TVaneSentinelFile() = default;

// A pamphlet is new when its pair (Sequence, HWnd) differs from the pair recorded last; the pair is
// recorded as soon as the header has been read, and a poll that finds the same pair reads the 14
// header bytes and nothing more.
//
// That alone would let a read that meets the host in the middle of a rewrite (a new header before its
// tail) stand for good: its problems are reported once, and the same pair then hides the finished
// pamphlet until the host writes the next one. So, after a read of a new pamphlet that found a
// checksum, sequence or completeness problem, every Refresh reads the whole file in one go and takes a
// content that differs from the faulty one as new even when its pair is the same. A torn read is thus
// put right at the next poll, while a fault that persists (the same bytes) is applied once only. The
// first read of a new pamphlet without such a problem, or one that raises, ends this watch.
bool TVaneSentinelFile::Refresh() {
    ClearProblem();
    std::optional<std::vector<std::uint8_t>> snapshot;
    if (FFaultyContent)
        snapshot = ReadWholeFile(*FStream);
    const bool changedSinceFault = snapshot && *snapshot != *FFaultyContent;

    const std::size_t headerRead =
        snapshot ? CopyHeader(*snapshot, FHeader) : FStream->ReadAt(0, FHeader.Bytes(), kPamphletHeaderSize);
    if (headerRead < kPamphletHeaderSize) {
        AddProblem(kProblemShortHeader);
        return false;
    }
    const std::uint16_t sequence = FHeader.Sequence;
    const std::uint32_t window = FHeader.HWnd;
    if (sequence == FSequence && window == FWindowHandle && !changedSinceFault)
        return false;

    FWindowHandle = window;
    FSequence = sequence;
    FFaultyContent.reset();
    if (FHeader.BlockSize < kMinBlockSize)
        throw ERangeError();
    const std::size_t blockLength = FHeader.BlockSize - kMinBlockSize;
    const TPamphletTail tail = snapshot ? TailOf(*snapshot, blockLength) : ReadTail(*FStream, blockLength);

    std::uint16_t checksum = 0;
    UpdateChecksumBuffer(checksum, FHeader.Bytes(), kPamphletHeaderSize - 1);
    UpdateChecksumBuffer(checksum, tail.Block.data(), static_cast<std::int32_t>(blockLength) - 1);
    ReadStrings(checksum, tail.Rest);

    if (FHasProblem)
        FFaultyContent = snapshot ? std::move(*snapshot) : ContentOf(FHeader, tail);
    return true;
}

// The loop stops one byte short of the end (position < size - 1): the last byte is never taken by the
// test, so a file that ends right at the third zero byte is incomplete, and one that ends a single byte
// after it is complete but has no checksum to test.
void TVaneSentinelFile::ReadStrings(std::uint16_t runningChecksum, const std::vector<std::uint8_t>& rest) {
    std::u16string* const strings[kStringCount] = {&FThisPath, &FOtherPath, &FEntryLine};
    std::string collected;
    int completed = 0;
    std::size_t position = 0;
    while (position + 1 < rest.size()) {
        const std::uint8_t value = rest[position++];
        if (completed == kStringCount) {
            FChecksum = static_cast<std::uint16_t>(value | rest[position++] << 8);
            if (FChecksum != runningChecksum)
                AddProblem(kProblemChecksum);
            // Each byte of the copy that the file lacks keeps its previous value.
            if (position < rest.size())
                FCheckSeq = static_cast<std::uint16_t>((FCheckSeq & 0xFF00) | rest[position++]);
            if (position < rest.size())
                FCheckSeq = static_cast<std::uint16_t>((FCheckSeq & 0x00FF) | rest[position++] << 8);
            if (FCheckSeq != FHeader.Sequence)
                AddProblem(kProblemSequence);
            break;
        }
        UpdateChecksum(runningChecksum, value);
        if (value != 0) {
            collected.push_back(static_cast<char>(value));
        } else {
            *strings[completed++] = Utf8ToUtf16(collected);
            collected.clear();
        }
    }
    if (completed != kStringCount)
        AddProblem(kProblemIncomplete);
}

// The first poll comes before any sleep; the time is measured after each poll that found nothing.
bool TVaneSentinelFile::WaitForUpdate(std::uint32_t TimeoutMs, std::uint32_t PollIntervalMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (Refresh())
            return true;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (elapsed >= std::chrono::milliseconds(TimeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs));
    }
}

void TVaneSentinelFile::WriteResponse(THandshakeResponse /*Response*/, const std::u16string& /*Text*/) {}

void TVaneSentinelFile::Reset() {
    FSequence = kUnseenSequence;
}

void TVaneSentinelFile::ClearProblem() {
    FHasProblem = false;
    FProblem.clear();
}

// Entries are separated by CR LF; a line feed inside a message is followed by a space, so that it never
// starts an entry of its own.
void TVaneSentinelFile::AddProblem(std::u16string message) {
    if (FHasProblem)
        FProblem += u"\r\n";
    else
        FHasProblem = true;
    while (!message.empty() && message.back() <= u' ')
        message.pop_back();
    for (const char16_t character : message) {
        FProblem.push_back(character);
        if (character == u'\n')
            FProblem.push_back(u' ');
    }
}

} // namespace glance
