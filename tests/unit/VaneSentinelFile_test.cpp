// TVaneSentinelFile::Refresh: what is new, what is read, and the protocol faults a read must survive.

#include "CaseName.h"
#include "SentinelFixture.h"
#include "base/EError.h"

#include <cstring>

namespace glance::test {
namespace {

// Reads a word with its low byte first: the bytes 34 12 give 0x1234. The casts to an unsigned byte
// keep a value of 0x80 or more from spreading its sign into the high byte.
std::uint16_t StoredWord(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(offset)) |
                                      static_cast<std::uint8_t>(bytes.at(offset + 1)) << 8);
}

// The strings, the stored checksum and the sequence copy: what a read of a new pamphlet may change.
struct TReadState {
    std::u16string ThisPath, OtherPath, EntryLine;
    std::uint16_t Checksum = 0, CheckSeq = 0;
    friend bool operator==(const TReadState&, const TReadState&) = default;
};

// The header is left out on purpose, because a read replaces it even when the pamphlet is not new,
// while these five values must then stay as they were.
TReadState StateOf(const TVaneSentinelFile& sentinel) {
    return {sentinel.ThisPath(), sentinel.OtherPath(), sentinel.EntryLine(), sentinel.Checksum(),
            sentinel.CheckSeq()};
}

void PrintTo(const TReadState& state, std::ostream* out) {
    *out << Utf16ToUtf8(state.ThisPath) << " | " << Utf16ToUtf8(state.OtherPath) << " | "
         << Utf16ToUtf8(state.EntryLine) << " | " << state.Checksum << " | " << state.CheckSeq;
}

TEST_F(SentinelFileTest, ReadsASoundPamphletOnceAndThenOnlyItsHeader) {
    const std::string bytes = Bytes();
    ASSERT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().Problem(), u"");
    // The checksum stands four bytes before the end and the sequence copy in the last two, where
    // it repeats the sequence 1.
    EXPECT_EQ(StateOf(Sentinel()),
              (TReadState{u"/pics/a.png", u"/other/a", u"entry a", StoredWord(bytes, bytes.size() - 4), 1}));
    EXPECT_EQ(std::memcmp(Sentinel().Pamphlet().Bytes(), bytes.data(), kPamphletHeaderSize), 0);
    // The stored size is three more than the six bytes of the block itself.
    EXPECT_EQ(Sentinel().Pamphlet().BlockSize, 3 + 6);

    // Recording starts after the first read, so the list holds the second Refresh alone: one read
    // of the header from offset 0 and no question for the file's size.
    TRecordingFile& file = Record();
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(file.Reads, (std::vector<TRecordingFile::TRead>{{0, kPamphletHeaderSize}}));
    EXPECT_EQ(file.SizeCalls, 0);
}

// A reader starts out as if it had seen kUnseenSequence with window 0. A pamphlet with just this
// pair is therefore taken for old: the header is read, and the strings keep their empty start
// values.
TEST_F(SentinelFileTest, AFreshReaderTakesTheUnseenPairAsAlreadySeen) {
    TPamphletEncoder pamphlet = SamplePamphlet(kUnseenSequence, "a");
    pamphlet.Header.HWnd = 0;
    Write(pamphlet.Encode());
    TRecordingFile& file = Record();
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(file.Reads.size(), 1u);
    EXPECT_EQ(StateOf(Sentinel()), TReadState{});
}

// The pair is compared with that of the sample pamphlet, sequence 1 and window 0x00A0B0C1, which
// the test reads first.
struct TPairCase {
    const char* Name;
    std::uint16_t Sequence;
    std::uint32_t HWnd;
    bool IsNew;
};

class SentinelPairTest : public SentinelFileTest, public ::testing::WithParamInterface<TPairCase> {};

TEST_P(SentinelPairTest, TheNextPamphletIsNewWhenEitherHalfOfThePairDiffers) {
    ASSERT_TRUE(Sentinel().Refresh());
    TPamphletEncoder next = SamplePamphlet(GetParam().Sequence, "b");
    next.Header.HWnd = GetParam().HWnd;
    Write(next.Encode());
    EXPECT_EQ(Sentinel().Refresh(), GetParam().IsNew);
    // The second pamphlet has the tag b, so the path tells whether its strings were read or the
    // old ones kept.
    EXPECT_EQ(Sentinel().ThisPath(), GetParam().IsNew ? u"/pics/b.png" : u"/pics/a.png");
    // GoogleTest takes its arguments by reference, which cannot bind to a packed field.
    EXPECT_EQ(std::uint32_t{Sentinel().Pamphlet().HWnd}, GetParam().HWnd) << "a copy: the field is packed";
}

INSTANTIATE_TEST_SUITE_P(Pairs, SentinelPairTest,
                         ::testing::Values(TPairCase{"SamePair", 1, 0x00A0B0C1, false},
                                           TPairCase{"OtherWindow", 1, 0x00A0B0C2, true},
                                           TPairCase{"OtherSequence", 2, 0x00A0B0C1, true},
                                           TPairCase{"BothOther", 0, 0, true}),
                         TCaseName());

TEST_F(SentinelFileTest, OtherHeaderFieldsChangeThePamphletButNotTheStrings) {
    ASSERT_TRUE(Sentinel().Refresh());
    // The pair stays the same while the tag and the command differ. The header is taken over on
    // each such read, but path a remains because the strings are not read again.
    TPamphletEncoder same = SamplePamphlet(1, "b");
    same.Header.Command = '^';
    same.Header.CommandChar = 'F';
    Write(same.Encode());
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Pamphlet().Command, '^');
    EXPECT_EQ(Sentinel().Pamphlet().BlockSize, 3 + 6);
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/a.png");
}

TEST_F(SentinelFileTest, ChecksumAndSequenceFaultsAreReportedInOrderAndTheStringsStillRead) {
    ASSERT_TRUE(Sentinel().Refresh());
    TPamphletEncoder faulty = SamplePamphlet(2, "b");
    // With both faults set, the checksum message must come first. The two are joined by a carriage
    // return and line feed.
    faulty.Faults.WrongChecksum = true;
    faulty.Faults.WrongSequenceCopy = true;
    Write(faulty.Encode());
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_TRUE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().Problem(),
              u"Invalid checksum!\r\nSequence at start and end of pamphlet do not match!");
    EXPECT_EQ(StateOf(Sentinel()).EntryLine, u"entry b");
    // The copy is stored as found, 3 against the sequence 2, and not corrected.
    EXPECT_EQ(Sentinel().CheckSeq(), 3);
}

TEST_F(SentinelFileTest, AFlippedByteInTheBlockSpoilsTheChecksum) {
    // The byte lies inside the six-byte block, so the checksum covers the block too; the strings
    // come after it and are still read.
    FlipByte(kPamphletHeaderSize + 2);
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Invalid checksum!");
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/a.png");
}

TEST_F(SentinelFileTest, ASpoiledChecksumIsStoredAsFound) {
    SpoilChecksum();
    const std::string bytes = Bytes();
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Invalid checksum!");
    // The reader keeps the value from the file, not the one it worked out for the comparison.
    EXPECT_EQ(Sentinel().Checksum(), StoredWord(bytes, bytes.size() - 4));
}

TEST_F(SentinelFileTest, ANothingNewReadAfterProblemsClearsThem) {
    FlipByte(kPamphletHeaderSize);
    ASSERT_TRUE(Sentinel().Refresh());
    ASSERT_TRUE(Sentinel().HasProblem());
    // The pair is known by now, so nothing but the header is read, and the fault in the block is
    // not met again. The old problem is dropped all the same: problems describe the latest Refresh
    // alone.
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().Problem(), u"");
}

// Cuts of the second pamphlet (sequence 2, tag "b"), counted back from its end: the checksum and the
// sequence copy take its last four bytes, the third zero byte lies right before them.
struct TCutCase {
    const char* Name;
    std::size_t BytesRemoved; // from the end of the whole pamphlet
    bool EntryLineRead;
    bool ChecksumRead;
    const char16_t* Problem;
};

class SentinelCutTest : public SentinelFileTest, public ::testing::WithParamInterface<TCutCase> {};

TEST_P(SentinelCutTest, ACutPamphletIsNewAndReadAsFarAsItGoes) {
    // A whole pamphlet is read first, so that a value which the cut pamphlet does not supply can
    // be recognised as the earlier one.
    ASSERT_TRUE(Sentinel().Refresh());
    const TReadState before = StateOf(Sentinel());
    const std::string second = SamplePamphlet(2, "b").Encode();
    Write(second.substr(0, second.size() - GetParam().BytesRemoved));

    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), GetParam().Problem);
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/b.png");
    EXPECT_EQ(Sentinel().OtherPath(), u"/other/b");
    EXPECT_EQ(Sentinel().EntryLine(), GetParam().EntryLineRead ? u"entry b" : before.EntryLine);
    EXPECT_EQ(Sentinel().Checksum(),
              GetParam().ChecksumRead ? StoredWord(second, second.size() - 4) : before.Checksum);
    EXPECT_EQ(Sentinel().CheckSeq(), before.CheckSeq) << "the copy was cut off";
}

// A file that ends at the third zero lacks a byte after it, and the entry line is not taken. One
// byte more and the line is read, while the half checksum is passed over without a problem. With
// the full checksum the comparison of sequences runs too, and finds the old copy 1 against the new
// sequence 2.
INSTANTIATE_TEST_SUITE_P(Cuts, SentinelCutTest,
                         ::testing::Values(TCutCase{"EndsAtTheThirdZero", 4, false, false,
                                                    u"Pamphlet incomplete!"},
                                           TCutCase{"OneByteAfterTheThirdZero", 3, true, false, u""},
                                           TCutCase{"TwoBytesAfterTheThirdZero", 2, true, true,
                                                    u"Sequence at start and end of pamphlet do not match!"}),
                         TCaseName());

TEST_F(SentinelFileTest, OneByteOfTheSequenceCopyReplacesOnlyItsLowByte) {
    ASSERT_TRUE(Sentinel().Refresh());
    // One byte is cut off, so 02 arrives and 03 does not. The low byte of the old copy 0x0001 is
    // replaced and its high byte stays, which gives 0x0002 and not 0x0302.
    const std::string second = SamplePamphlet(0x0302, "b").Encode();
    Write(second.substr(0, second.size() - 1));
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().CheckSeq(), 0x0002);
    EXPECT_EQ(Sentinel().Problem(), u"Sequence at start and end of pamphlet do not match!");
}

TEST_F(SentinelFileTest, AFileEndingWithItsBlockOrInsideItIsIncompleteAndKeepsTheStrings) {
    ASSERT_TRUE(Sentinel().Refresh());
    const TReadState before = StateOf(Sentinel());
    const std::string second = SamplePamphlet(2, "b").Encode();
    // The three files end right after the block, inside it and right after the header.
    for (const std::size_t length : {kPamphletHeaderSize + 6, kPamphletHeaderSize + 2, kPamphletHeaderSize}) {
        Write(second.substr(0, length));
        // Each round writes the same pair, which the previous Refresh has recorded. Without Reset
        // the second round would find nothing new and report no problem.
        Sentinel().Reset();
        EXPECT_TRUE(Sentinel().Refresh()) << length;
        EXPECT_EQ(Sentinel().Problem(), u"Pamphlet incomplete!") << length;
        EXPECT_EQ(StateOf(Sentinel()), before) << length;
    }
}

TEST_F(SentinelFileTest, AShortFileReplacesTheStartOfTheHeaderOnly) {
    ASSERT_TRUE(Sentinel().Refresh());
    const std::string first = Bytes();
    // Five bytes overwrite the first five of the stored header, and the rest stays from the first
    // pamphlet. As no whole header came in, the result is false and the strings are untouched.
    Write("12345");
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Sentinel file is smaller than pamphlet header size.");
    const std::string header(reinterpret_cast<const char*>(Sentinel().Pamphlet().Bytes()),
                             kPamphletHeaderSize);
    EXPECT_EQ(header, "12345" + first.substr(5, kPamphletHeaderSize - 5));
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/a.png");
}

TEST_F(SentinelFileTest, AnEmptyFileIsSmallerThanAHeader) {
    Write("");
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Sentinel file is smaller than pamphlet header size.");
}

TEST_F(SentinelFileTest, ExtraBytesAfterThePamphletChangeNothing) {
    // The length 9 is given because the text begins with two zero bytes. The copy is still 1, so
    // the reader finds it by its place after the checksum and not by counting back from the end of
    // the file.
    Write(Bytes() + std::string("\0\0garbage", 9));
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().CheckSeq(), 1);
}

TEST_F(SentinelFileTest, StringsAreDecodedFromUtf8) {
    TPamphletEncoder pamphlet = SamplePamphlet(1, "a");
    pamphlet.ThisPath = "/bilder/k\xC3\xA4tzchen \xF0\x9F\x90\x88.png";
    // C3 needs a continuation byte, but a space follows, so it alone becomes U+FFFD and the space
    // is kept. Malformed text is not counted as a problem.
    pamphlet.OtherPath = "bad \xC3 byte";
    Write(pamphlet.Encode());
    ASSERT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().ThisPath(), u"/bilder/k\u00E4tzchen \U0001F408.png");
    EXPECT_EQ(Sentinel().OtherPath(), u"bad \uFFFD byte");
    EXPECT_FALSE(Sentinel().HasProblem());
}

TEST_F(SentinelFileTest, ABlockSizeBelowThreeIsARangeErrorAfterThePairIsRecorded) {
    ASSERT_TRUE(Sentinel().Refresh());
    const TReadState before = StateOf(Sentinel());
    TPamphletEncoder broken = SamplePamphlet(2, "b");
    // Since the size counts three more than the block, 2 would mean a block of minus one byte.
    broken.Faults.BlockSizeByte = 2;
    Write(broken.Encode());
    try {
        Sentinel().Refresh();
        FAIL() << "no error";
    } catch (const ERangeError& error) {
        EXPECT_EQ(error.Message(), u"Range check error");
    }
    // The range error is thrown and not added to the problems, and no string has been changed by
    // then.
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(StateOf(Sentinel()), before);
    // The pair is recorded before the block is read, so the same broken pamphlet does not throw
    // again until Reset makes it new.
    EXPECT_FALSE(Sentinel().Refresh()) << "the pair was recorded";
    Sentinel().Reset();
    EXPECT_THROW(Sentinel().Refresh(), ERangeError);
}

TEST_F(SentinelFileTest, AFileThatShrinksWhileItIsCopiedIsAReadError) {
    ASSERT_TRUE(Sentinel().Refresh());
    const TReadState before = StateOf(Sentinel());
    Write(SamplePamphlet(2, "b").Encode());
    TRecordingFile& file = Record();
    // The file is cut between the question for its size and the copying, so bytes that the size
    // promised are absent. That is a read error, unlike a file that was short from the start,
    // which is reported as incomplete.
    file.AfterSize = [this] { CutFile(kPamphletHeaderSize + 8); };
    try {
        Sentinel().Refresh();
        FAIL() << "no error";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), u"Stream read error");
    }
    EXPECT_EQ(StateOf(Sentinel()), before);
    EXPECT_FALSE(Sentinel().HasProblem());
    file.AfterSize = nullptr;
    // The cut left the header whole, so the pair can still be compared and turns out to be known.
    EXPECT_FALSE(Sentinel().Refresh()) << "the pair was recorded";
}

TEST_F(SentinelFileTest, ResetMakesThePamphletInTheFileNewAgain) {
    ASSERT_TRUE(Sentinel().Refresh());
    Sentinel().Reset();
    EXPECT_TRUE(Sentinel().Refresh());
    // Reset works for one read: the Refresh after it records the pair again.
    EXPECT_FALSE(Sentinel().Refresh());
}

TEST_F(SentinelFileTest, ResetCannotRevealAPamphletThatCarriesTheUnseenSequence) {
    Write(SamplePamphlet(kUnseenSequence, "a").Encode());
    ASSERT_TRUE(Sentinel().Refresh()) << "its window differs from 0";
    // Reset puts back the sequence but not the window. The recorded pair is then kUnseenSequence
    // with this pamphlet's own window, which equals the pair in the file.
    Sentinel().Reset();
    EXPECT_FALSE(Sentinel().Refresh());
}

TEST_F(SentinelFileTest, OpeningAMissingFileNamesItAndTheReason) {
    const std::u16string missing = Utf8ToUtf16((FPath.parent_path() / "missing.dat").string());
    try {
        // The constructor opens the file, so the error comes before any Refresh, with the path in
        // quotes and the system's reason after it.
        TVaneSentinelFile sentinel(missing);
        FAIL() << "opened";
    } catch (const EFileOpenError& error) {
        EXPECT_EQ(error.Message(), u"Cannot open file \"" + missing + u"\". No such file or directory");
    }
}

// Messages are added one by one in this order, and Problem is the joined text expected afterwards.
struct TProblemCase {
    const char* Name;
    std::vector<std::u16string> Messages;
    const char16_t* Problem;
};

class SentinelAddProblemTest : public SentinelFileTest, public ::testing::WithParamInterface<TProblemCase> {};

TEST_P(SentinelAddProblemTest, MessagesAreTrimmedAndKeptOnePerEntry) {
    TVaneSentinelFileTestPeer::ClearProblem(Sentinel());
    for (const std::u16string& message : GetParam().Messages)
        TVaneSentinelFileTestPeer::AddProblem(Sentinel(), message);
    // This holds for the empty message as well: an entry counts even when its text is empty.
    EXPECT_TRUE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().Problem(), GetParam().Problem);
    TVaneSentinelFileTestPeer::ClearProblem(Sentinel());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().Problem(), u"");
}

// Spaces and control characters are trimmed at the end of a message but spaces at its start are
// kept. A line feed inside a message gets a space after it, while the break between two entries
// has none: "one" and "two" become "one\r\ntwo".
INSTANTIATE_TEST_SUITE_P(
    Messages, SentinelAddProblemTest,
    ::testing::Values(TProblemCase{"TrailingSpaceAndLineEnd", {u"Bad thing.  \r\n"}, u"Bad thing."},
                      TProblemCase{"TrailingControls", {u"x\t\x01\x1F "}, u"x"},
                      TProblemCase{"LeadingSpaceKept", {u"  x"}, u"  x"},
                      TProblemCase{
                          "LineFeedInside", {u"first\nsecond\r\nthird"}, u"first\n second\r\n third"},
                      TProblemCase{"TwoEntries", {u"one", u"two\n"}, u"one\r\ntwo"},
                      TProblemCase{"EmptyMessage", {u""}, u""}),
    TCaseName());

} // namespace
} // namespace glance::test
