// glance-host serve and glance-host send as real processes: a served trail that names nothing, and
// senders that find it by Glance's own search and write the next pamphlet into its sentinel file.

#include "CaseName.h"
#include "HostTestSupport.h"
#include "TChildProcess.h"
#include "TGlanceHost.h"
#include "TestSandbox.h"
#include "base/Text.h"
#include "sentinel/TPamphletEncoder.h"
#include "sentinel/U_VaneSentinel2.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace glance {
namespace {

namespace fs = std::filesystem;

// Compared as the whole error output of a failed send, framed by "glance-host: " and a newline, so
// a change of wording in the search must be made here too.
constexpr const char* kNotFound =
    "No qbar.dat sentinel file found! Are any Quillon instances running with /QB?";

// Host and senders are tied together by nothing but TMPDIR: both get FTemp, the host lays its
// trail there, and a sender has to find the sentinel file through it.
class HostServeSendTest : public testing::Test {
protected:
    void SetUp() override {
        FFolder = test::ThisTestFolder();
        FTemp = FFolder / "tmp";
        fs::create_directories(FTemp);
    }

    std::unique_ptr<test::TGlanceHost> Serve() {
        return std::make_unique<test::TGlanceHost>(FFolder / "bin", FTemp, std::vector<std::string>{"serve"});
    }
    // Runs glance-host with args and TMPDIR at the test's temporary folder; returns its exit status.
    int Run(const std::vector<std::string>& args, std::string* errors = nullptr) {
        std::vector<std::string> command{GLANCE_HOST_EXE};
        command.insert(command.end(), args.begin(), args.end());
        std::string output;
        const int status = test::TChildProcess::Run(command, {{"TMPDIR", FTemp.string()}}, &output, errors);
        EXPECT_EQ(output, "");
        return status;
    }
    // Reads through a fresh reader, so its first Refresh has to report content. The checks are
    // EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    static std::unique_ptr<TVaneSentinelFile> ReadSentinel(const fs::path& path) {
        auto sentinel = std::make_unique<TVaneSentinelFile>(Utf8ToUtf16(path.string()));
        EXPECT_TRUE(sentinel->Refresh());
        EXPECT_FALSE(sentinel->HasProblem()) << Utf16ToUtf8(sentinel->Problem());
        return sentinel;
    }

    fs::path FFolder;
    fs::path FTemp; // where the hosts lay their trails
};

TEST_F(HostServeSendTest, ServeNamesNothingAndKeepsItsTrailUntilSignalled) {
    // The hosts use the same folder in turn, so the count of one in a later pass also depends on
    // the earlier host having removed its trail.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const auto host = Serve();
        EXPECT_EQ(test::CandidateNames(FTemp).size(), 1u);
        const auto sentinel = ReadSentinel(host->SentinelPath());
        EXPECT_EQ(sentinel->ThisPath(), u"");
        EXPECT_EQ(sentinel->Pamphlet().Command, 0);
        host->Process().Signal(signal);
        // Status 0 shows that the host ended in its own way rather than being killed by the
        // signal. The wait also has to come before the folder is looked at, as the trail may still
        // be there while the host shuts down.
        EXPECT_EQ(host->Process().Wait(), 0);
        EXPECT_TRUE(test::CandidateNames(FTemp).empty());
    }
}

struct TSendCase {
    std::string Name;
    std::string Before; // the sentinel file's content before the send
    std::vector<std::string> Options;
    std::uint16_t Sequence; // written by the send
    std::uint32_t HWnd;
    std::uint8_t Command;
    std::uint8_t CommandChar;
};

// Content for a sentinel file before a send. Its path differs from the one sent, so a send that
// left the old path standing would be noticed.
std::string Pamphlet(std::uint16_t sequence, std::uint32_t window) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = sequence;
    encoder.Header.HWnd = window;
    encoder.ThisPath = "/before.png";
    return encoder.Encode();
}

class HostSendTest : public HostServeSendTest, public testing::WithParamInterface<TSendCase> {};

TEST_P(HostSendTest, WritesTheNextPamphletInPlaceKeepingTheHostWindow) {
    const auto host = Serve();
    // Replaces what the host wrote itself, so that the send continues from the case's sequence and
    // window. The inode is taken after this write, not before it.
    test::WriteFileBytes(host->SentinelPath(), GetParam().Before);
    struct stat before {};
    ASSERT_EQ(stat(host->SentinelPath().c_str(), &before), 0);
    // The picture is not created: send passes on a path without needing the file. The blank checks
    // that the path stays in one piece.
    const fs::path picture = FFolder / "a picture.png";
    std::vector<std::string> args{"send"};
    args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
    args.push_back(picture.string());
    std::string errors;
    ASSERT_EQ(Run(args, &errors), 0) << errors;
    EXPECT_EQ(errors, "");

    struct stat after {};
    ASSERT_EQ(stat(host->SentinelPath().c_str(), &after), 0);
    // The same inode means the file was rewritten, not replaced by a new one under its name; a
    // reader holding it open would otherwise keep seeing the old content.
    EXPECT_EQ(after.st_ino, before.st_ino);
    const auto sentinel = ReadSentinel(host->SentinelPath());
    // Copies: a reference to a field of the packed header would not be aligned.
    const TVanePamphletHeader_2 header = sentinel->Pamphlet();
    const std::uint16_t sequence = header.Sequence;
    const std::uint32_t window = header.HWnd;
    EXPECT_EQ(sequence, GetParam().Sequence);
    EXPECT_EQ(window, GetParam().HWnd);
    EXPECT_EQ(header.Command, GetParam().Command);
    EXPECT_EQ(header.CommandChar, GetParam().CommandChar);
    EXPECT_EQ(sentinel->ThisPath(), Utf8ToUtf16(picture.string()));
}

// The next number is the old one plus one, but 65535 and 0 are passed over: 65534 and 65535 both
// lead to 1. Missing header bytes count as zero: 05 00 01 holds sequence 5 and the lowest byte of
// the window, giving 6 and window 1. The explicit length 3 keeps the zero byte inside the string.
INSTANTIATE_TEST_SUITE_P(
    Sends, HostSendTest,
    testing::Values(TSendCase{"AfterAPamphlet", Pamphlet(41, 0x2A00007), {}, 42, 0x2A00007, 0, 0},
                    TSendCase{"WithACommand", Pamphlet(41, 7), {"--command", "F"}, 42, 7, '^', 'F'},
                    TSendCase{"After65534", Pamphlet(65534, 7), {}, 1, 7, 0, 0},
                    TSendCase{"After65535", Pamphlet(65535, 7), {}, 1, 7, 0, 0},
                    TSendCase{
                        "AfterAFileCutInItsWindowHandle", std::string("\x05\x00\x01", 3), {}, 6, 1, 0, 0},
                    TSendCase{"AfterAnEmptyFile", "", {}, 1, 0, 0, 0}),
    test::TCaseName());

TEST_F(HostServeSendTest, SendMakesARelativePathAbsoluteAgainstItsCurrentFolder) {
    const auto host = Serve();
    const fs::path folder = FFolder / "pictures";
    fs::create_directories(folder);
    std::string errors;
    // With sh -c the arguments after the script start at $0, so $0 is the folder and $1 the
    // program. The quotes keep blanks in either path together.
    ASSERT_EQ(test::TChildProcess::Run({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" send cat.png",
                                        folder.string(), GLANCE_HOST_EXE},
                                       {{"TMPDIR", FTemp.string()}}, nullptr, &errors),
              0)
        << errors;
    EXPECT_EQ(ReadSentinel(host->SentinelPath())->ThisPath(), Utf8ToUtf16((folder / "cat.png").string()));
}

TEST_F(HostServeSendTest, SendersAtOnceEachWriteTheirOwnNumber) {
    const auto host = Serve();
    constexpr int kSenders = 16;
    std::vector<std::unique_ptr<test::TChildProcess>> senders;
    // All senders are started before one is waited for, so that their reads and writes of the
    // sentinel file can overlap.
    for (int i = 0; i < kSenders; ++i)
        senders.push_back(std::make_unique<test::TChildProcess>(
            std::vector<std::string>{GLANCE_HOST_EXE, "send", "/p" + std::to_string(i)},
            test::TChildProcess::TOptions{.Environment = {{"TMPDIR", FTemp.string()}}}));
    for (const auto& sender : senders)
        EXPECT_EQ(sender->Wait(), 0);
    const std::uint16_t sequence = ReadSentinel(host->SentinelPath())->Pamphlet().Sequence;
    // The host's own pamphlet accounts for 1 and each sender adds one, so 16 senders end at 17.
    // Two senders that took the same number would leave a lower one.
    EXPECT_EQ(sequence, 1 + kSenders);
}

TEST_F(HostServeSendTest, SendWithoutARunningHostFailsWithTheSearchesMessage) {
    std::string errors;
    EXPECT_EQ(Run({"send", "/a.png"}, &errors), 1);
    EXPECT_EQ(errors, std::string("glance-host: ") + kNotFound + "\n");
    // A host that has ended leaves its sentinel file but no trail.
    const auto host = Serve();
    host->Process().Signal(SIGTERM);
    // Without this wait the sender could still find the trail of a host that is about to end.
    ASSERT_EQ(host->Process().Wait(), 0);
    EXPECT_EQ(Run({"send", "/a.png"}, &errors), 1);
    EXPECT_EQ(errors, std::string("glance-host: ") + kNotFound + "\n");
}

class HostModeUsageTest : public HostServeSendTest,
                          public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HostModeUsageTest, PrintsTheUsageAndExitsWithTwo) {
    std::string errors;
    // Status 2 marks wrong arguments, as against the 1 of a send that finds no host.
    EXPECT_EQ(Run(GetParam(), &errors), 2);
    EXPECT_NE(errors.find("usage: glance-host"), std::string::npos) << errors;
    EXPECT_TRUE(test::CandidateNames(FTemp).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HostModeUsageTest,
    testing::Values(std::vector<std::string>{"serve", "/a.png"}, std::vector<std::string>{"serve", "--stdin"},
                    std::vector<std::string>{"serve", "--interval", "10"}, std::vector<std::string>{"send"},
                    std::vector<std::string>{"send", "/a.png", "/b.png"},
                    std::vector<std::string>{"send", ""},
                    std::vector<std::string>{"send", "--window", "/a.png"},
                    std::vector<std::string>{"send", "--command", "FF", "/a.png"},
                    std::vector<std::string>{"send", "--command"},
                    std::vector<std::string>{"--command", "F", "/a"}, std::vector<std::string>{"soak"},
                    std::vector<std::string>{"soak", "--rate", "0", "/a"},
                    std::vector<std::string>{"soak", "--seconds", "1.5", "/a"},
                    std::vector<std::string>{"soak", "--window", "/a"}));

} // namespace
} // namespace glance
