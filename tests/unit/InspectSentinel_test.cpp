// glance-inspect sentinel, run as a program on files made here.

#include "TestSandbox.h"
#include "sentinel/TPamphletEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace glance::test {
namespace {

// Status stays -1 when the program did not end by a normal exit, for example after a signal.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Inputs and captured output share one folder. The names "out" and "err" belong to the
// redirections, so an input must not use them: the shell would empty it before the program starts.
class InspectSentinelTest : public ::testing::Test {
protected:
    void SetUp() override { FFolder = MakeTestFolder("InspectSentinel"); }

    std::string File(const std::string& name, const std::string& bytes) const {
        WriteFileBytes(FFolder / name, bytes);
        return (FFolder / name).string();
    }

    // The files are named without characters that the shell would take apart.
    TRun Run(const std::vector<std::string>& files) const {
        // The locale is set for this command alone, so the expected UTF-8 output does not depend
        // on the caller's environment. The single quotes allow spaces in paths, but not a single
        // quote.
        std::string command = "LC_ALL=C.UTF-8 '" GLANCE_INSPECT_EXE "' sentinel";
        for (const std::string& file : files)
            command += " '" + file + "'";
        command += " >'" + (FFolder / "out").string() + "' 2>'" + (FFolder / "err").string() + "'";
        // std::system returns a wait status, not the exit code, so it has to be taken apart with
        // the macros.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(FFolder / "out"),
                ReadFileBytes(FFolder / "err")};
    }

    std::filesystem::path FFolder;
};

// The window number 0x1C00005 is 29360133 in decimal, and the tab as command character has no
// visible form; both exercise the columns of the printed rows.
TPamphletEncoder Pamphlet(std::uint16_t sequence, const std::string& path) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = sequence;
    encoder.Header.HWnd = 0x1C00005;
    encoder.Header.Command = '^';
    encoder.Header.CommandChar = '\t';
    encoder.ThisPath = path;
    encoder.OtherPath = "/home/user";
    return encoder;
}

// One run reads four files in turn and carries its state from one to the next. The same torn bytes
// count as new in read 2 and as already seen in read 3, where the checksum problem is no longer
// listed.
TEST_F(InspectSentinelTest, PrintsEachReadWithTheRowsOfItsState) {
    TPamphletEncoder torn = Pamphlet(2, "/pics/dog.png");
    torn.Faults.WrongChecksum = true;
    const std::string stored = Pamphlet(2, "/pics/dog.png").Encode();
    const TRun run =
        Run({File("sound", Pamphlet(1, "/pics/k\xC3\xA4tzchen.png").Encode()), File("torn", torn.Encode()),
             File("torn-again", torn.Encode()), File("short", "12345")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // The tab appears as the visible symbol U+2409. The path's length counts characters, 18,
    // although its UTF-8 form has 19 bytes. An empty block has the size byte 3.
    const std::string first = "== read 1: true\n"
                              "Sequence\t1\t\n"
                              "HWnd\t0x1C00005\t29360133\n"
                              "Handshake\t0\t\n"
                              "Screen status\t0\t\n"
                              "Command\t94\t^\n"
                              "Command char\t9\t\xE2\x90\x89\n"
                              "Page\t0\t\n"
                              "Block size\t3\t\n"
                              "Revision\t0\t\n"
                              "Stats\t0\t\n"
                              "This path\t(18)\t/pics/k\xC3\xA4tzchen.png\n"
                              "Other path\t(10)\t/home/user\n"
                              "Entry line\t(0)\t\n";
    ASSERT_EQ(run.Out.substr(0, first.size()), first);
    EXPECT_NE(run.Out.find("\n== read 2: true\nSequence\t2\t\n"), std::string::npos);
    EXPECT_NE(run.Out.find("Sequence\t2\t\n\t\tInvalid checksum!\n== read 3: false\n"), std::string::npos);
    // The short file still overwrites the start of the header: "1" and "2" are 0x31 and 0x32, read
    // little-endian as 0x3231 = 12849.
    EXPECT_NE(run.Out.find("Sequence\t2\t\n== read 4: false\nSequence\t12849\t\n"), std::string::npos);
    EXPECT_TRUE(
        run.Out.ends_with("Sequence\t2\t\n\t\tSentinel file is smaller than pamphlet header size.\n"));
    // Each read prints 16 lines with its heading; the two more are the problem rows of reads 2 and
    // 4.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 4 * 16 + 2);
}

TEST_F(InspectSentinelTest, ReportsARaisingReadAndGoesOn) {
    TPamphletEncoder broken = Pamphlet(1, "/x");
    // The size byte is the block's length plus 3, so 2 is below the smallest valid value and the
    // read raises.
    broken.Faults.BlockSizeByte = 2;
    const TRun run = Run({File("broken", broken.Encode()), File("next", Pamphlet(1, "/y").Encode()),
                          File("other", Pamphlet(2, "/z").Encode())});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("== read 1: error ERangeError: Range check error\nSequence\t1\t\n", 0), 0u);
    // The second file carries the sequence of the one that raised and counts as seen; only
    // sequence 2 is new again.
    EXPECT_NE(run.Out.find("== read 2: false\n"), std::string::npos);
    EXPECT_NE(run.Out.find("== read 3: true\n"), std::string::npos);
    EXPECT_NE(run.Out.find("This path\t(2)\t/z\n"), std::string::npos);
}

// Reads made before the failure stay printed, while the unreadable file gets no heading and is
// named on the error stream.
TEST_F(InspectSentinelTest, AFileThatCannotBeReadEndsTheRunWithStatusTwo) {
    const TRun run = Run({File("sound", Pamphlet(1, "/a").Encode()), (FFolder / "missing").string()});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out.rfind("== read 1: true\n", 0), 0u);
    EXPECT_EQ(run.Out.find("== read 2"), std::string::npos);
    EXPECT_NE(run.Err.find("missing: No such file or directory"), std::string::npos) << run.Err;
}

} // namespace
} // namespace glance::test
