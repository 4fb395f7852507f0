// The host search against real folders and real processes. Each test searches a temporary folder of its
// own; the hosts it starts lay their trails in another folder, so that the search sees only the trails
// the test builds (unless a test lets a host lay its trail where the search looks).

#include "HostTestSupport.h"
#include "TChildProcess.h"
#include "TGlanceHost.h"
#include "TestSandbox.h"
#include "base/EError.h"
#include "base/Text.h"
#include "sentinel/HostSearch.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace glance {
namespace {

namespace fs = std::filesystem;
using test::Hex;

// In the form Outcome gives to errors: class name, colon, message.
const std::string kNotFound =
    "EHostNotFoundError: No qbar.dat sentinel file found! Are any Quillon instances running with /QB?";

// The text goes in unchanged, line ends included; an empty text gives "'$' is not a valid integer
// value".
std::string ConvertError(const std::string& text) {
    return "EConvertError: '$" + text + "' is not a valid integer value";
}

// Its members are public because the Lay functions of PassedOverTest are captureless lambdas
// outside the class, yet they start hosts, write pid files and read FFolder through it.
class HostSearchTest : public testing::Test {
public:
    void SetUp() override {
        FFolder = test::ThisTestFolder();
        FSearchTemp = FFolder / "tmp";
        FHostTemp = FFolder / "host-tmp";
        fs::create_directories(FSearchTemp);
        fs::create_directories(FHostTemp);
        // The search runs inside this process, so the variable is changed here. Hosts are given
        // their temporary folder separately.
        setenv("TMPDIR", FSearchTemp.c_str(), 1);
    }
    // Set back for later tests in the same process, which would otherwise go on using this test's
    // folder.
    void TearDown() override { setenv("TMPDIR", test::SandboxFolder().c_str(), 1); }

    // What the search gives: the sentinel path, or the error's kind and message.
    static std::string Outcome() {
        // Both results become one string, so a test compares a found path and an error in the same
        // way. Exceptions of other kinds pass through and fail the test.
        try {
            return Utf16ToUtf8(FindSentinelFile());
        } catch (const EError& error) {
            return std::string(error.ClassName()) + ": " + error.what();
        }
    }

    // A live glance-host whose own trail the search does not see.
    test::TGlanceHost& StartHost(const std::string& name, const fs::path& temp = {}) {
        // Held by pointer so that the returned reference stays valid when the vector grows. Each
        // host in a test needs a name of its own, as the name is the folder of its program and its
        // qbar.dat.
        FHosts.push_back(
            std::make_unique<test::TGlanceHost>(FFolder / name, temp.empty() ? FHostTemp : temp));
        return *FHosts.back();
    }
    // A running copy of sleep in a folder of its own, as the given user, with a "qbar.dat" beside it
    // when asked for.
    pid_t StartSleep(const std::string& name, bool withSentinel, std::optional<uid_t> user = {}) {
        // Copied because the search looks beside the program, and /bin is no place to put a
        // qbar.dat. The file is left empty: its presence is what counts for the search.
        const fs::path program = test::CopyProgram("/bin/sleep", FFolder / name);
        if (withSentinel)
            test::WriteFileBytes(program.parent_path() / "qbar.dat", "");
        // The process sleeps for 60 seconds, which is the time a test has to use it.
        FChildren.push_back(std::make_unique<test::TChildProcess>(
            std::vector<std::string>{program.string(), "60"}, test::TChildProcess::TOptions{.User = user}));
        return FChildren.back()->Pid();
    }
    // The id of a host that ran and has ended; its qbar.dat is still there.
    pid_t ExitedHostPid() {
        test::TGlanceHost& host = StartHost("exited");
        // The end of input stops the host, and Wait returns once it is gone, so the id then
        // belongs to no running host. The check on qbar.dat leaves the missing process as the one
        // reason to pass the trail over.
        host.Process().CloseInput();
        EXPECT_EQ(host.Process().Wait(), 0);
        EXPECT_TRUE(fs::exists(host.SentinelPath()));
        return host.Pid();
    }

    // The process that make starts, started once per test whatever number of times it is asked for.
    pid_t Once(const std::string& key, const std::function<pid_t()>& make) {
        // LayBefore may build a candidate up to 32 times; without this, each attempt would start
        // another process. The entry is stored only after make has returned, as an assignment
        // evaluates its right side first.
        const auto known = FOnce.find(key);
        return known != FOnce.end() ? known->second : FOnce[key] = make();
    }

    fs::path Candidate(const std::string& name) const {
        // An existing folder is no error here, so a name can be asked for twice.
        fs::create_directory(FSearchTemp / name);
        return FSearchTemp / name;
    }
    static void WritePid(const fs::path& candidate, const std::string& text) {
        test::WriteFileBytes(candidate / "qln.pid", text);
    }
    void Trail(const std::string& name, pid_t pid) const { WritePid(Candidate(name), Hex(pid)); }

    // Lays the candidate that layFirst builds and a sound trail to pid, under names such that the
    // enumeration returns the first before the second.
    void LayBefore(const std::function<void(const fs::path&)>& layFirst, pid_t pid) {
        // The order in which a folder lists its entries cannot be chosen, so names are tried until
        // the order fits. Even attempts create the first candidate first, odd ones last, which
        // serves file systems that list either way.
        for (int attempt = 0; attempt < 32; ++attempt) {
            const std::string first = "QTMP-first" + std::to_string(attempt);
            const std::string second = "QTMP-second" + std::to_string(attempt);
            // Some file systems list the newest entry first, others by a hash of the name.
            if (attempt % 2 == 0) {
                layFirst(FSearchTemp / first);
                Candidate(second);
            } else {
                Candidate(second);
                layFirst(FSearchTemp / first);
            }
            const std::vector<std::string> order = test::CandidateNames(FSearchTemp);
            // A candidate missing from the list compares as its end, so it never counts as being
            // before the second.
            if (std::find(order.begin(), order.end(), first) <
                std::find(order.begin(), order.end(), second)) {
                // The sound pid file is written only once the order is right; until then the
                // second candidate is an empty folder.
                WritePid(FSearchTemp / second, Hex(pid));
                return;
            }
            // Clears the failed attempt, so that the search later meets only the final pair. For a
            // symbolic link only the link goes, and its target stays for the next attempt.
            fs::remove_all(FSearchTemp / first);
            fs::remove_all(FSearchTemp / second);
        }
        // Returns from this function only; the calling test still runs its own check.
        FAIL() << "the enumeration never listed the first candidate first";
    }

    fs::path FFolder;
    fs::path FSearchTemp;
    fs::path FHostTemp;
    // Hosts and children live until the fixture is destroyed, so their processes are still there
    // while Outcome searches.
    std::vector<std::unique_ptr<test::TGlanceHost>> FHosts;
    std::vector<std::unique_ptr<test::TChildProcess>> FChildren;
    std::map<std::string, pid_t> FOnce;
};

// The full path without a hand-made trail: the host writes the pid file and the search reads it.
TEST_F(HostSearchTest, FindsAHostByTheTrailItLays) {
    test::TGlanceHost& host = StartHost("bin", FSearchTemp);
    EXPECT_EQ(Outcome(), host.SentinelPath().string());
}

TEST_F(HostSearchTest, FindsAnyProgramWithASentinelFileBesideIt) {
    const pid_t sleeper = StartSleep("sleeper", true);
    Trail("QTMP1", sleeper);
    EXPECT_EQ(Outcome(), (FFolder / "sleeper" / "qbar.dat").string());
}

TEST_F(HostSearchTest, NoCandidateIsNotFound) {
    EXPECT_EQ(Outcome(), kNotFound);
    // Trails under names that do not start with the prefix, and a file with a candidate's name.
    const pid_t host = StartHost("bin").Pid();
    // These decoys lead to a live host with a qbar.dat, so only their names, or being a file
    // instead of a folder, can keep the search from following them.
    Trail("QTM1", host);
    Trail("xQTMP", host);
    test::WriteFileBytes(FSearchTemp / "QTMP0", Hex(host));
    EXPECT_EQ(Outcome(), kNotFound);
}

class CandidateNameTest : public HostSearchTest, public testing::WithParamInterface<const char*> {};

TEST_P(CandidateNameTest, IsFollowed) {
    test::TGlanceHost& host = StartHost("bin");
    Trail(GetParam(), host.Pid());
    EXPECT_EQ(Outcome(), host.SentinelPath().string());
}

// Case does not matter, and the bare prefix with nothing after it is enough.
INSTANTIATE_TEST_SUITE_P(AnyCase, CandidateNameTest, testing::Values("qtmp1", "QTMP", "QtMp-x"));

struct TPidText {
    const char* Name;
    std::string (*Text)(pid_t pid);
};

void PrintTo(const TPidText& c, std::ostream* out) {
    *out << c.Name;
}

class PidTextTest : public HostSearchTest, public testing::WithParamInterface<TPidText> {};

TEST_P(PidTextTest, NamesTheHost) {
    test::TGlanceHost& host = StartHost("bin");
    WritePid(Candidate("QTMP1"), GetParam().Text(host.Pid()));
    EXPECT_EQ(Outcome(), host.SentinelPath().string());
}

// A leading byte order mark is skipped, and ten extra zeros do no harm although the text is then
// longer than the eight digits of a 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Forms, PidTextTest,
    testing::Values(TPidText{"UpperCase", [](pid_t pid) { return Hex(pid); }},
                    TPidText{"LowerCase", [](pid_t pid) { return Hex(pid, false); }},
                    TPidText{"AfterAByteOrderMark", [](pid_t pid) { return "\xEF\xBB\xBF" + Hex(pid); }},
                    TPidText{"LeadingZeros", [](pid_t pid) { return "0000000000" + Hex(pid); }}),
    [](const auto& p) { return std::string(p.param.Name); });

// A first candidate whose trail the search must pass over, before a sound trail to another host.
struct TPassedOver {
    const char* Name;
    bool NeedsRoot; // hands files or processes to another user
    // Gets a path that does not exist yet and must create it itself, since one case needs a
    // symbolic link there rather than a folder.
    void (*Lay)(HostSearchTest& test, const fs::path& candidate);
};

void PrintTo(const TPassedOver& c, std::ostream* out) {
    *out << c.Name;
}

class PassedOverTest : public HostSearchTest, public testing::WithParamInterface<TPassedOver> {};

TEST_P(PassedOverTest, AndTheNextCandidateIsTried) {
    if (GetParam().NeedsRoot && geteuid() != 0)
        GTEST_SKIP() << "handing files and processes to another user needs root";
    test::TGlanceHost& sound = StartHost("sound");
    // The first candidate must come before the sound one in the listing. Otherwise the search
    // would reach the sound trail at once and the test would pass without trying the bad one.
    LayBefore([&](const fs::path& candidate) { GetParam().Lay(*this, candidate); }, sound.Pid());
    EXPECT_EQ(Outcome(), sound.SentinelPath().string());
}

INSTANTIATE_TEST_SUITE_P(
    Trails, PassedOverTest,
    testing::Values(
        TPassedOver{"NoPidFile", false, [](HostSearchTest&, const fs::path& c) { fs::create_directory(c); }},
        TPassedOver{"PidFileIsAFolder", false,
                    [](HostSearchTest&, const fs::path& c) { fs::create_directories(c / "qln.pid"); }},
        TPassedOver{"ProcessIdZero", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        // Zero is valid hex, so it converts without an error and only this
                        // candidate is dropped. Text that does not convert ends the whole search
                        // instead.
                        self.WritePid(c, "0");
                    }},
        TPassedOver{"HostHasExited", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        self.WritePid(c, Hex(self.Once("exited", [&] { return self.ExitedHostPid(); })));
                    }},
        TPassedOver{"NoSentinelBesideTheProgram", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        // The process is alive and belongs to the same user; only the qbar.dat
                        // beside its program is missing.
                        self.WritePid(
                            c, Hex(self.Once("sleeper", [&] { return self.StartSleep("sleeper", false); })));
                    }},
        TPassedOver{"ProgramRemoved", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        // The host runs on after its executable is deleted, and its qbar.dat stays
                        // in the folder. The removal is inside Once because a repeated attempt
                        // must not start and strip a second host.
                        const pid_t removed = self.Once("removed", [&] {
                            test::TGlanceHost& host = self.StartHost("removed");
                            fs::remove(host.Executable());
                            return host.Pid();
                        });
                        fs::create_directory(c);
                        self.WritePid(c, Hex(removed));
                    }},
        TPassedOver{"CandidateIsASymbolicLink", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        // The target is a complete trail to a live host, so following the link
                        // would give that host's path and fail the test. The folder may be left
                        // from an earlier attempt, which create_directories accepts.
                        const fs::path target = self.FFolder / "linked-trail";
                        fs::create_directories(target);
                        self.WritePid(target,
                                      Hex(self.Once("host", [&] { return self.StartHost("host").Pid(); })));
                        fs::create_directory_symlink(target, c);
                    }},
        TPassedOver{"PidFileIsASymbolicLink", false,
                    [](HostSearchTest& self, const fs::path& c) {
                        const fs::path target = self.FFolder / "linked-qln.pid";
                        test::WriteFileBytes(
                            target, Hex(self.Once("host", [&] { return self.StartHost("host").Pid(); })));
                        fs::create_directory(c);
                        // Here the candidate is a real folder and only the pid file is a link,
                        // again to the id of a live host.
                        fs::create_symlink(target, c / "qln.pid");
                    }},
        TPassedOver{"CandidateOfAnotherUser", true,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        self.WritePid(c,
                                      Hex(self.Once("host", [&] { return self.StartHost("host").Pid(); })));
                        // Only the folder changes hands; the pid file inside keeps its owner, so
                        // the folder's owner alone must be enough to pass it over.
                        ASSERT_EQ(chown(c.c_str(), test::kOtherUser, test::kOtherUser), 0);
                    }},
        TPassedOver{"PidFileOfAnotherUser", true,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        self.WritePid(c,
                                      Hex(self.Once("host", [&] { return self.StartHost("host").Pid(); })));
                        // The reverse case: the folder stays with the test's user and only the pid
                        // file is given away.
                        ASSERT_EQ(chown((c / "qln.pid").c_str(), test::kOtherUser, test::kOtherUser), 0);
                    }},
        TPassedOver{"ProcessOfAnotherUser", true,
                    [](HostSearchTest& self, const fs::path& c) {
                        fs::create_directory(c);
                        self.WritePid(c, Hex(self.Once("other", [&] {
                                          // Started with a qbar.dat beside it, so the owner of the
                                          // process is the one thing wrong with this trail.
                                          return self.StartSleep("other", true, test::kOtherUser);
                                      })));
                    }}),
    [](const auto& p) { return std::string(p.param.Name); });

struct TBadPidText {
    const char* Name;
    std::string (*Text)(pid_t pid);
};

void PrintTo(const TBadPidText& c, std::ostream* out) {
    *out << c.Name;
}

class BadPidTextTest : public HostSearchTest, public testing::WithParamInterface<TBadPidText> {};

// Unlike the trails above, text that is not a number stops the search with an error. Both
// candidates lead to the same live host, so a search that went on would return its path.
TEST_P(BadPidTextTest, EndsTheSearchBeforeALaterHost) {
    test::TGlanceHost& host = StartHost("bin");
    const std::string text = GetParam().Text(host.Pid());
    LayBefore(
        [&](const fs::path& candidate) {
            fs::create_directory(candidate);
            WritePid(candidate, text);
        },
        host.Pid());
    EXPECT_EQ(Outcome(), ConvertError(text));
}

// Not even a final line end is forgiven, so a pid file written by a tool that adds one breaks the
// search.
INSTANTIATE_TEST_SUITE_P(Texts, BadPidTextTest,
                         testing::Values(TBadPidText{"Empty", [](pid_t) { return std::string(); }},
                                         TBadPidText{"LineEnd", [](pid_t pid) { return Hex(pid) + "\n"; }},
                                         TBadPidText{"CrLf", [](pid_t pid) { return Hex(pid) + "\r\n"; }},
                                         TBadPidText{"Blank", [](pid_t pid) { return " " + Hex(pid); }}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(HostSearchTest, OfTwoHostsTheFirstInEnumerationOrderWins) {
    test::TGlanceHost& one = StartHost("one", FSearchTemp);
    test::TGlanceHost& two = StartHost("two", FSearchTemp);
    // Read after both hosts are up, as a later entry could change the order in which the folder
    // lists them.
    const std::vector<std::string> order = test::CandidateNames(FSearchTemp);
    ASSERT_EQ(order.size(), 2u);
    // The hosts name their trail folders themselves, so the pid inside is what tells whose trail
    // comes first.
    const std::string first = test::ReadFileBytes(FSearchTemp / order[0] / "qln.pid");
    const test::TGlanceHost& winner = first == Hex(one.Pid()) ? one : two;
    // The choice above takes "two" for anything that is not "one"; this makes sure the pid really
    // is the winner's.
    ASSERT_EQ(first, Hex(winner.Pid()));
    EXPECT_EQ(Outcome(), winner.SentinelPath().string());
}

// The conversion of a pid file's text, on its own.
struct TPidCase {
    std::u16string Text;
    std::optional<std::uint32_t> Value; // none: the conversion error
};

void PrintTo(const TPidCase& c, std::ostream* out) {
    *out << testing::PrintToString(Utf16ToUtf8(c.Text));
}

class ProcessIdFromTextTest : public testing::TestWithParam<TPidCase> {};

TEST_P(ProcessIdFromTextTest, Converts) {
    const TPidCase& c = GetParam();
    // With a value, the conversion must give it; without one, it must throw and quote the text
    // unchanged after the '$'.
    if (c.Value) {
        EXPECT_EQ(ProcessIdFromText(c.Text), *c.Value);
        return;
    }
    try {
        ProcessIdFromText(c.Text);
        // Reached only when nothing was thrown; it records the failure and returns, so the handler
        // below does not run.
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), u"'$" + c.Text + u"' is not a valid integer value");
    }
}

// 1A0 is 1 * 256 + 10 * 16 + 0 = 416. FFFFFFFF is the largest value that fits and 100000000 is one
// more, so it fails, while fourteen digits with leading zeros pass. Signs, blanks, the prefixes
// "0x" and "$", a full-width digit and a trailing zero character are all refused; the last needs
// its length 2 given to be kept in the string.
INSTANTIATE_TEST_SUITE_P(Texts, ProcessIdFromTextTest,
                         testing::Values(TPidCase{u"1a0", 416}, TPidCase{u"1A0", 416}, TPidCase{u"0", 0},
                                         TPidCase{u"aBcDeF", 0xABCDEF}, TPidCase{u"FFFFFFFF", 0xFFFFFFFF},
                                         TPidCase{u"000000000001A0", 416}, TPidCase{u"", {}},
                                         TPidCase{u"1A0\n", {}}, TPidCase{u"1A0\r\n", {}},
                                         TPidCase{u" 1A0", {}}, TPidCase{u"1A0 ", {}}, TPidCase{u"+1A0", {}},
                                         TPidCase{u"-1", {}}, TPidCase{u"0x1A0", {}}, TPidCase{u"$1A0", {}},
                                         TPidCase{u"1G", {}}, TPidCase{u"100000000", {}},
                                         TPidCase{u"\uFF11", {}}, TPidCase{std::u16string(u"1\0", 2), {}}));

} // namespace
} // namespace glance
