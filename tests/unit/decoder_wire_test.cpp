// The parent's reading of what the decoder sends: a description and pixel file rebuild the bitmap, and
// a damaged one (cut, altered, or not fitting its pixels) is refused without a crash or an allocation
// beyond what arrived.

#include "DibComparison.h"
#include "TestSandbox.h"
#include "decoder/DibWire.h"
#include "decoder/posix/Channel.h"
#include "decoder/posix/PixelFile.h"
#include "info/ImageInfoRows.h"
#include "tests/support/SoundPictures.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace glance {
namespace {

using namespace decode;
using namespace std::chrono_literals;

// A bitmap with something of everything a description carries.
TDib RichBitmap(FREE_IMAGE_TYPE type, int bpp) {
    // The odd width gives most depths padded rows: 37 pixels at 4 bits fill 18.5 bytes but take
    // 20, as FreeImage aligns rows to 4 bytes.
    TDib dib = test::Allocate(type, 37, 23, bpp);
    test::sound::Fill(dib.get());
    test::sound::Photo(dib.get());
    // Transparency tables go with palettes, which only bitmaps of up to 8 bits have.
    if (bpp <= 8)
        test::sound::Transparency(dib.get());
    return dib;
}

// Holds what ReadDibDescription needs apart from the pixels, which travel in a file of their own;
// see SharedPixels.
std::string Description(FIBITMAP* dib) {
    TWireWriter out;
    WriteDibDescription(out, dib);
    return out.Data();
}

// Copies the pixels into a new memory file and maps it from its start. The last argument is the
// largest file size accepted, here exactly the size of the file.
TPixelMemory SharedPixels(FIBITMAP* dib) {
    return MapPixelFile(MakePixelFile(FreeImage_GetBits(dib), PixelBytes(dib)), 0, PixelBytes(dib));
}

// Takes the mapping over, so every call needs a fresh one. Raises EBrokenMessage when the
// description is damaged or does not fit the pixels.
TDib Read(const std::string& description, TPixelMemory pixels) {
    TWireReader in(description);
    return ReadDibDescription(in, std::move(pixels));
}

struct TKind {
    const char* Name;
    FREE_IMAGE_TYPE Type;
    int Bpp;
};

class DibWireTest : public testing::TestWithParam<TKind> {};

TEST_P(DibWireTest, RebuildsTheBitmapAroundTheSharedPixels) {
    const TDib original = RichBitmap(GetParam().Type, GetParam().Bpp);
    TPixelMemory pixels = SharedPixels(original.get());
    // Noted before the mapping is moved away. The rebuilt bitmap must have its pixels at this very
    // address, which a copy could not.
    const unsigned char* bits = pixels.Bits;
    const TDib rebuilt = Read(Description(original.get()), std::move(pixels));
    EXPECT_TRUE(test::SameBitmap(original.get(), rebuilt.get()));
    EXPECT_EQ(FreeImage_GetBits(rebuilt.get()), bits) << "the pixels were copied";
}

// Every cut is refused; every altered byte is refused or gives a bitmap that FreeImage and Image Info
// can use (AddressSanitizer watches).
TEST_P(DibWireTest, RefusesDamagedDescriptions) {
    const TDib original = RichBitmap(GetParam().Type, GetParam().Bpp);
    const std::string description = Description(original.get());
    // Runs from the empty description to the one that lacks only its last byte; the whole one is
    // left out, as it must be accepted.
    for (std::size_t length = 0; length < description.size(); ++length)
        EXPECT_THROW(Read(description.substr(0, length), SharedPixels(original.get())), EBrokenMessage)
            << length;
    for (std::size_t index = 0; index < description.size(); ++index)
        for (const int change : {0x01, 0x80, 0xFF}) {
            // Flips the lowest bit, the highest bit or all bits of one byte: 0x10 becomes 0x11,
            // 0x90 and 0xEF. This gives lengths and counts that are slightly off as well as far
            // too large.
            std::string damaged = description;
            damaged[index] = static_cast<char>(damaged[index] ^ change);
            // Both ends are allowed, since a changed colour or text still makes a valid bitmap.
            // Any exception other than EBrokenMessage fails the test.
            try {
                const TDib dib = Read(damaged, SharedPixels(original.get()));
                // An accepted bitmap is also used, not just built: a wrong size or count that
                // slipped through would show only when something reads by it.
                BuildImageInfoRows(u"damaged", dib.get(), nullptr);
                const TDib converted(FreeImage_ConvertTo32Bits(dib.get()));
            } catch (const EBrokenMessage&) {
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DibWireTest,
                         testing::Values(TKind{"Palette4", FIT_BITMAP, 4}, TKind{"Palette8", FIT_BITMAP, 8},
                                         TKind{"Rgb565", FIT_BITMAP, 16}, TKind{"Rgba", FIT_BITMAP, 32},
                                         TKind{"Rgbaf", FIT_RGBAF, 128}),
                         [](const testing::TestParamInfo<TKind>& row) {
                             return std::string(row.param.Name);
                         });

// The pixels may lie anywhere in their file, but all of them inside it.
TEST(DibWireTest, ThePixelsMustFitTheDescription) {
    const TDib original = RichBitmap(FIT_BITMAP, 24);
    const std::string description = Description(original.get());
    const std::uint64_t size = PixelBytes(original.get());
    // 100 bytes more than the bitmap needs, as room for the offsets below.
    const std::string bytes(size + 100, '\x55');
    // The file's own size is passed as the limit, so a refusal below never comes from the limit.
    const auto pixels = [&bytes](std::uint64_t fileSize, std::uint64_t offset) {
        return MapPixelFile(MakePixelFile(bytes.data(), fileSize), offset, fileSize);
    };
    // From offset 100 exactly size bytes remain, which is just enough.
    EXPECT_TRUE(Read(description, pixels(size + 100, 100)));
    // One byte further on, the last row would end one byte past the file.
    EXPECT_THROW(Read(description, pixels(size + 100, 101)), EBrokenMessage);
    // Here the offset is zero and the file itself is one byte short.
    EXPECT_THROW(Read(description, pixels(size - 1, 0)), EBrokenMessage);
    // A default TPixelMemory stands for an answer that came without a pixel file.
    EXPECT_THROW(Read(description, TPixelMemory{}), EBrokenMessage) << "pixels missing";
}

// Only a memory file sealed against any change of size is mapped: any other could shrink under the
// bitmap.
TEST(PixelFileTest, MapsOnlySealedMemoryFilesOfAllowedSize) {
    const std::string pixels(4096, '\x42');
    // A limit equal to the file's size is still allowed. Bits and Size describe what follows the
    // offset: 4096 - 96 = 4000 bytes.
    const TPixelMemory good = MapPixelFile(MakePixelFile(pixels.data(), pixels.size()), 96, pixels.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(good.Bits), good.Size), pixels.substr(96));
    // The limit is 4095 for a file of 4096 bytes.
    EXPECT_THROW(MapPixelFile(MakePixelFile(pixels.data(), pixels.size()), 0, pixels.size() - 1),
                 EBrokenMessage);
    // An offset at the very end leaves no pixels and is refused too.
    EXPECT_THROW(MapPixelFile(MakePixelFile(pixels.data(), pixels.size()), 4096, pixels.size()),
                 EBrokenMessage);

    // Without MFD_ALLOW_SEALING no seal can ever be added to this file. The limit of 1 MiB in this
    // and the following cases is far above their sizes, so size is not what gets them refused.
    TUniqueFd unsealed(memfd_create("unsealed", MFD_CLOEXEC));
    ASSERT_EQ(ftruncate(unsealed.Get(), 4096), 0);
    EXPECT_THROW(MapPixelFile(std::move(unsealed), 0, 1 << 20), EBrokenMessage);

    TUniqueFd shrinkable(memfd_create("shrinkable", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(ftruncate(shrinkable.Get(), 4096), 0);
    // These seals fix the contents and forbid growth, yet the file could still be truncated, and
    // touching a mapped page beyond the new end raises SIGBUS.
    ASSERT_EQ(fcntl(shrinkable.Get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW), 0); // but not F_SEAL_SHRINK
    EXPECT_THROW(MapPixelFile(std::move(shrinkable), 0, 1 << 20), EBrokenMessage);

    const std::filesystem::path plain = test::MakeTestFolder("pixels") / "plain";
    // An ordinary file with the same bytes carries none of the required seals, even when opened
    // read-only.
    test::WriteFileBytes(plain, pixels);
    EXPECT_THROW(MapPixelFile(TUniqueFd(open(plain.c_str(), O_RDONLY | O_CLOEXEC)), 0, 1 << 20),
                 EBrokenMessage);

    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // Closes the write end when the test ends; the read end goes to MapPixelFile, which takes
    // ownership of it.
    TUniqueFd writeEnd(ends[1]);
    EXPECT_THROW(MapPixelFile(TUniqueFd(ends[0]), 0, 1 << 20), EBrokenMessage);
    // An empty TUniqueFd must end in the same exception, not in a failed system call that goes
    // unnoticed.
    EXPECT_THROW(MapPixelFile(TUniqueFd(), 0, 1 << 20), EBrokenMessage);
}

// The two ends of a channel, as the parent and the decoder hold them.
struct TChannelPair {
    // Each end closes with its TUniqueFd, and Reset closes one early so that the other reads the
    // end of the stream.
    TUniqueFd Parent, Decoder;
    TChannelPair() {
        int ends[2];
        // EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        Parent = TUniqueFd(ends[0]);
        Decoder = TUniqueFd(ends[1]);
    }
    // Sends raw bytes past WriteAnswer, so that the tests can form answers and requests that the
    // proper writers would not.
    void Send(const std::string& bytes) const {
        ASSERT_EQ(send(Decoder.Get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    // ReadAnswer takes a point in time, not a duration. Two seconds is ample for bytes already in
    // the socket.
    TAnswer Read(std::chrono::milliseconds wait = 2s) const {
        return ReadAnswer(Parent.Get(), std::chrono::steady_clock::now() + wait);
    }
};

// The fixed start of an answer, 4 + 2 + 1 + 1 + 8 = 16 bytes: the fourth field is a zero byte, and
// the last announces how many bytes of body follow.
std::string Head(std::uint32_t magic, std::uint16_t version, std::uint8_t outcome, std::uint64_t body) {
    TWireWriter head;
    head.U32(magic);
    head.U16(version);
    head.U8(outcome);
    head.U8(0);
    head.U64(body);
    return head.Data();
}

TEST(ChannelTest, ReadsAWholeAnswerWithItsPixelFile) {
    const TChannelPair channel;
    const char pixels[64] = {};
    // One thread holds both ends, so the whole answer has to fit the socket's buffer: nothing
    // reads until the write returns. The temporary pixel file closes after this statement, but the
    // descriptor in flight keeps the file alive.
    ASSERT_TRUE(WriteAnswer(channel.Decoder.Get(), TOutcome::Bitmap, std::string(100'000, 'b'),
                            MakePixelFile(pixels, sizeof pixels).Get()));
    const TAnswer answer = channel.Read();
    EXPECT_EQ(answer.End, TAnswer::TEnd::Complete);
    EXPECT_EQ(answer.Outcome, TOutcome::Bitmap);
    // The body is no valid description; ReadAnswer hands it on without interpreting it.
    EXPECT_EQ(answer.Body, std::string(100'000, 'b'));
    EXPECT_TRUE(answer.PixelFile);
}

TEST(ChannelTest, TellsCutBrokenAndLateAnswers) {
    const auto bitmap = static_cast<std::uint8_t>(TOutcome::Bitmap);
    const auto none = static_cast<std::uint8_t>(TOutcome::NoBitmap);
    // A stream that ends too soon is Closed, while bytes that break the rules are Broken. "body
    // too long" sends no body at all, so it must be refused by its head; waiting for the body
    // would give Closed.
    const struct {
        const char* Name;
        std::string Bytes;
        TAnswer::TEnd End;
    } cases[] = {
        {"nothing", "", TAnswer::TEnd::Closed},
        {"cut head", Head(kMagic, kVersion, none, 0).substr(0, 9), TAnswer::TEnd::Closed},
        {"cut body", Head(kMagic, kVersion, bitmap, 10) + "12345", TAnswer::TEnd::Closed},
        {"wrong magic", Head(kMagic + 1, kVersion, none, 0), TAnswer::TEnd::Broken},
        {"wrong version", Head(kMagic, kVersion + 1, none, 0), TAnswer::TEnd::Broken},
        {"unknown outcome", Head(kMagic, kVersion, 9, 0), TAnswer::TEnd::Broken},
        {"body without bitmap", Head(kMagic, kVersion, none, 1) + "x", TAnswer::TEnd::Broken},
        {"body too long", Head(kMagic, kVersion, bitmap, kMaxBodyBytes + 1), TAnswer::TEnd::Broken},
        {"more than announced", Head(kMagic, kVersion, bitmap, 2) + "xyz", TAnswer::TEnd::Broken},
    };
    for (const auto& row : cases) {
        TChannelPair channel;
        channel.Send(row.Bytes);
        // What was sent stays readable after this, followed by the end of the stream. With the end
        // left open, the short answers would time out instead of ending as Closed.
        channel.Decoder.Reset();
        EXPECT_EQ(channel.Read().End, row.End) << row.Name;
    }
    // Here the decoder's end stays open and nothing is sent, so only the deadline can end the
    // read.
    const TChannelPair silent;
    EXPECT_EQ(silent.Read(50ms).End, TAnswer::TEnd::TimedOut);
}

TEST(ChannelTest, RefusesASecondDescriptor) {
    const TChannelPair channel;
    // A complete and valid answer without a bitmap, so the descriptors are the only thing wrong
    // with it.
    std::string head = Head(kMagic, kVersion, static_cast<std::uint8_t>(TOutcome::NoBitmap), 0);
    iovec part{head.data(), head.size()};
    // The same socket twice will do, as the kernel installs a new descriptor in the receiver for
    // each entry.
    int fds[2] = {channel.Decoder.Get(), channel.Decoder.Get()};
    // The control buffer needs the alignment of its header. CMSG_SPACE counts the padding after
    // the data, whereas CMSG_LEN below must leave it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(rights), fds, sizeof fds);
    // sendmsg counts only the ordinary bytes, not the control data.
    ASSERT_EQ(sendmsg(channel.Decoder.Get(), &message, 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(channel.Read().End, TAnswer::TEnd::Broken);
}

TEST(ChannelTest, CarriesTheRequest) {
    const TChannelPair channel;
    // The path mixes a character of one UTF-16 unit beyond ASCII with one that needs a surrogate
    // pair, so a conversion that drops or splits units would show.
    const TRequest sent{u"/pictures/caf\u00e9 \U0001F600.png", 0x8000};
    ASSERT_TRUE(WriteRequest(channel.Parent.Get(), sent, std::chrono::steady_clock::now() + 1s));
    const std::optional<TRequest> received = ReadRequest(channel.Decoder.Get());
    ASSERT_TRUE(received);
    EXPECT_EQ(received->Path, sent.Path);
    EXPECT_EQ(received->Flag, sent.Flag);

    // Announces a path one unit longer than allowed, with none of its units following.
    TWireWriter tooLong;
    tooLong.U32(kMagic);
    tooLong.U16(kVersion);
    tooLong.I32(0);
    tooLong.U32(kMaxPathUnits + 1);
    // The other two are a head with a wrong magic and a request that ends after two of the magic's
    // four bytes.
    for (const std::string& bad : {Head(kMagic + 1, kVersion, 0, 0), tooLong.Data(), std::string("GL")}) {
        TChannelPair other;
        other.Send(bad);
        // ReadRequest is given no deadline, so the closed end is what keeps it from waiting for
        // the rest of a short request.
        other.Parent.Reset();
        EXPECT_FALSE(ReadRequest(other.Decoder.Get()));
    }
}

} // namespace
} // namespace glance
