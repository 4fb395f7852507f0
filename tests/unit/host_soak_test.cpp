// glance-host soak as a real process: a flood of pamphlets in which a reader meets every fault of the
// mix, the figures it prints, and the one last sound pamphlet it leaves.

#include "HostTestSupport.h"
#include "TGlanceHost.h"
#include "base/EError.h"
#include "base/Text.h"
#include "sentinel/U_VaneSentinel2.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace glance {
namespace {

TEST(HostSoakTest, FloodsWithEveryFaultThenLeavesOneSoundPamphletAndItsFigures) {
    const std::filesystem::path folder = test::ThisTestFolder();
    std::filesystem::create_directories(folder / "tmp");
    const std::vector<std::string> paths{"/a.png", "/bb.png", "/ccc.png"};
    std::vector<std::string> args{"soak", "--rate", "4000", "--seconds", "1"};
    args.insert(args.end(), paths.begin(), paths.end());
    test::TGlanceHost host(folder / "bin", folder / "tmp", args);

    // Read as fast as possible while the host floods: every kind of fault turns up.
    TVaneSentinelFile sentinel(Utf8ToUtf16(host.SentinelPath().string()));
    std::set<std::u16string> problems;
    while (host.Process().Wait(std::chrono::milliseconds(0)) < 0) {
        try {
            sentinel.Refresh();
        } catch (const EReadError&) {
            // The host cut the file while it was read: the next read starts afresh.
        }
        if (sentinel.HasProblem())
            problems.insert(sentinel.Problem());
    }
    EXPECT_EQ(host.Process().Wait(), 0);
    const auto seen = [&](std::u16string_view problem) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::u16string& text) {
            return text.find(problem) != std::u16string::npos;
        });
    };
    EXPECT_TRUE(seen(u"Invalid checksum!"));
    EXPECT_TRUE(seen(u"Pamphlet incomplete!"));
    EXPECT_TRUE(seen(u"Sentinel file is smaller than pamphlet header size."));

    const std::optional<std::string> summary = host.Process().ReadLine();
    const std::optional<std::string> last = host.Process().ReadLine();
    ASSERT_TRUE(summary && last);
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(*summary, figures,
                                 std::regex(R"(soak (\d+) pamphlets in [\d.]+ s: \d+ a second; sound (\d+), )"
                                            R"(torn (\d+), cut (\d+), bad checksum (\d+))")))
        << *summary;
    const auto count = [&](std::size_t group) { return std::stod(figures[group].str()); };
    EXPECT_EQ(count(2) + count(3) + count(4) + count(5), count(1));
    // The pattern of eight: four sound, two torn, one cut, one bad checksum (and the last one sound).
    EXPECT_NEAR(count(3), count(1) / 4.0, 2);
    EXPECT_NEAR(count(4), count(1) / 8.0, 2);
    EXPECT_NEAR(count(5), count(1) / 8.0, 2);

    ASSERT_TRUE(last->starts_with("last "));
    const std::string lastPath = last->substr(5);
    EXPECT_NE(std::find(paths.begin(), paths.end(), lastPath), paths.end()) << lastPath;
    TVaneSentinelFile after(Utf8ToUtf16(host.SentinelPath().string()));
    ASSERT_TRUE(after.Refresh());
    EXPECT_FALSE(after.HasProblem()) << Utf16ToUtf8(after.Problem());
    EXPECT_EQ(after.ThisPath(), Utf8ToUtf16(lastPath));
    EXPECT_TRUE(test::CandidateNames(folder / "tmp").empty());
}

} // namespace
} // namespace glance
