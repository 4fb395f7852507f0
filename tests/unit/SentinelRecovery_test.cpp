// After a new pamphlet whose read found a checksum, sequence or completeness problem, the reader reads
// the whole file at every poll: a torn read is put right at the next poll, a persisting fault is applied
// once.

#include "CaseName.h"
#include "SentinelFixture.h"
#include "base/EError.h"

namespace glance::test {
namespace {

// Spoil sets a fault on an otherwise sound encoder; Problem is the exact text that the reader must
// then give.
struct TFaultCase {
    const char* Name;
    std::function<void(TPamphletEncoder&)> Spoil;
    const char16_t* Problem;
};

class SentinelRecoveryTest : public SentinelFileTest, public ::testing::WithParamInterface<TFaultCase> {
protected:
    // The base class lays down pamphlet 1, and the first Refresh() takes it in. Without that, the
    // tests could not tell a new pamphlet 2 from the reader's very first read.
    void SetUp() override {
        SentinelFileTest::SetUp();
        ASSERT_TRUE(Sentinel().Refresh());
    }

    std::string Faulty() const {
        TPamphletEncoder pamphlet = SamplePamphlet(2, "b");
        GetParam().Spoil(pamphlet);
        return pamphlet.Encode();
    }
};

// The faulty pamphlet is new, so it is applied and its problem reported together. Later polls find
// the same bytes again: they return false, and the problem is gone rather than repeated.
TEST_P(SentinelRecoveryTest, AFaultThatPersistsIsAppliedOnce) {
    Write(Faulty());
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), GetParam().Problem);
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_FALSE(Sentinel().Refresh()) << poll;
        EXPECT_FALSE(Sentinel().HasProblem()) << poll;
    }
}

TEST_P(SentinelRecoveryTest, ATornReadIsPutRightAtTheNextPoll) {
    Write(Faulty());
    ASSERT_TRUE(Sentinel().Refresh());
    ASSERT_TRUE(Sentinel().HasProblem());

    Write(SamplePamphlet(2, "b").Encode()); // the same pair, now whole
    // Header and sequence are those of the previous read, so only a reading of the whole file can
    // show that the content has changed.
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().EntryLine(), u"entry b");
    EXPECT_EQ(Sentinel().CheckSeq(), 2);

    // The recorder goes in only now, so that it holds the reads of the next poll alone. One read
    // of the header shows that the reader is back to its short poll.
    TRecordingFile& file = Record();
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(file.Reads, (std::vector<TRecordingFile::TRead>{{0, kPamphletHeaderSize}}))
        << "a sound read ends the watch";
}

// The incomplete case keeps 10 bytes after the header: the six of "blockb" and the first four of
// the path, so the cut falls inside a string.
INSTANTIATE_TEST_SUITE_P(
    Faults, SentinelRecoveryTest,
    ::testing::Values(TFaultCase{"Checksum", [](TPamphletEncoder& p) { p.Faults.WrongChecksum = true; },
                                 u"Invalid checksum!"},
                      TFaultCase{"SequenceCopy",
                                 [](TPamphletEncoder& p) { p.Faults.WrongSequenceCopy = true; },
                                 u"Sequence at start and end of pamphlet do not match!"},
                      TFaultCase{"Incomplete",
                                 [](TPamphletEncoder& p) { p.Faults.CutAt = kPamphletHeaderSize + 10; },
                                 u"Pamphlet incomplete!"}),
    TCaseName());

// The host has written the new header over the old pamphlet and not yet its tail.
TEST_F(SentinelFileTest, ANewHeaderOverTheOldTailIsReadAgainWhenTheTailArrives) {
    ASSERT_TRUE(Sentinel().Refresh());
    // The same tag gives both pamphlets equal strings and lengths, so they differ only in header,
    // checksum and sequence copy. The mix then has sequence 2 in front and 1 at the end, and its
    // old checksum does not fit the new header. Both problems are reported, joined by a line
    // break.
    const std::string second = SamplePamphlet(2, "a").Encode();
    std::string torn = Bytes();
    torn.replace(0, kPamphletHeaderSize, second, 0, kPamphletHeaderSize);
    Write(torn);
    ASSERT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(),
              u"Invalid checksum!\r\nSequence at start and end of pamphlet do not match!");

    TRecordingFile& file = Record();
    EXPECT_FALSE(Sentinel().Refresh()) << "nothing has changed yet";
    EXPECT_EQ(file.SizeCalls, 1) << "the whole file is read";

    Write(second);
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
    EXPECT_EQ(Sentinel().CheckSeq(), 2);
}

TEST_F(SentinelFileTest, AFaultyPamphletCutBelowAHeaderIsStillWatched) {
    SpoilChecksum();
    ASSERT_TRUE(Sentinel().Refresh());
    const std::string sound = SamplePamphlet(1, "a").Encode();
    // Six bytes are less than a header, so this poll reports a problem but no new pamphlet. The
    // watch has to outlast it: the sound bytes written next carry the same sequence 1 and are
    // still taken as new.
    Write(sound.substr(0, 6));
    EXPECT_FALSE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Sentinel file is smaller than pamphlet header size.");
    Write(sound);
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().HasProblem());
}

TEST_F(SentinelFileTest, ResetStillRereadsAFaultyPamphlet) {
    SpoilChecksum();
    ASSERT_TRUE(Sentinel().Refresh());
    EXPECT_FALSE(Sentinel().Refresh());
    // Without the reset this third read would return false like the second. After it the same
    // bytes count as new, and their problem is reported again.
    Sentinel().Reset();
    EXPECT_TRUE(Sentinel().Refresh());
    EXPECT_EQ(Sentinel().Problem(), u"Invalid checksum!");
}

TEST_F(SentinelFileTest, ARangeErrorEndsTheWatch) {
    SpoilChecksum();
    ASSERT_TRUE(Sentinel().Refresh());
    TPamphletEncoder broken = SamplePamphlet(1, "a");
    // A size byte of 0 is below the 3 of an empty block, which raises the range error. The next
    // poll finds the same file and must return false instead of raising again.
    broken.Faults.BlockSizeByte = 0;
    Write(broken.Encode());
    EXPECT_THROW(Sentinel().Refresh(), ERangeError);
    EXPECT_FALSE(Sentinel().Refresh()) << "taken as seen, as any range error";
}

} // namespace
} // namespace glance::test
