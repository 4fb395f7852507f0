#pragma once

// A sentinel file in the test's own folder, the reader on it, and the corruption helpers that turn each
// protocol fault into a short test.

#include "TestSandbox.h"
#include "base/Text.h"
#include "platform/platform.h"
#include "sentinel/TPamphletEncoder.h"
#include "sentinel/U_VaneSentinel2.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace glance {

// Reaches the reader's private operations and its file.
class TVaneSentinelFileTestPeer {
public:
    static void AddProblem(TVaneSentinelFile& sentinel, std::u16string message) {
        sentinel.AddProblem(std::move(message));
    }
    static void ClearProblem(TVaneSentinelFile& sentinel) { sentinel.ClearProblem(); }
    // Puts stream in the place of the reader's file and hands back the file it had.
    static std::unique_ptr<platform::TSharedFile> SwapStream(TVaneSentinelFile& sentinel,
                                                             std::unique_ptr<platform::TSharedFile> stream) {
        sentinel.FStream.swap(stream);
        return stream;
    }
};

namespace test {

// Passes every call on to the file it wraps and records it; a hook may run before each Size().
class TRecordingFile final : public platform::TSharedFile {
public:
    struct TRead {
        std::uint64_t Offset;
        std::size_t Count;
        friend bool operator==(const TRead&, const TRead&) = default;
    };

    explicit TRecordingFile(std::unique_ptr<platform::TSharedFile> inner) : FInner(std::move(inner)) {}

    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
        Reads.push_back({offset, count});
        return FInner->ReadAt(offset, buffer, count);
    }
    std::uint64_t Size() override {
        ++SizeCalls;
        const std::uint64_t size = FInner->Size();
        if (AfterSize)
            AfterSize();
        return size;
    }

    std::vector<TRead> Reads;
    int SizeCalls = 0;
    std::function<void()> AfterSize; // runs after the size has been measured

private:
    std::unique_ptr<platform::TSharedFile> FInner;
};

// A sound pamphlet with a non-empty block, so that the block's place and checksum matter.
inline TPamphletEncoder SamplePamphlet(std::uint16_t sequence, std::string tag) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = sequence;
    encoder.Header.HWnd = 0x00A0B0C1;
    encoder.Header.Handshake = 'H';
    encoder.Header.ScreenStatus = 'N';
    encoder.Header.Page = 'P';
    encoder.Header.Revision = 2;
    encoder.Header.Stats = 'S';
    encoder.Block = "block" + tag;
    encoder.ThisPath = "/pics/" + tag + ".png";
    encoder.OtherPath = "/other/" + tag;
    encoder.EntryLine = "entry " + tag;
    return encoder;
}

class SentinelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        FPath = MakeTestFolder(name) / "qbar.dat";
        Write(SamplePamphlet(1, "a").Encode());
    }

    // The reader, opened on first use.
    TVaneSentinelFile& Sentinel() {
        if (!FSentinel)
            FSentinel = std::make_unique<TVaneSentinelFile>(Utf8ToUtf16(FPath.string()));
        return *FSentinel;
    }

    // Puts a recorder between the reader and its file from now on.
    TRecordingFile& Record() {
        auto recorder =
            std::make_unique<TRecordingFile>(TVaneSentinelFileTestPeer::SwapStream(Sentinel(), nullptr));
        TRecordingFile& result = *recorder;
        TVaneSentinelFileTestPeer::SwapStream(Sentinel(), std::move(recorder));
        return result;
    }

    // The file's content is replaced in place: the reader keeps its descriptor, as Glance does.
    void Write(const std::string& bytes) { WriteFileBytes(FPath, bytes); }
    std::string Bytes() const { return ReadFileBytes(FPath); }

    // The corruption helpers work on the file's current bytes.
    void FlipByte(std::size_t offset) {
        std::string bytes = Bytes();
        bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 0xFF);
        Write(bytes);
    }
    void CutFile(std::size_t length) { Write(Bytes().substr(0, length)); }
    // A whole pamphlet ends in its checksum and the sequence copy, two bytes each.
    void SpoilChecksum() { FlipByte(Bytes().size() - 4); }

    std::filesystem::path FPath;
    std::unique_ptr<TVaneSentinelFile> FSentinel;
};

} // namespace test
} // namespace glance
