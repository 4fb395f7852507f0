// The platform operations that follow a host's trail, on real folders, files and processes.

#include "HostTestSupport.h"
#include "TChildProcess.h"
#include "TestSandbox.h"
#include "base/EError.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace glance {
namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path) {
    return Utf8ToUtf16(path.string());
}

class HostTrailTest : public testing::Test {
protected:
    void SetUp() override { FFolder = test::ThisTestFolder(); }

    // A running copy of sleep whose executable has the given path length.
    pid_t StartSleep(std::size_t pathLength, std::optional<uid_t> user = {}) {
        const fs::path folder = test::FolderForPathLength(FFolder / "bin", "sleep", pathLength);
        // A copy, since a link to sleep would run under the real program's path and not under one
        // of the wanted length. FChildren keeps the process owned until the test ends, and its 60
        // seconds are meant to outlast the checks.
        const fs::path program = test::CopyProgram("/bin/sleep", folder);
        FChildren.push_back(std::make_unique<test::TChildProcess>(
            std::vector<std::string>{program.string(), "60"}, test::TChildProcess::TOptions{.User = user}));
        return FChildren.back()->Pid();
    }

    fs::path FFolder;
    std::vector<std::unique_ptr<test::TChildProcess>> FChildren;
};

// The prefix is matched without regard to case and at the start of the name: QTM is too short and
// xQTMP has it too late. The file, the two links and the other user's folder carry the prefix but
// must be left out.
TEST_F(HostTrailTest, ListsTheCurrentUsersRealFoldersByPrefixInEnumerationOrder) {
    for (const char* name : {"QTMP", "QTMPa", "qtmp1", "QtMp_x", "QTM", "xQTMP", "other"})
        fs::create_directory(FFolder / name);
    test::WriteFileBytes(FFolder / "QTMPfile", "");
    fs::create_directory_symlink(FFolder / "other", FFolder / "QTMPlink");
    fs::create_directory_symlink(FFolder / "missing", FFolder / "QTMPdangling");
    if (geteuid() == 0) {
        fs::create_directory(FFolder / "QTMPnobody");
        ASSERT_EQ(chown((FFolder / "QTMPnobody").c_str(), test::kOtherUser, test::kOtherUser), 0);
    }

    // The order is taken from CandidateNames and not from sorting, because the listing must keep
    // the folder's enumeration order.
    std::vector<std::u16string> expected;
    for (const std::string& name : test::CandidateNames(FFolder))
        if (name == "QTMP" || name == "QTMPa" || name == "qtmp1" || name == "QtMp_x")
            expected.push_back(U16(FFolder / name));
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(platform::ListSubfolders(U16(FFolder), u"QTMP"), expected);
}

TEST_F(HostTrailTest, ListingAMissingFolderFails) {
    try {
        platform::ListSubfolders(U16(FFolder / "missing"), u"QTMP");
        FAIL() << "no error";
    } catch (const EFileOpenError& error) {
        EXPECT_NE(error.Message().find(U16(FFolder / "missing")), std::u16string::npos);
    }
}

TEST_F(HostTrailTest, TempFolderIsTmpdirInCanonicalFormWhenItNamesAFolder) {
    fs::create_directory(FFolder / "real");
    fs::create_directory_symlink(FFolder / "real", FFolder / "link");
    test::WriteFileBytes(FFolder / "file", "");
    // /tmp may itself be a link, so the fallback is compared in its resolved form.
    const std::u16string tmp = U16(fs::canonical("/tmp"));
    // A link and a path with ".." come out as the real folder, while a missing path, a plain file
    // and an empty value fall back to /tmp.
    const std::pair<std::string, std::u16string> cases[] = {
        {(FFolder / "real").string(), U16(FFolder / "real")},
        {(FFolder / "link").string(), U16(FFolder / "real")},
        {(FFolder / "real" / ".." / "real").string(), U16(FFolder / "real")},
        {(FFolder / "missing").string(), tmp},
        {(FFolder / "file").string(), tmp},
        {"", tmp},
    };
    for (const auto& [tmpdir, expected] : cases) {
        SCOPED_TRACE(tmpdir);
        setenv("TMPDIR", tmpdir.c_str(), 1);
        EXPECT_EQ(platform::TempFolder(), expected);
    }
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::TempFolder(), tmp);
    // The environment belongs to the whole process, so TMPDIR is pointed back at the sandbox for
    // tests that run afterwards.
    setenv("TMPDIR", test::SandboxFolder().c_str(), 1);
}

TEST_F(HostTrailTest, OnlyTheCurrentUsersRegularFilesAreOwn) {
    test::WriteFileBytes(FFolder / "file", "1A0");
    // The link leads to a file that does count as own, yet is refused: the path itself is judged,
    // not its target.
    fs::create_symlink(FFolder / "file", FFolder / "link");
    fs::create_directory(FFolder / "folder");
    ASSERT_EQ(mkfifo((FFolder / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(platform::IsOwnRegularFile(U16(FFolder / "file")));
    EXPECT_FALSE(platform::IsOwnRegularFile(U16(FFolder / "link")));
    EXPECT_FALSE(platform::IsOwnRegularFile(U16(FFolder / "folder")));
    EXPECT_FALSE(platform::IsOwnRegularFile(U16(FFolder / "fifo")));
    EXPECT_FALSE(platform::IsOwnRegularFile(U16(FFolder / "missing")));
    if (geteuid() == 0) {
        // Comes last, because the file that counted as own above is given away here.
        ASSERT_EQ(chown((FFolder / "file").c_str(), test::kOtherUser, test::kOtherUser), 0);
        EXPECT_FALSE(platform::IsOwnRegularFile(U16(FFolder / "file")));
    }
}

TEST_F(HostTrailTest, ReadsTextAsUtf8AfterOneByteOrderMark) {
    // Just one mark is dropped: a second stays as U+FEFF. A mark cut to two bytes is invalid UTF-8
    // and becomes one U+FFFD, and line ends stay as they are. The literals are split after the
    // mark because its last hex escape would otherwise swallow the digits that follow.
    const std::pair<std::string, std::u16string> cases[] = {
        {"1A0", u"1A0"},
        {"\xEF\xBB\xBF"
         "1A0",
         u"1A0"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "1",
         u"\uFEFF1"},
        {"\xEF\xBB\xBF", u""},
        {"", u""},
        {"\xEF\xBB", u"\uFFFD"},
        {"\xC3\xA4\r\n", u"\u00E4\r\n"},
    };
    for (const auto& [bytes, text] : cases) {
        test::WriteFileBytes(FFolder / "qln.pid", bytes);
        EXPECT_EQ(platform::ReadTextFileUtf8(U16(FFolder / "qln.pid")), text)
            << testing::PrintToString(bytes);
    }
    EXPECT_THROW(platform::ReadTextFileUtf8(U16(FFolder / "missing")), EFileOpenError);
}

TEST_F(HostTrailTest, ExecutablePathOfARunningProcess) {
    EXPECT_EQ(platform::ProcessExecutablePath(static_cast<std::uint32_t>(getpid())),
              U16(fs::canonical("/proc/self/exe")));
    // The longest path that is still reported: a program at 260 characters gives its path in full,
    // one at 261 gives no path at all, not a shortened one.
    const std::size_t longest = 260;
    const pid_t atLimit = StartSleep(longest);
    const pid_t beyond = StartSleep(longest + 1);
    const std::optional<std::u16string> path =
        platform::ProcessExecutablePath(static_cast<std::uint32_t>(atLimit));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->size(), longest);
    EXPECT_EQ(platform::ProcessExecutablePath(static_cast<std::uint32_t>(beyond)), std::nullopt);
}

TEST_F(HostTrailTest, NoExecutablePathForAProcessThatIsGone) {
    pid_t gone = 0;
    {
        test::TChildProcess child({"/bin/true"}, {});
        // Waiting reaps the child, so its number no longer names even a zombie process when it is
        // looked up below.
        ASSERT_EQ(child.Wait(), 0);
        gone = child.Pid();
    }
    EXPECT_EQ(platform::ProcessExecutablePath(static_cast<std::uint32_t>(gone)), std::nullopt);
    EXPECT_EQ(platform::ProcessExecutablePath(0), std::nullopt);
}

TEST_F(HostTrailTest, NoExecutablePathForAProcessOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "running a process as another user needs root";
    // A length of 200 is well under the limit of 260, so the other user is what makes the path
    // unavailable here, not the length.
    const pid_t other = StartSleep(200, test::kOtherUser);
    EXPECT_EQ(platform::ProcessExecutablePath(static_cast<std::uint32_t>(other)), std::nullopt);
}

} // namespace
} // namespace glance
