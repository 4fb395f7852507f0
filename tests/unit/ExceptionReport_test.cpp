// The exception report text and the default handler's message.

#include "CaseName.h"
#include "base/EError.h"
#include "base/ExceptionReport.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace glance {
namespace {

// Pads to at least eight upper-case digits, as the report prints an offset: 0x11345 becomes
// "00011345". A value above 32 bits takes up to 16 digits, which still fit the buffer.
std::u16string Hex8(std::uintptr_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08llX", static_cast<unsigned long long>(value));
    return Utf8ToUtf16(buffer);
}

// Describes the exception inside the handler, since std::current_exception() is null once the
// handler has been left. If raise returns normally, the failure is recorded and an empty
// description comes back, so the calling test goes on.
TExceptionInfo Raised(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return DescribeException(std::current_exception());
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

TEST(ExceptionReport, NamesTheClassTheModuleAndTheOffsetOfTheRaisingCode) {
    const TExceptionInfo info = Raised([] { throw ERangeError(); });
    // The address is needed for the module lookup and the subtraction below, so a null one ends
    // the test here.
    ASSERT_NE(info.Address, nullptr);
    const auto module = platform::ModuleOfAddress(info.Address);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->FileName, u"glance_unit_tests");
    // For code inside a module the report prints the plain distance from the module's base; the
    // 0x1000 is taken off only where no module is found.
    const auto offset =
        reinterpret_cast<std::uintptr_t>(info.Address) - reinterpret_cast<std::uintptr_t>(module->Base);
    EXPECT_EQ(ExceptionReportText(info), u"Exception ERangeError in module glance_unit_tests at " +
                                             Hex8(offset) + u".\r\nRange check error.\r\n");
}

TEST(ExceptionReport, DescribesEveryKindOfException) {
    const TExceptionInfo glance = Raised([] { throw EFileOpenError(u"Cannot open file \"x\"."); });
    EXPECT_EQ(glance.ClassName, u"EFileOpenError");
    EXPECT_EQ(glance.Message, u"Cannot open file \"x\".");
    EXPECT_TRUE(glance.HasMessage);

    // The three escaped bytes are the euro sign in UTF-8, so this also checks that what() is
    // decoded as UTF-8 and not byte by byte.
    const TExceptionInfo standard = Raised([] { throw std::runtime_error("disk on fire \xE2\x82\xAC"); });
    EXPECT_EQ(standard.ClassName, u"std::runtime_error");
    EXPECT_EQ(standard.Message, u"disk on fire \u20AC");
    EXPECT_EQ(standard.Address, nullptr);

    // An int has neither class name nor message. The name falls back to "Exception", which is why
    // the word stands twice in the report, and the second line stays empty.
    const TExceptionInfo other = Raised([] { throw 42; });
    EXPECT_EQ(other.ClassName, u"Exception");
    EXPECT_FALSE(other.HasMessage);
    EXPECT_EQ(ExceptionReportText(other),
              u"Exception Exception in module glance_unit_tests at 00000000.\r\n\r\n");
}

// Report and Handler are separate because the two texts follow different rules: "Invalid!" becomes
// "Invalid!." in the report but stays "Invalid!" in the handler's text.
struct TPeriodCase {
    const char* Name;
    std::u16string_view Message;
    std::u16string_view Report; // the second line
    std::u16string_view Handler;
};

class ExceptionPeriodTest : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(ExceptionPeriodTest, AddsAPeriodByItsOwnRule) {
    // The null address gives a fixed first line, the program's name and a zero offset, so that
    // only the message line varies between the cases.
    const TExceptionInfo info{u"EError", std::u16string(GetParam().Message), nullptr, true};
    EXPECT_EQ(ExceptionReportText(info), u"Exception EError in module glance_unit_tests at 00000000.\r\n" +
                                             std::u16string(GetParam().Report) + u"\r\n");
    EXPECT_EQ(DefaultHandlerText(GetParam().Message), GetParam().Handler);
}

// The report adds "." unless the message is empty or ends in one; the default handler adds it only
// after a character whose code is above 46 (".").
INSTANTIATE_TEST_SUITE_P(Messages, ExceptionPeriodTest,
                         ::testing::Values(TPeriodCase{"Plain", u"No host", u"No host.", u"No host."},
                                           TPeriodCase{"EndsInPeriod", u"Done.", u"Done.", u"Done."},
                                           TPeriodCase{"Empty", u"", u"", u""},
                                           TPeriodCase{"Exclamation", u"Invalid!", u"Invalid!.", u"Invalid!"},
                                           TPeriodCase{"Slash", u"in /tmp/", u"in /tmp/.", u"in /tmp/."},
                                           TPeriodCase{"Digit", u"code 7", u"code 7.", u"code 7."},
                                           TPeriodCase{"Parenthesis", u"(x)", u"(x).", u"(x)"}),
                         test::TCaseName());

TEST(ExceptionReport, AnAddressInNoModuleGivesTheProgramAndTheAddressLess0x1000) {
    // 0x12345 - 0x1000 = 0x11345. A null address is not lessened in this way: the other tests
    // expect 00000000 for it.
    const TExceptionInfo info{u"EError", u"m", reinterpret_cast<const void*>(std::uintptr_t{0x12345}), true};
    EXPECT_EQ(ExceptionReportText(info),
              u"Exception EError in module glance_unit_tests at 00011345.\r\nm.\r\n");
}

TEST(ExceptionReport, IsCutAt1024Characters) {
    // The first line with its line break takes 59 characters, so 1024 - 59 = 965 of the 2000 x's
    // remain. The closing period and line break fall beyond the cut, hence the x at the end.
    const TExceptionInfo info{u"EError", std::u16string(2000, u'x'), nullptr, true};
    const std::u16string report = ExceptionReportText(info);
    ASSERT_EQ(report.size(), 1024u);
    EXPECT_EQ(report.substr(0, 61), u"Exception EError in module glance_unit_tests at 00000000.\r\nxx");
    EXPECT_EQ(report.back(), u'x');
}

} // namespace
} // namespace glance
