// glance-host and glance-inspect host as real processes: the host's trail, its pamphlets, its commands,
// its end, and the search finding it.

#include "HostTestSupport.h"
#include "TChildProcess.h"
#include "TGlanceHost.h"
#include "TestSandbox.h"
#include "base/Text.h"
#include "sentinel/U_VaneSentinel2.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace glance {
namespace {

namespace fs = std::filesystem;

// Fixture for the tests that run a real glance-host. The test's own folder holds the host's
// program folder "bin" and its temporary folder "tmp", so CandidateNames(FTemp) lists only trails
// of hosts this test started. The qbar.dat beside the program outlives the host; the trail in
// "tmp" does not.
class HostProgramTest : public testing::Test {
protected:
    void SetUp() override {
        FFolder = test::ThisTestFolder();
        FTemp = FFolder / "tmp";
        fs::create_directories(FTemp);
    }

    // The default "--stdin" makes the host write only when a test sends it a line; with paths
    // instead, it cycles through them by itself. The program folder is the same on each call, so
    // two hosts in one test would share one qbar.dat.
    std::unique_ptr<test::TGlanceHost> StartHost(const std::vector<std::string>& args = {"--stdin"}) {
        return std::make_unique<test::TGlanceHost>(FFolder / "bin", FTemp, args);
    }
    // A reader of its own on the host's file, separate from the answers the host gives. Tests call
    // Refresh or WaitForUpdate before they look at a field.
    static std::unique_ptr<TVaneSentinelFile> OpenSentinel(const test::TGlanceHost& host) {
        return std::make_unique<TVaneSentinelFile>(Utf8ToUtf16(host.SentinelPath().string()));
    }

    fs::path FFolder;
    fs::path FTemp; // the hosts' temporary folder
};

// No wait follows StartHost: the trail and the first pamphlet must be there as soon as the host
// object is constructed.
TEST_F(HostProgramTest, LaysItsTrailAndWritesItsFirstPamphletBeforeItIsReady) {
    const auto host = StartHost();
    EXPECT_EQ(host->SentinelPath(), FFolder / "bin" / "qbar.dat");
    const std::vector<std::string> candidates = test::CandidateNames(FTemp);
    ASSERT_EQ(candidates.size(), 1u);
    const fs::path trail = FTemp / candidates[0];
    // Exactly one entry, the pid file checked next, so the host leaves nothing else in its trail.
    EXPECT_EQ(std::distance(fs::directory_iterator(trail), fs::directory_iterator()), 1);
    // Compared as whole bytes, because a line end after the digits would make the host search fail
    // with a conversion error.
    EXPECT_EQ(test::ReadFileBytes(trail / "qln.pid"), test::Hex(host->Pid()));

    const auto sentinel = OpenSentinel(*host);
    ASSERT_TRUE(sentinel->Refresh());
    EXPECT_FALSE(sentinel->HasProblem()) << Utf16ToUtf8(sentinel->Problem());
    // Copies: a reference to a field of the packed header would not be aligned.
    const std::uint16_t sequence = sentinel->Pamphlet().Sequence;
    const std::uint32_t window = sentinel->Pamphlet().HWnd;
    // The first pamphlet takes number 1, so the first command in the other tests is answered with
    // "ok 2". The window is zero because the host runs without "--window".
    EXPECT_EQ(sequence, 1);
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(sentinel->ThisPath(), u"");
}

TEST_F(HostProgramTest, AnswersCommandsWithThePamphletTheyWrote) {
    const auto host = StartHost();
    const auto sentinel = OpenSentinel(*host);
    ASSERT_TRUE(sentinel->Refresh());

    // The number after "ok" is the sequence of the pamphlet the command wrote. The path runs to
    // the end of the line, blanks included, and its UTF-8 bytes C3 A4 must reach the reader as
    // U+00E4.
    EXPECT_EQ(host->Send("show /pictures/b c \xC3\xA4.png"), "ok 2");
    ASSERT_TRUE(sentinel->Refresh());
    EXPECT_EQ(sentinel->ThisPath(), u"/pictures/b c \u00E4.png");
    EXPECT_EQ(sentinel->Pamphlet().Command, 0);

    // A command pamphlet repeats the path last shown. Command becomes '^' and CommandChar holds
    // the letter; the next "show" sets Command back to zero.
    EXPECT_EQ(host->Send("command F"), "ok 3");
    ASSERT_TRUE(sentinel->Refresh());
    EXPECT_FALSE(sentinel->HasProblem());
    EXPECT_EQ(sentinel->ThisPath(), u"/pictures/b c \u00E4.png");
    EXPECT_EQ(sentinel->Pamphlet().Command, '^');
    EXPECT_EQ(sentinel->Pamphlet().CommandChar, 'F');

    // Blanks between the hex digits are dropped and the bytes go to the file as they are. The
    // answer takes its number from the first two bytes, low byte first: 09 00 gives 9.
    EXPECT_EQ(host->Send("raw 0900 00000000 0000000000 02"), "ok 9");
    // The length 12 is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(test::ReadFileBytes(host->SentinelPath()), std::string("\x09\0\0\0\0\0\0\0\0\0\0\x02", 12));

    // Raw bytes do not move the host's own count: after pamphlet 3 comes 4, not 10.
    EXPECT_EQ(host->Send("show /pictures/d.png"), "ok 4");
    ASSERT_TRUE(sentinel->Refresh());
    EXPECT_FALSE(sentinel->HasProblem());
    EXPECT_EQ(sentinel->ThisPath(), u"/pictures/d.png");
    EXPECT_EQ(sentinel->Pamphlet().Command, 0);
}

TEST_F(HostProgramTest, RejectsMalformedCommandsWithoutWriting) {
    const auto host = StartHost();
    const std::string before = test::ReadFileBytes(host->SentinelPath());
    // Among these are an empty line, "show" with an empty path, two letters for one command, an
    // odd number of hex digits, a digit outside hex, and a command in the wrong case. Even the
    // empty line must get an answer, or Send would have none to return.
    for (const char* line :
         {"bogus", "", "show", "show ", "command", "command FF", "raw 1", "raw 0g", "QUIT"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(host->Send(line).starts_with("error "));
    }
    EXPECT_EQ(test::ReadFileBytes(host->SentinelPath()), before);
    // Rejected lines use up no number: the next pamphlet is 2, straight after the first one.
    EXPECT_EQ(host->Send("show /a"), "ok 2");
}

TEST_F(HostProgramTest, RewritesTheSentinelFileInPlace) {
    const auto host = StartHost();
    // Opened before the writes and kept open. If the host replaced the file instead of rewriting
    // it, this descriptor would go on showing the old content and the inode number would change.
    const int reader = open(host->SentinelPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct stat before {};
    ASSERT_EQ(fstat(reader, &before), 0);
    const std::string longPath = "/" + std::string(300, 'x');
    // The long path comes first so that the second write must shrink the file: from 14 + 301 + 3 +
    // 4 = 322 bytes to 14 + 6 + 3 + 4 = 27. Without truncation the size check would fail on the
    // second round.
    for (const std::string& path : {longPath, std::string("/short")}) {
        ASSERT_TRUE(host->Send("show " + path).starts_with("ok "));
        struct stat now {};
        ASSERT_EQ(stat(host->SentinelPath().c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino);
        // Header, empty block, three strings with their zero bytes, checksum, sequence copy.
        const std::size_t length = 14 + path.size() + 3 + 4;
        EXPECT_EQ(static_cast<std::size_t>(now.st_size), length);
        // One byte more than expected, so that pread would also report a file that is too long.
        std::string content(length + 1, '\0');
        EXPECT_EQ(pread(reader, content.data(), content.size(), 0), static_cast<ssize_t>(length));
        EXPECT_EQ(content.substr(14, path.size()), path);
    }
    close(reader);
}

TEST_F(HostProgramTest, NumbersPamphletsFromOneAndNeverUses65535) {
    const auto host = StartHost();
    // Command i, counted from zero, gets number i + 2. Index 65532 therefore gets 65534, and the
    // last one, index 65533, gets 1 because 65535 is skipped.
    const int count = 65534; // sequences 2 to 65534, then 1 again
    // Written from a second thread while this one reads the answers. With both on one thread, the
    // answer pipe could fill up, the host would stop reading, and both processes would wait for
    // each other.
    std::thread writer([&] {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += "show /p\n";
        host->Process().Write(lines);
    });
    std::vector<std::string> answers;
    // Leaves the loop when the host's output ends early. An assertion here would return before the
    // join, and destroying a joinable thread ends the whole test program.
    while (answers.size() < static_cast<std::size_t>(count)) {
        const std::optional<std::string> answer = host->Process().ReadLine();
        if (!answer)
            break;
        answers.push_back(*answer);
    }
    writer.join();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(answers[0], "ok 2");
    EXPECT_EQ(answers[count - 2], "ok 65534");
    EXPECT_EQ(answers[count - 1], "ok 1");
    EXPECT_EQ(host->Send("show /p"), "ok 2");
}

TEST_F(HostProgramTest, CyclesThroughItsPathsRoundAndRound) {
    const std::vector<std::u16string> paths{u"/a.png", u"/b.png", u"/c.png"};
    const auto host = StartHost({"--interval", "40", "/a.png", "/b.png", "/c.png"});
    const auto sentinel = OpenSentinel(*host);
    std::uint16_t last = 0;
    for (int seen = 0; seen < 5; ++seen) {
        ASSERT_TRUE(sentinel->WaitForUpdate(10000, 5));
        // A poll may miss a pamphlet under load; the number tells which path it must name.
        const std::uint16_t sequence = sentinel->Pamphlet().Sequence;
        // Strict growth holds only while the numbers have not wrapped from 65534 to 1, which five
        // updates do not come near.
        EXPECT_GT(sequence, last);
        // Number 1 names the first path, so 4 gives index 3 % 3 = 0, "/a.png" again, and 5 gives
        // "/b.png".
        EXPECT_EQ(sentinel->ThisPath(), paths[(sequence - 1u) % paths.size()]) << sequence;
        last = sequence;
    }
}

// One way to end a host. End is a plain function pointer, so its lambdas capture nothing and work
// only on the host passed in.
struct TEnding {
    const char* Name;
    std::vector<std::string> Args;
    void (*End)(test::TGlanceHost& host);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const TEnding& c, std::ostream* out) {
    *out << c.Name;
}

class HostEndingTest : public HostProgramTest, public testing::WithParamInterface<TEnding> {};

TEST_P(HostEndingTest, RemovesItsTrailAndKeepsItsSentinelFile) {
    const auto host = StartHost(GetParam().Args);
    // Makes sure there is a trail to begin with; otherwise the check for an empty folder below
    // would prove nothing.
    ASSERT_EQ(test::CandidateNames(FTemp).size(), 1u);
    GetParam().End(*host);
    // Status 0 is expected after a signal too, so the host must end in an orderly way rather than
    // be killed by it.
    EXPECT_EQ(host->Process().Wait(), 0);
    EXPECT_TRUE(test::CandidateNames(FTemp).empty());
    EXPECT_TRUE(fs::exists(host->SentinelPath()));
}

// "quit" writes no pamphlet, so its answer repeats the number of the first one, 1. The names
// become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Endings, HostEndingTest,
    testing::Values(
        TEnding{"Quit", {"--stdin"}, [](test::TGlanceHost& host) { EXPECT_EQ(host.Send("quit"), "ok 1"); }},
        TEnding{"EndOfInput", {"--stdin"}, [](test::TGlanceHost& host) { host.Process().CloseInput(); }},
        TEnding{"LastLineWithoutLineEnd",
                {"--stdin"},
                [](test::TGlanceHost& host) {
                    // The end of input has to complete the unfinished line: the host still carries
                    // it out and answers before it ends.
                    host.Process().Write("show /a");
                    host.Process().CloseInput();
                    EXPECT_EQ(host.Process().ReadLine(), "ok 2");
                }},
        TEnding{"SigTerm", {"--stdin"}, [](test::TGlanceHost& host) { host.Process().Signal(SIGTERM); }},
        TEnding{"SigInt", {"--stdin"}, [](test::TGlanceHost& host) { host.Process().Signal(SIGINT); }},
        TEnding{"SigTermWhileCycling",
                {"/a.png"},
                [](test::TGlanceHost& host) { host.Process().Signal(SIGTERM); }}),
    [](const auto& p) { return std::string(p.param.Name); });

class HostUsageTest : public HostProgramTest, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HostUsageTest, PrintsTheUsageAndExitsWithTwo) {
    std::vector<std::string> command{GLANCE_HOST_EXE};
    command.insert(command.end(), GetParam().begin(), GetParam().end());
    std::string errors;
    // TMPDIR points to the test's folder so that a trail laid before the arguments were checked
    // would show up in the check below.
    EXPECT_EQ(test::TChildProcess::Run(command, {{"TMPDIR", FTemp.string()}}, nullptr, &errors), 2);
    EXPECT_NE(errors.find("usage: glance-host"), std::string::npos) << errors;
    EXPECT_TRUE(test::CandidateNames(FTemp).empty());
}

// Refused are no arguments, "--window" without a source of paths, "--stdin" mixed with paths or an
// interval, an interval that is missing, zero or followed by a letter, and an unknown option.
INSTANTIATE_TEST_SUITE_P(Arguments, HostUsageTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--window"},
                                         std::vector<std::string>{"--stdin", "/a.png"},
                                         std::vector<std::string>{"--stdin", "--interval", "10"},
                                         std::vector<std::string>{"--interval", "/a.png"},
                                         std::vector<std::string>{"--interval", "0", "/a.png"},
                                         std::vector<std::string>{"--interval", "1s", "/a.png"},
                                         std::vector<std::string>{"--bogus", "/a.png"}));

TEST_F(HostProgramTest, InspectFindsTheHostStartedFromACopy) {
    const std::map<std::string, std::string> env{{"TMPDIR", FTemp.string()}};
    std::string output;
    // Run first with no host, then with one, under the same TMPDIR as the host; otherwise inspect
    // would look for the trail in another folder.
    EXPECT_EQ(test::TChildProcess::Run({GLANCE_INSPECT_EXE, "host"}, env, &output), 1);
    EXPECT_EQ(output, "No qbar.dat sentinel file found! Are any Quillon instances running with /QB?\n");
    const auto host = StartHost({"/a.png"});
    EXPECT_EQ(test::TChildProcess::Run({GLANCE_INSPECT_EXE, "host"}, env, &output), 0);
    EXPECT_EQ(output, host->SentinelPath().string() + "\n");
}

// A private X server for the window tests: Xvfb on a display number it chooses itself, reached by an
// abstract socket only, so that it leaves no lock file or socket in the shared temporary folder.
class TXvfb {
public:
    TXvfb() {
        // A plain pipe, since the write end must stay open in the child for "-displayfd". If pipe
        // fails, no process starts and the display stays empty, which the test checks.
        int fds[2];
        if (pipe(fds) != 0)
            return;
        FProcess = std::make_unique<test::TChildProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-nolock",
                                     "-nolisten", "tcp", "-nolisten", "unix"},
            test::TChildProcess::TOptions{.Errors = test::TChildProcess::TErrors::Discard});
        // Closed here before reading: with a write end still open in this process, the loop below
        // would never see the end of input if Xvfb died without writing.
        close(fds[1]);
        // The number and its line end may come in separate writes.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        // Only a number with its line end counts; a number cut off by the server's death could
        // name another display.
        if (c == '\n' && !number.empty())
            FDisplay = ":" + number;
    }
    ~TXvfb() {
        // Null when the pipe could not be made. Wait comes after the signal so that the server is
        // gone before the test goes on.
        if (FProcess) {
            FProcess->Signal(SIGTERM);
            FProcess->Wait();
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    const std::string& Display() const { return FDisplay; }

private:
    std::unique_ptr<test::TChildProcess> FProcess;
    std::string FDisplay;
};

TEST_F(HostProgramTest, WindowIdIsTheHWndOfItsPamphlets) {
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xprop"))
        GTEST_SKIP() << "needs Xvfb and xprop";
    // Declared before the host, so it is destroyed after it and the host's display lasts as long
    // as the host.
    const TXvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty());
    const test::TGlanceHost host(FFolder / "bin", FTemp, {"--stdin", "--window"},
                                 {{"DISPLAY", xvfb.Display()}});
    const auto sentinel = OpenSentinel(host);
    ASSERT_TRUE(sentinel->Refresh());
    const std::uint32_t window = sentinel->Pamphlet().HWnd;
    ASSERT_NE(window, 0u);
    std::string output;
    // xprop is a separate X client, so it finds the properties only if the number in the pamphlet
    // is the id of a real window on that display.
    EXPECT_EQ(test::TChildProcess::Run({"/usr/bin/xprop", "-display", xvfb.Display(), "-id",
                                        std::to_string(window), "WM_NAME", "_NET_WM_NAME"},
                                       {}, &output),
              0);
    EXPECT_EQ(output, "WM_NAME(STRING) = \"Quillon host\"\n_NET_WM_NAME(UTF8_STRING) = \"Quillon host\"\n");
}

} // namespace
} // namespace glance
