// File-name split and join with this platform's delimiters ("/" on POSIX).

#include "CaseName.h"
#include "base/FileNames.h"

#include <gtest/gtest.h>

namespace glance {
namespace {

struct TSplitCase {
    const char* Name;
    std::u16string_view Path;
    std::u16string_view Folder;
    std::u16string_view FileName;
};

class FileNameSplitTest : public ::testing::TestWithParam<TSplitCase> {};

// The folder keeps its trailing delimiter, so in each case folder and name put together give the
// path again.
TEST_P(FileNameSplitTest, SplitsAtTheLastDelimiter) {
    EXPECT_EQ(ExtractFilePath(GetParam().Path), GetParam().Folder);
    EXPECT_EQ(ExtractFileName(GetParam().Path), GetParam().FileName);
}

// Without a delimiter the folder is empty and the whole text is the name; with a delimiter at the
// end the name is empty.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNameSplitTest,
    ::testing::Values(TSplitCase{"Full", u"/usr/lib/glance", u"/usr/lib/", u"glance"},
                      TSplitCase{"NameOnly", u"qbar.dat", u"", u"qbar.dat"},
                      TSplitCase{"FolderOnly", u"/tmp/", u"/tmp/", u""}, TSplitCase{"Root", u"/", u"/", u""},
                      TSplitCase{"Empty", u"", u"", u""},
                      TSplitCase{"BackslashIsNoDelimiter", u"C:\\Pics\\cat.png", u"", u"C:\\Pics\\cat.png"}),
    test::TCaseName());

// A separator is added only where the folder does not already end in one. An empty folder gets
// none, since "/qbar.dat" would name a file in the root instead of a relative one.
TEST(FileNameJoin, PutsOneSeparatorBetweenFolderAndName) {
    EXPECT_EQ(JoinPath(u"/opt/host", u"qbar.dat"), u"/opt/host/qbar.dat");
    EXPECT_EQ(JoinPath(u"/opt/host/", u"qbar.dat"), u"/opt/host/qbar.dat");
    EXPECT_EQ(JoinPath(u"", u"qbar.dat"), u"qbar.dat");
}

} // namespace
} // namespace glance
