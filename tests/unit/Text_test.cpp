// UTF-8 <-> UTF-16, with U+FFFD for each maximal malformed part.

#include "CaseName.h"
#include "base/Text.h"

#include <gtest/gtest.h>

namespace glance {
namespace {

// The texts are views with a length of their own, so a case can hold a zero byte in the middle.
struct TDecodeCase {
    const char* Name;
    std::string_view Utf8;
    std::u16string_view Utf16;
};

class Utf8DecodeTest : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(Utf8DecodeTest, Decodes) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().Utf8), GetParam().Utf16);
}

// A cut sequence whose bytes so far were valid counts as one part: E2 82 gives one U+FFFD. In E0
// 80 AF the second byte is already not allowed after E0, so each of the three bytes is replaced by
// itself. Some literals are split because a hex escape would take a following letter such as b as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8DecodeTest,
    ::testing::Values(
        TDecodeCase{"Empty", "", u""}, TDecodeCase{"Ascii", "C:\\Pics\\cat.png", u"C:\\Pics\\cat.png"},
        TDecodeCase{"TwoBytes", "k\xC3\xA4se", u"k\u00E4se"},
        TDecodeCase{"ThreeBytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
        TDecodeCase{"FourBytesBecomeASurrogatePair", "\xF0\x9F\x90\x88", u"\U0001F408"},
        TDecodeCase{"Limits", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u007F\u0080\uFFFF\U0010FFFF"},
        TDecodeCase{"StrayContinuation",
                    "a\x80"
                    "b",
                    u"a\uFFFDb"},
        TDecodeCase{"CutAtTheEnd", "a\xE2\x82", u"a\uFFFD"},
        TDecodeCase{"CutBeforeAnAsciiByte",
                    "\xF0\x9F\x90"
                    "A",
                    u"\uFFFDA"},
        TDecodeCase{"CutBeforeAnotherLead", "\xE2\x82\xC3\xA4", u"\uFFFD\u00E4"},
        TDecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        TDecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"NoLead", "\xF5\xFF", u"\uFFFD\uFFFD"},
        TDecodeCase{"EmbeddedZero", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)}),
    test::TCaseName());

TEST(Utf16Encode, EncodesEveryLengthAndReplacesLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E4\u20AC\U0001F408"), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x90\x88");
    // A high surrogate without its partner becomes U+FFFD, and the unit after it is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD83D}) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xDC08})), "\xEF\xBF\xBD");
}

TEST(Utf16Encode, RoundTripsEveryCodePointClass) {
    // The characters lie at the edges: U+0800 is the first with three bytes, U+D7FF and U+E000
    // enclose the surrogates, and U+10000 is the first that needs a surrogate pair.
    const std::u16string text = u"/\u00FF\u0800\uD7FF\uE000\uFFFD\U00010000\U0010FFFF";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

} // namespace
} // namespace glance
