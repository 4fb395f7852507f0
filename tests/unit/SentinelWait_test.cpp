// TVaneSentinelFile::WaitForUpdate: the first poll comes at once, later ones after the poll interval,
// until a new pamphlet arrives or the time is up. Durations are only bounded where sleeping guarantees
// the bound; the generous upper limits only tell "slept" from "did not sleep".

#include "SentinelFixture.h"
#include "base/EError.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace glance::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t kLongInterval = 60000; // a sleep this long would stop the test

class SentinelWaitTest : public SentinelFileTest {
protected:
    void SetUp() override {
        SentinelFileTest::SetUp();
        ASSERT_TRUE(Sentinel().Refresh());
    }
};

TEST_F(SentinelWaitTest, ATimeoutOfZeroPollsOnceWithoutSleeping) {
    TRecordingFile& file = Record();
    const auto start = Clock::now();
    EXPECT_FALSE(Sentinel().WaitForUpdate(0, kLongInterval));
    EXPECT_LT(Clock::now() - start, milliseconds(kLongInterval / 2));
    EXPECT_EQ(file.Reads.size(), 1u);
}

TEST_F(SentinelWaitTest, APamphletAlreadyWaitingIsFoundByTheFirstPoll) {
    Write(SamplePamphlet(2, "b").Encode());
    const auto start = Clock::now();
    EXPECT_TRUE(Sentinel().WaitForUpdate(kLongInterval, kLongInterval));
    EXPECT_LT(Clock::now() - start, milliseconds(kLongInterval / 2));
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/b.png");
}

TEST_F(SentinelWaitTest, WithoutNewsItSleepsBetweenPollsUntilTheTimeIsUp) {
    TRecordingFile& file = Record();
    const auto start = Clock::now();
    EXPECT_FALSE(Sentinel().WaitForUpdate(200, 50));
    EXPECT_GE(Clock::now() - start, milliseconds(200));
    // Every sleep lasts at least 50 ms, and polling goes on only while less than 200 ms have passed.
    EXPECT_GE(file.Reads.size(), 2u);
    EXPECT_LE(file.Reads.size(), 5u);
}

TEST_F(SentinelWaitTest, APamphletWrittenDuringTheWaitEndsIt) {
    // The new pamphlet has the old one's length and replaces it by one write, without truncating the
    // file first, so that no poll meets an empty file.
    const std::string next = SamplePamphlet(2, "b").Encode();
    ASSERT_EQ(next.size(), Bytes().size());
    std::thread host([this, &next] {
        std::this_thread::sleep_for(milliseconds(50));
        std::fstream out(FPath, std::ios::binary | std::ios::in | std::ios::out);
        out.write(next.data(), static_cast<std::streamsize>(next.size()));
    });
    const bool found = Sentinel().WaitForUpdate(kLongInterval, 5);
    host.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(Sentinel().ThisPath(), u"/pics/b.png");
}

TEST_F(SentinelWaitTest, AnErrorOfAPollPassesOut) {
    TPamphletEncoder broken = SamplePamphlet(2, "b");
    broken.Faults.BlockSizeByte = 1;
    Write(broken.Encode());
    EXPECT_THROW(Sentinel().WaitForUpdate(1000, 10), ERangeError);
}

} // namespace
} // namespace glance::test
