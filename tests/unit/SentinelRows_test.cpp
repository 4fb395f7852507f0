// The rows Sentinel Info shows for the reader's state.

#include "SentinelFixture.h"
#include "ThreadLocale.h"
#include "sentinel/SentinelRows.h"

namespace glance {

// Found by argument-dependent lookup when an expectation on rows fails; internal to this file.
static void PrintTo(const TInfoRow& row, std::ostream* out) {
    *out << row.Group << ": " << Utf16ToUtf8(row.Texts[0]) << " | " << Utf16ToUtf8(row.Texts[1]) << " | "
         << Utf16ToUtf8(row.Texts[2]);
}

namespace test {
namespace {

// Builds an expected row of the fields group; the three texts are the row's name, its value and
// its characters, in the order the rows are compared.
TInfoRow Field(std::u16string field, std::u16string value, std::u16string characters) {
    return {kSentinelFieldsGroup, {std::move(field), std::move(value), std::move(characters)}};
}

// A problem fills only the third text, so the first two must be empty strings for the comparison
// to hold.
TInfoRow Problem(std::u16string message) {
    return {kSentinelProblemsGroup, {u"", u"", std::move(message)}};
}

// The characters of the 8-bit fields come from the locale's character set; these tests pin it to UTF-8.
class SentinelRowsTest : public SentinelFileTest {
protected:
    void SetUp() override {
        SentinelFileTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest leave out the test body, so without the locale
        // a test fails here and not on puzzling characters further on.
        ASSERT_TRUE(FLocale.Available());
    }

    // The locale is set while the fixture is constructed, before SetUp runs, and the previous one
    // comes back when the fixture is destroyed after the test.
    const TThreadLocale FLocale{"C.UTF-8"};
};

// The stored checksum is set to 255 (so the read also finds it invalid).
TEST_F(SentinelRowsTest, ListsTheFifteenFieldsInTheirShapes) {
    // 513 is 0x0201, two different bytes, so a reader that swapped them would show 258.
    TPamphletEncoder pamphlet = SamplePamphlet(513, "a");
    // The top digit is zero and is not shown: the row expects seven digits, 0x123ABCD, with the
    // decimal value 19114957 beside them.
    pamphlet.Header.HWnd = 0x0123ABCD;
    pamphlet.Header.Handshake = 0;
    pamphlet.Header.ScreenStatus = '\t';
    pamphlet.Header.Command = '^';
    pamphlet.Header.CommandChar = 'F';
    // 233 is 0xE9, which in UTF-8 starts a three-byte sequence and so is no character by itself.
    pamphlet.Header.Page = 233;
    pamphlet.ThisPath = "C:\\Pics\\cat.png";
    pamphlet.OtherPath = "";
    // The cat takes four bytes but two UTF-16 units; with the exclamation mark the row's length is
    // (3), not the five bytes stored.
    pamphlet.EntryLine = "\xF0\x9F\x90\x88!";
    std::string bytes = pamphlet.Encode();
    // The last four bytes are the checksum and then the sequence copy. The count of 2 is needed
    // because the new bytes include a zero, at which a plain C string would end. Low byte first,
    // FF 00 reads as 255.
    bytes.replace(bytes.size() - 4, 2, "\xFF\x00", 2);
    Write(bytes);
    // An invalid checksum does not make the pamphlet less new: Refresh still returns true, and the
    // fault shows up in the problem rows.
    ASSERT_TRUE(Sentinel().Refresh());

    EXPECT_EQ(SentinelFieldRows(Sentinel()), (std::vector<TInfoRow>{
                                                 Field(u"Sequence", u"513", u""),
                                                 Field(u"HWnd", u"0x123ABCD", u"19114957"),
                                                 Field(u"Handshake", u"0", std::u16string(1, u'\0')),
                                                 Field(u"Screen status", u"9", u"\t"),
                                                 Field(u"Command", u"94", u"^"),
                                                 Field(u"Command char", u"70", u"F"),
                                                 Field(u"Page", u"233", u""),
                                                 Field(u"Block size", u"9", u""),
                                                 Field(u"Revision", u"2", u""),
                                                 Field(u"Stats", u"83", u"S"),
                                                 Field(u"This path", u"(15)", u"C:\\Pics\\cat.png"),
                                                 Field(u"Other path", u"(0)", u""),
                                                 Field(u"Entry line", u"(3)", u"\U0001F408!"),
                                                 Field(u"Checksum", u"0x00FF", u"255"),
                                                 Field(u"Sequence", u"513", u""),
                                             }));
    EXPECT_EQ(SentinelProblemRows(Sentinel()), std::vector<TInfoRow>{Problem(u"Invalid checksum!")});
}

// Value is the hexadecimal text and Characters the same number in decimal, as the row carries
// both.
struct THexCase {
    std::uint32_t HWnd;
    const char16_t* Value;
    const char16_t* Characters;
};

class SentinelHexRowTest : public SentinelRowsTest, public ::testing::WithParamInterface<THexCase> {};

TEST_P(SentinelHexRowTest, ShowsAtLeastFourUpperCaseDigitsAndTheDecimalValue) {
    TPamphletEncoder pamphlet = SamplePamphlet(1, "a");
    pamphlet.Header.HWnd = GetParam().HWnd;
    Write(pamphlet.Encode());
    // The result is not needed here, since the row shows the header, which a read stores whether
    // or not the pamphlet counts as new.
    Sentinel().Refresh();
    EXPECT_EQ(SentinelFieldRows(Sentinel()).at(1), Field(u"HWnd", GetParam().Value, GetParam().Characters));
}

// The values sit around the padding limit: 0xAB is filled up to four digits, 0xFFFF just fits, and
// 0x10000 grows to five without being cut.
INSTANTIATE_TEST_SUITE_P(Values, SentinelHexRowTest,
                         ::testing::Values(THexCase{0, u"0x0000", u"0"}, THexCase{0xAB, u"0x00AB", u"171"},
                                           THexCase{0xFFFF, u"0xFFFF", u"65535"},
                                           THexCase{0x10000, u"0x10000", u"65536"},
                                           THexCase{0xFFFFFFFF, u"0xFFFFFFFF", u"4294967295"}));

TEST_F(SentinelRowsTest, SplitsTheProblemsAtLineBreaksLeavingOutEmptyPieces) {
    EXPECT_TRUE(SentinelProblemRows(Sentinel()).empty()) << "before any read";
    // An empty message still counts as a problem but yields no row, so HasProblem being true does
    // not promise any rows.
    TVaneSentinelFileTestPeer::AddProblem(Sentinel(), u"");
    EXPECT_TRUE(Sentinel().HasProblem());
    EXPECT_TRUE(SentinelProblemRows(Sentinel()).empty());
    // The line feed inside this message gets a space after it and does not split it, so one row
    // results. The empty entry that follows leaves no row, and the carriage return of the last one
    // is trimmed.
    TVaneSentinelFileTestPeer::AddProblem(Sentinel(), u"two\nlines");
    TVaneSentinelFileTestPeer::AddProblem(Sentinel(), u"");
    TVaneSentinelFileTestPeer::AddProblem(Sentinel(), u"last\r");
    EXPECT_EQ(SentinelProblemRows(Sentinel()),
              (std::vector<TInfoRow>{Problem(u"two\n lines"), Problem(u"last")}));
}

TEST_F(SentinelRowsTest, AReadWithoutProblemsHasNoProblemRows) {
    ASSERT_TRUE(Sentinel().Refresh());
    EXPECT_TRUE(SentinelProblemRows(Sentinel()).empty());
    EXPECT_EQ(SentinelFieldRows(Sentinel()).size(), 15u);
}

TEST_F(SentinelRowsTest, TheTwoSequenceRowsDifferWhenTheCopyDoes) {
    TPamphletEncoder pamphlet = SamplePamphlet(4, "a");
    // The faulty copy is one higher than the sequence, here 5 against 4. The first row shows the
    // header's value and the last row the copy at the end.
    pamphlet.Faults.WrongSequenceCopy = true;
    pamphlet.Faults.WrongChecksum = true;
    Write(pamphlet.Encode());
    ASSERT_TRUE(Sentinel().Refresh());
    const auto rows = SentinelFieldRows(Sentinel());
    EXPECT_EQ(rows.front(), Field(u"Sequence", u"4", u""));
    EXPECT_EQ(rows.back(), Field(u"Sequence", u"5", u""));
    EXPECT_EQ(SentinelProblemRows(Sentinel()),
              (std::vector<TInfoRow>{Problem(u"Invalid checksum!"),
                                     Problem(u"Sequence at start and end of pamphlet do not match!")}));
}

TEST(SentinelMessageRow, IsAMessageInTheProblemsGroup) {
    // The row is made from the text alone, without a reader, and must equal the row a reader's own
    // problem would give.
    EXPECT_EQ(SentinelMessageRow(u"Exception EError"), Problem(u"Exception EError"));
}

} // namespace
} // namespace test
} // namespace glance
