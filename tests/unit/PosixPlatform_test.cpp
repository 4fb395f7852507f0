// The POSIX side of platform.h that the reader and the reports use: shared files, modules, and the
// locale's 8-bit character set.

#include "TestSandbox.h"
#include "ThreadLocale.h"
#include "base/EError.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <clocale>
#include <gtest/gtest.h>

namespace glance::platform {
namespace {

// Turns a test path into the UTF-16 form that the platform functions take.
std::u16string U16(const std::filesystem::path& path) {
    return Utf8ToUtf16(path.string());
}

TEST(PosixSharedFile, ReadsByPositionWhatOthersWriteWhileItIsOpen) {
    const auto path = test::MakeTestFolder("SharedFile") / "qbar.dat";
    test::WriteFileBytes(path, "0123456789");
    const auto file = TSharedFile::Open(U16(path));
    char buffer[8] = {};
    // Ten bytes are in the file, so only three are left from offset 7. A short read reports its
    // count and is no error, and a read wholly past the end gives 0.
    EXPECT_EQ(file->ReadAt(7, buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file->ReadAt(20, buffer, sizeof buffer), 0u);

    // The file is rewritten while it stays open. Size and content must come from the file as it
    // now is, not from anything kept since the opening.
    test::WriteFileBytes(path, "abc");
    EXPECT_EQ(file->Size(), 3u);
    EXPECT_EQ(file->ReadAt(0, buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(PosixSharedFile, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    const auto folder = test::MakeTestFolder("SharedFileErrors");
    const struct {
        // On POSIX a plain read-only open() of a folder succeeds, so the second case checks that a
        // folder is refused all the same.
        std::filesystem::path Path;
        const char16_t* Reason;
    } cases[] = {{folder / "missing.dat", u"No such file or directory"}, {folder, u"Is a directory"}};
    for (const auto& [path, reason] : cases) {
        try {
            TSharedFile::Open(U16(path));
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test.
            ADD_FAILURE() << path << " was opened";
        } catch (const EFileOpenError& error) {
            EXPECT_EQ(error.Message(), u"Cannot open file \"" + U16(path) + u"\". " + reason);
        }
    }
}

TEST(PosixFiles, FileExistsForFilesOnly) {
    const auto folder = test::MakeTestFolder("FileExists");
    test::WriteFileBytes(folder / "file", "");
    EXPECT_TRUE(FileExists(U16(folder / "file")));
    EXPECT_FALSE(FileExists(U16(folder)));
    EXPECT_FALSE(FileExists(U16(folder / "missing")));
}

// Gives the module test an address that surely lies in this program's code.
void CodeInThisProgram() {}

TEST(PosixModules, FindsTheModuleOfCodeAndNoneForData) {
    const auto program = ModuleOfAddress(reinterpret_cast<const void*>(&CodeInThisProgram));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->FileName, u"glance_unit_tests");
    EXPECT_LE(program->Base, reinterpret_cast<const void*>(&CodeInThisProgram));

    // The C library's, or the sanitizer's that stands in for it.
    const auto library = ModuleOfAddress(reinterpret_cast<const void*>(&std::setlocale));
    ASSERT_TRUE(library);
    // rfind with position 0 tests for a prefix. ".so" is searched for anywhere, because a version
    // number may follow it, as in "libc.so.6".
    EXPECT_EQ(library->FileName.rfind(u"lib", 0), 0u) << Utf16ToUtf8(library->FileName);
    EXPECT_NE(library->FileName.find(u".so"), std::u16string::npos) << Utf16ToUtf8(library->FileName);
    EXPECT_EQ(library->FileName.find(u'/'), std::u16string::npos);

    // A stack address is valid memory but belongs to no loaded module, so the lookup has to give
    // nothing, just as for null.
    const int onTheStack = 0;
    EXPECT_FALSE(ModuleOfAddress(&onTheStack));
    EXPECT_FALSE(ModuleOfAddress(nullptr));
    EXPECT_EQ(ProgramFileName(), u"glance_unit_tests");
}

using test::TThreadLocale;

TEST(PosixAnsiText, InAUtf8LocaleALoneHighByteGivesNothing) {
    const TThreadLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.Available());
    EXPECT_EQ(AnsiToUtf16("^"), u"^");
    // In UTF-8, 0xE9 opens a three-byte sequence; alone it is incomplete and is dropped.
    EXPECT_EQ(AnsiToUtf16("\xE9"), u"");
    // The last two bytes are the start of a three-byte character. Only this cut-off tail is lost,
    // and the text before it stays.
    EXPECT_EQ(AnsiToUtf16("\xC3\xA9 \xE2\x82"), u"\u00E9 ");
    // The explicit length is needed to pass a zero byte at all; it is converted as a character and
    // does not end the text.
    EXPECT_EQ(AnsiToUtf16(std::string_view("\0", 1)), std::u16string(1, u'\0'));
    EXPECT_EQ(AnsiToUtf16(""), u"");
}

TEST(PosixAnsiText, InTheCLocaleOnlyAsciiHasCharacters) {
    const TThreadLocale locale("C");
    ASSERT_TRUE(locale.Available());
    // The byte without a character is left out and conversion goes on behind it.
    EXPECT_EQ(AnsiToUtf16("a\xE9z"), u"az");
}

TEST(PosixAnsiText, ALatin1LocaleGivesEveryByteItsCharacter) {
    const TThreadLocale locale("en_US.ISO-8859-1");
    // This locale is often not installed, so its absence skips the test, whereas the other tests
    // require theirs.
    if (!locale.Available())
        GTEST_SKIP() << "no ISO-8859-1 locale is installed";
    EXPECT_EQ(AnsiToUtf16("\xE9"), u"\u00E9");
}

TEST(PosixAnsiText, ALongTextIsConvertedWhole) {
    const TThreadLocale locale("C.UTF-8");
    std::string text;
    // Each round adds a valid two-byte character and a stray continuation byte. Of the 3000 bytes,
    // 1000 characters must remain, with neither a stop at a bad byte nor a cut at some buffer's
    // size.
    for (int index = 0; index < 1000; ++index)
        text += "\xC3\xA4\x80";
    EXPECT_EQ(AnsiToUtf16(text), std::u16string(1000, u'\u00E4'));
}

} // namespace
} // namespace glance::platform
