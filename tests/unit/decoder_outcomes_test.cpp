// How a load through the decoder process ends when the decoder misbehaves: each way gives an
// EDecodeError that says what happened, and the decoder is reaped every time. Also what the decoder
// process gets: only its channel, its limits, and an end with its parent.

#include "TChildProcess.h"
#include "TestSandbox.h"
#include "base/EError.h"
#include "base/Text.h"
#include "decoder/SanitizerBuild.h"
#include "decoder/TChildProcessDecoder.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/unit/PictureFiles.h"

#include <FreeImage.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace glance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifdef GLANCE_SANITIZER_BUILD
// True in a sanitizer build, where the decoder runs without an address-space limit; the memory
// tests below expect "unlimited" there or skip.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The tests choose what this program does by the last part of the path they load, such as hang or
// report-fds. None of them writes a picture at that path first.
TChildProcessDecoder TestDecoder(TDecodeLimits limits = {}) {
    return TChildProcessDecoder(Utf8ToUtf16(GLANCE_TEST_DECODER_EXE), limits);
}

// The processes whose parent is this one (zombies included), by state.
std::map<pid_t, char> OwnChildren() {
    std::map<pid_t, char> children;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = readdir(proc)) {
        // Entries that are no process mostly have no stat file, and a process may end between
        // readdir and this open; both fail in getline and are skipped. /proc/./stat does open, but
        // its first line has no closing parenthesis.
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // The program's name stands in parentheses and may itself hold spaces or parentheses, so
        // reading starts after the last one: "42 (a b) S 7 ..." leaves "S 7 ...", state S and
        // parent 7.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // The entries self and thread-self show this process's own parent, not this process, so
        // they fail here and their names never reach std::stoi.
        if (parent == getpid())
            children[std::stoi(entry->d_name)] = state;
    }
    closedir(proc);
    return children;
}

// Waits up to timeout for path to hold a whole line and returns it.
std::string AwaitLine(const fs::path& path, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Opened afresh in each round, since the other process may not have created the file yet.
        std::ifstream in(path);
        std::string line;
        // good() is false when getline stopped at the end of the file instead of at a newline. A
        // pid of which only the first digits are written is thus read again in the next round, not
        // returned cut.
        if (std::getline(in, line) && in.good())
            return line;
        std::this_thread::sleep_for(5ms);
    }
    // An empty string means that the time ran out.
    return "";
}

struct TMisbehaviour {
    // Serves as the name of the file to load, as the end of the expected message and, without its
    // hyphens, as the name of the test.
    const char* Command;
    EDecodeError::TKind Kind;
    std::u16string Message; // before " while reading COMMAND"; a prefix of it for out-of-memory
};

// GoogleTest finds this by argument-dependent lookup and prints the command in place of the row's
// raw bytes.
void PrintTo(const TMisbehaviour& row, std::ostream* out) {
    *out << row.Command;
}

class DecoderOutcomeTest : public testing::TestWithParam<TMisbehaviour> {};

TEST_P(DecoderOutcomeTest, RaisesAnErrorThatSaysWhatHappened) {
    const TMisbehaviour& row = GetParam();
    const fs::path path = test::MakeTestFolder("outcome") / row.Command;
    TDecodeLimits limits;
    // Keeps the hang row short, and is the "0.5 seconds" in its expected message.
    limits.Time = 500ms;
    // 512 MiB, the bound that the out-of-memory row runs into.
    limits.Memory = 512 << 20;
    TFreeWinBitmap picture(TestDecoder(limits));
    try {
        picture.LoadU(path.u16string());
        ADD_FAILURE() << "the load did not raise";
    } catch (const EDecodeError& error) {
        EXPECT_EQ(error.Kind(), row.Kind);
        const std::u16string end = u" while reading " + Utf8ToUtf16(row.Command);
        // Only the start and the end are compared here, because an out-of-memory message names the
        // limit in between, as in "ran out of memory (128 MiB) while reading large.png".
        EXPECT_TRUE(error.Message().starts_with(row.Message) && error.Message().ends_with(end))
            << error.what();
        if (row.Kind != EDecodeError::TKind::OutOfMemory) {
            // The other kinds put nothing between the two parts, so the whole text must match.
            EXPECT_EQ(error.Message(), row.Message + end);
        }
    }
    EXPECT_FALSE(picture.IsValid());
    // OwnChildren counts zombies too, so this fails for a decoder that still runs and also for one
    // that was killed but never waited for.
    EXPECT_EQ(OwnChildren(), (std::map<pid_t, char>{})) << "a decoder was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, DecoderOutcomeTest,
    testing::Values(TMisbehaviour{"crash", EDecodeError::TKind::Crashed,
                                  u"The picture decoder crashed (segmentation fault)"},
                    TMisbehaviour{"abort", EDecodeError::TKind::Crashed,
                                  u"The picture decoder crashed (aborted)"},
                    TMisbehaviour{"hang", EDecodeError::TKind::TimedOut,
                                  u"The picture decoder was stopped after 0.5 seconds"},
                    TMisbehaviour{"exit-early", EDecodeError::TKind::EndedEarly,
                                  u"The picture decoder stopped without an answer (exit status 7)"},
                    TMisbehaviour{"garbage", EDecodeError::TKind::BrokenAnswer,
                                  u"The picture decoder sent a damaged answer"},
                    TMisbehaviour{"half-answer", EDecodeError::TKind::BrokenAnswer,
                                  u"The picture decoder sent a damaged answer"},
                    TMisbehaviour{"stray-descriptor", EDecodeError::TKind::BrokenAnswer,
                                  u"The picture decoder sent a damaged answer"},
                    TMisbehaviour{"out-of-memory", EDecodeError::TKind::OutOfMemory,
                                  u"The picture decoder ran out of memory"}),
    [](const testing::TestParamInfo<TMisbehaviour>& row) {
        // GoogleTest takes only letters, digits and underscores in these names: "exit-early"
        // becomes "exitearly".
        std::string name = row.param.Command;
        std::erase(name, '-');
        return name;
    });

TEST(DecoderOutcomeTest, NoBitmapIsTheQuietFailure) {
    TFreeWinBitmap picture(TestDecoder());
    // LoadU returns false here and raises nothing; an exception would fail the test.
    EXPECT_FALSE(picture.LoadU((test::MakeTestFolder("quiet") / "no-bitmap").u16string()));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(OwnChildren(), (std::map<pid_t, char>{}));
}

TEST(DecoderOutcomeTest, AMissingDecoderProgramIsAnError) {
    const TChildProcessDecoder decoder(u"/nonexistent/glance-decode");
    try {
        decoder(u"/pictures/cat.png", 0);
        ADD_FAILURE() << "the load did not raise";
    } catch (const EDecodeError& error) {
        EXPECT_EQ(error.Kind(), EDecodeError::TKind::NotStarted);
        // The program appears with its whole path, the picture only with its file name; the
        // system's own text for the failed start ends the message.
        EXPECT_EQ(error.Message(),
                  u"The picture decoder /nonexistent/glance-decode could not be started to read "
                  u"cat.png: No such file or directory");
    }
}

// The default decoder is glance-decode beside the executable of the process.
TEST(DecoderOutcomeTest, TheDecoderIsFoundBesideTheExecutable) {
    char executable[4096] = {};
    // readlink writes no terminating zero. The zeroed array, with its last byte kept out of reach,
    // supplies it.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    EXPECT_EQ(TChildProcessDecoder().Program(),
              (fs::path(executable).parent_path() / "glance-decode").u16string());
    // Checks the layout of the build itself: the default lookup can work only while both programs
    // land in one folder.
    EXPECT_EQ(fs::path(GLANCE_DECODE_EXE).parent_path(), fs::path(executable).parent_path())
        << "glance-decode is not built beside the programs that load pictures";
}

TEST(DecoderProcessTest, InheritsNoDescriptorButItsChannel) {
    // A descriptor that careless code left open without close-on-exec.
    int careless[2];
    // pipe, unlike pipe2 with O_CLOEXEC, leaves both ends open across exec, so they would reach
    // the decoder unless the launch closes them.
    ASSERT_EQ(pipe(careless), 0);
    const fs::path path = test::MakeTestFolder("fds") / "report-fds";
    // The decoder writes its report beside the path and answers without a bitmap, which the call
    // returns as a null TDib.
    EXPECT_EQ(TestDecoder()(path.u16string(), 0), nullptr);
    close(careless[0]);
    close(careless[1]);

    std::ifstream report(path.string() + ".fds");
    std::map<int, std::string> descriptors;
    int number = 0;
    std::string target;
    while (report >> number >> target)
        descriptors[number] = target;
    // Must come before the lookups below: operator[] would add an empty entry for a missing number
    // and so change the count.
    ASSERT_EQ(descriptors.size(), 4u) << "descriptors beyond 0 to 3";
    EXPECT_EQ(descriptors[0], "/dev/null");
    EXPECT_EQ(descriptors[1], "/dev/null");
    EXPECT_EQ(descriptors[2], "/dev/null");
    // The one descriptor beyond the standard three is the socket to the parent.
    EXPECT_TRUE(descriptors[3].starts_with("socket:")) << descriptors[3];
}

TEST(DecoderProcessTest, RunsWithItsLimits) {
    const fs::path path = test::MakeTestFolder("limits") / "hang";
    TDecodeLimits limits;
    // Only a backstop: the decoder has to live long enough for its limits to be read, and is
    // killed below well before this.
    limits.Time = 5s;
    limits.Memory = 300 << 20;
    // The load blocks until its decoder ends, so it runs in a thread of its own while this one
    // looks at the live process. The kill below makes it raise, which the thread expects.
    std::thread load([&] { EXPECT_THROW(TestDecoder(limits)(path.u16string(), 0), EDecodeError); });
    const std::string pid = AwaitLine(path.string() + ".pid");
    std::ifstream in("/proc/" + pid + "/limits");
    std::map<std::string, std::string> soft;
    for (std::string line; std::getline(in, line);)
        if (line.size() > 26) {
            // The table pads the name to 26 columns and the soft limit is the next word. For "Max
            // core file size" the last character other than a space is at index 17, so the key is
            // the first 18 characters.
            std::istringstream values(line.substr(26));
            values >> soft[line.substr(0, line.find_last_not_of(' ', 25) + 1)];
        }
    kill(std::stoi(pid), SIGKILL); // ends the load early
    load.join();
    EXPECT_EQ(soft["Max core file size"], "0");
    // 300 MiB is listed in bytes, as 314572800.
    EXPECT_EQ(soft["Max address space"], kSanitized ? "unlimited" : std::to_string(300 << 20));
}

TEST(DecoderProcessTest, DiesWithItsParent) {
    const fs::path path = test::MakeTestFolder("orphan") / "hang";
    // A program in between does the load, because the parent that has to die cannot be the test
    // itself.
    test::TChildProcess loader({GLANCE_TEST_LOADER_EXE, GLANCE_TEST_DECODER_EXE, path.string()}, {});
    const std::string pid = AwaitLine(path.string() + ".pid");
    ASSERT_FALSE(pid.empty()) << "the decoder did not start";
    // SIGKILL cannot be caught, so the loader gets no chance to stop its decoder; the decoder's
    // end has to come about without its help.
    loader.Signal(SIGKILL);
    // 137, the shell's way to write an end by signal 9.
    EXPECT_EQ(loader.Wait(), 128 + SIGKILL);
    // The decoder may end a little after its parent, hence the polling.
    const auto end = std::chrono::steady_clock::now() + 10s;
    auto alive = [&pid] {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        // A zombie counts as dead: once orphaned, the decoder is reaped by some other process, at
        // a time this test does not control. A stat file that no longer opens means that it is
        // gone altogether.
        return std::getline(stat, line) && line.substr(line.rfind(')') + 2, 1) != "Z";
    };
    while (alive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(alive()) << "the decoder outlived its parent";
}

// A sound picture too large for the decoder's memory is reported as such, not as a file without a
// picture.
TEST(DecoderProcessTest, ReportsAPictureTooLargeForItsMemory) {
    if (kSanitized)
        GTEST_SKIP() << "no memory limit applies under a sanitizer";
    const fs::path path = test::MakeTestFolder("large") / "large.png";
    // The pixels alone take 8000 x 6000 x 3 = 144,000,000 bytes, more than the 134,217,728 of the
    // limit set below.
    test::Save(test::Allocate(FIT_BITMAP, 8000, 6000, 24), FIF_PNG, path);
    TDecodeLimits limits;
    limits.Memory = 128 << 20;
    try {
        // The real decoder, not the misbehaving one: the shortage has to arise in FreeImage's own
        // loading.
        TChildProcessDecoder(Utf8ToUtf16(GLANCE_DECODE_EXE), limits)(path.u16string(), 0);
        ADD_FAILURE() << "the load did not raise";
    } catch (const EDecodeError& error) {
        EXPECT_EQ(error.Kind(), EDecodeError::TKind::OutOfMemory);
        EXPECT_EQ(error.Message(),
                  u"The picture decoder ran out of memory (128 MiB) while reading large.png");
    }
}

} // namespace
} // namespace glance
