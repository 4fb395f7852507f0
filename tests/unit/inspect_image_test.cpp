/*
 * Runs the built glance-inspect program with its image command and checks the exit status and the
 * printed lines. The tests that load something first make a file in a test folder, then pass its
 * path to InspectImage, which starts the child process and splits its standard output into lines.
 * The first line gives the outcome of the load, and each later line is one row with tab-separated
 * cells, the group header first. Status 2 stands for a wrong number of arguments, while a file
 * that does not load still ends with 0.
 */
#include "PictureFiles.h"
#include "TChildProcess.h"
#include "TestSandbox.h"
#include "tests/support/MetadataPictures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace glance {
namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

struct TInspection {
    int Status;
    TLines Lines;
    std::string Errors;
};

TInspection InspectImage(const std::vector<std::string>& args) {
    std::vector<std::string> command{GLANCE_INSPECT_EXE, "image"};
    command.insert(command.end(), args.begin(), args.end());
    std::string output, errors;
    const int status = test::TChildProcess::Run(command, {}, &output, &errors);
    TLines lines;
    std::istringstream stream(output);
    // getline drops the line end, so the one after the last row adds no empty line, and empty
    // output gives no lines at all.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return {status, lines, errors};
}

bool Contains(const TLines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The group header that starts each line, once for each run of lines of that group.
TLines GroupsInOrder(const TLines& lines) {
    TLines groups;
    // Skips the outcome line, so lines must not be empty; the caller asserts that first.
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        const std::string group = line->substr(0, line->find('\t'));
        // Compares with the last group only: a group that comes back after another one is listed
        // twice, and the expected order then fails.
        if (groups.empty() || groups.back() != group)
            groups.push_back(group);
    }
    return groups;
}

TEST(InspectImageTest, PrintsTheRowsOfEveryShownGroupInOrder) {
    const fs::path path = test::SavePhoto(test::MakeTestFolder("inspect-photo") / "photo.jpg");

    const TInspection result = InspectImage({path.string()});

    ASSERT_EQ(result.Status, 0) << result.Errors;
    ASSERT_FALSE(result.Lines.empty());
    EXPECT_EQ(result.Lines[0], "== load: ok");
    EXPECT_TRUE(Contains(result.Lines, "File\tFile name\t(9)\tphoto.jpg"));
    EXPECT_TRUE(Contains(result.Lines, "Image\tColor type\t2\tRGB color model"));
    EXPECT_TRUE(Contains(result.Lines, "Exif-TIFF metadata\tOrientation\t1x SHORT\ttop, left side"));
    EXPECT_TRUE(Contains(result.Lines, "Exif GPS metadata\tGPSLatitudeRef\t2x ASCII\tN"));
    EXPECT_EQ(GroupsInOrder(result.Lines),
              (TLines{"File", "Image", "Exif-TIFF metadata", "Exif-specific metadata", "Exif GPS metadata",
                      "IPTC/NAA metadata", "Adobe XMP metadata", "Exif metadata as a raw buffer"}));
}

// A line end inside a text shows as its control picture, so that each row stays on one line.
TEST(InspectImageTest, KeepsEachRowOnOneLine) {
    const fs::path path = test::MakeTestFolder("inspect-comment") / "comment.jpg";
    const TDib dib = test::Allocate(FIT_BITMAP, 8, 8, 24);
    test::SetText(dib.get(), FIMD_COMMENTS, "Comment", "line one\nline\ttwo");
    test::Save(dib, FIF_JPEG, path);

    const TInspection result = InspectImage({path.string()});

    // The count is 8 + 1 + 4 + 1 + 3 = 17 characters and the closing NUL. The line end (0x0A) and
    // the tab (0x09) show as U+240A and U+2409.
    EXPECT_TRUE(Contains(result.Lines, "Metadata\tComment\t18x ASCII\tline one\u240Aline\u2409two"));
}

// After a failed load Glance empties the list: nothing follows the outcome.
TEST(InspectImageTest, FailedLoadPrintsNoRows) {
    const fs::path path = test::MakeTestFolder("inspect-text") / "notes.txt";
    test::WriteFileBytes(path, "not a picture");

    const TInspection result = InspectImage({path.string()});

    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Lines, TLines{"== load: failed"});
}

TEST(InspectImageTest, AsksForExactlyOneFile) {
    EXPECT_EQ(InspectImage({}).Status, 2);
    // Neither file exists: the arguments are counted before anything is loaded.
    EXPECT_EQ(InspectImage({"a.png", "b.png"}).Status, 2);
}

} // namespace
} // namespace glance
