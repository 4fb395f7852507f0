/*
 * Checks how TFreeWinBitmap loads files: which ones it accepts, that loading writes nothing to
 * standard error, and what is left after the decoder raises. The table cases each make a file and
 * compare the result of LoadU with the state of the picture afterwards. The quiet test redirects
 * standard error around loads of whole and damaged files. The last test gives the picture its own
 * decoder, which can be told to raise between two good loads.
 */
#include "PictureFiles.h"
#include "TestSandbox.h"
#include "base/EError.h"
#include "preview/TFreeWinBitmap.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace glance {
namespace {

namespace fs = std::filesystem;
using test::Allocate;
using test::Save;

std::u16string U16(const fs::path& path) {
    return path.u16string();
}

// LoadRuleTest expects a width of 6 from every file that loads, so the default width must stay in
// step with it.
TDib Plain24(int width = 6, int height = 4) {
    return Allocate(FIT_BITMAP, width, height, 24);
}

// Makes the file of one case in folder and returns the path to load.
using TFileMaker = std::function<fs::path(const fs::path& folder)>;

struct TLoadCase {
    const char* Name;
    // Called inside the test body, so a case writes its file when its test runs and not when the
    // table is built.
    TFileMaker Make;
    bool Loads;
};

void PrintTo(const TLoadCase& c, std::ostream* out) {
    *out << c.Name;
}

class LoadRuleTest : public testing::TestWithParam<TLoadCase> {};

TEST_P(LoadRuleTest, LoadsExactlyWhenTheRuleFindsAReadableFormat) {
    const fs::path path = GetParam().Make(test::MakeTestFolder("load"));
    TFreeWinBitmap picture;
    EXPECT_EQ(picture.LoadU(U16(path)), GetParam().Loads);
    EXPECT_EQ(picture.IsValid(), GetParam().Loads);
    // A failed load must report a width of 0, not a leftover or partial size.
    EXPECT_EQ(picture.GetWidth(), GetParam().Loads ? 6u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRuleTest,
    testing::Values(
        // The signature wins over the extension.
        TLoadCase{"PngNamedJpg", [](const fs::path& f) { return Save(Plain24(), FIF_PNG, f / "photo.jpg"); },
                  true},
        // Wireless bitmaps carry no signature: the extension alone gives the format.
        TLoadCase{
            "WbmpByExtension",
            [](const fs::path& f) { return Save(Allocate(FIT_BITMAP, 6, 4, 1), FIF_WBMP, f / "a.wbmp"); },
            true},
        TLoadCase{"NoSignatureUnknownExtension",
                  [](const fs::path& f) {
                      // The same bytes as in WbmpByExtension, under another name: only the lost
                      // extension can make this load fail.
                      const fs::path path = Save(Allocate(FIT_BITMAP, 6, 4, 1), FIF_WBMP, f / "a.wbmp");
                      fs::rename(path, f / "a.dat");
                      return f / "a.dat";
                  },
                  false},
        TLoadCase{"TextFile",
                  [](const fs::path& f) {
                      test::WriteFileBytes(f / "notes.txt", "just some words\n");
                      return f / "notes.txt";
                  },
                  false},
        // The extension names a format whose decoder then finds no picture.
        TLoadCase{"TextNamedPng",
                  [](const fs::path& f) {
                      test::WriteFileBytes(f / "notes.png", "just some words\n");
                      return f / "notes.png";
                  },
                  false},
        TLoadCase{"MissingFile", [](const fs::path& f) { return f / "gone.png"; }, false},
        // Longer than FreeImage's 512-byte message buffer, which only a message handler would fill.
        TLoadCase{"MissingFileLongPath",
                  [](const fs::path& f) {
                      // Each name stays below the usual limit of 255 bytes, while the three
                      // together, with their separators, take 200 + 1 + 200 + 1 + 204 = 606
                      // characters.
                      return f / std::string(200, 'a') / std::string(200, 'b') /
                             (std::string(200, 'c') + ".png");
                  },
                  false},
        TLoadCase{"Folder",
                  [](const fs::path& f) {
                      fs::create_directory(f / "sub");
                      return f / "sub";
                  },
                  false},
        TLoadCase{"FolderNamedPng",
                  [](const fs::path& f) {
                      fs::create_directory(f / "sub.png");
                      return f / "sub.png";
                  },
                  false},
        TLoadCase{"EmptyPath", [](const fs::path&) { return fs::path(); }, false}),
    [](const testing::TestParamInfo<TLoadCase>& row) { return std::string(row.param.Name); });

// Sends the process's stderr into a file for its lifetime.
class TStderrCapture {
public:
    explicit TStderrCapture(fs::path file) : FFile(std::move(file)) {
        // Text still buffered from before goes to the old target and does not count as captured.
        std::fflush(stderr);
        const int sink = open(FFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Works on the descriptor, so it also catches libraries that write to standard error
        // without the stdio stream. Descriptor 2 keeps the file open after sink is closed.
        dup2(sink, STDERR_FILENO);
        close(sink);
    }
    ~TStderrCapture() { Restore(); }
    TStderrCapture(const TStderrCapture&) = delete;
    TStderrCapture& operator=(const TStderrCapture&) = delete;

    // Ends the capture before reading, so that buffered text has reached the file; anything
    // written later goes to the real standard error.
    std::string Text() {
        Restore();
        return test::ReadFileBytes(FFile);
    }

private:
    void Restore() {
        // FSaved is -1 once standard error is back, so the destructor does nothing after Text has
        // already restored it.
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        FSaved = -1;
    }

    fs::path FFile;
    // Runs before the constructor's body, so it duplicates the original standard error and not the
    // capture file.
    int FSaved = dup(STDERR_FILENO);
};

TEST(PictureLoadTest, PrintsNothing) {
    const fs::path folder = test::MakeTestFolder("quiet");
    // libtiff reports every EXIF tag that FreeImage asks about and libtiff does not know, even for the
    // TIFF files that FreeImage writes itself.
    const fs::path tiff = Save(Plain24(), FIF_TIFF, folder / "plain.tif");
    const std::string bytes = test::ReadFileBytes(tiff);
    test::WriteFileBytes(folder / "cut.tif", bytes.substr(0, bytes.size() / 2));
    const std::string jpeg = test::ReadFileBytes(Save(Plain24(64, 64), FIF_JPEG, folder / "plain.jpg"));
    test::WriteFileBytes(folder / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    const std::string png = test::ReadFileBytes(Save(Plain24(), FIF_PNG, folder / "plain.png"));
    // The 8-byte signature and the 25-byte header chunk lie within the 40 bytes kept, so the file
    // still counts as PNG and the decoder fails later, in the overwritten part.
    test::WriteFileBytes(folder / "damaged.png", png.substr(0, 40) + std::string(png.size() - 40, '\x7f'));

    // Starts only after the files are written, so that messages from saving them do not count.
    TStderrCapture capture(test::SandboxFolder() / "stderr.txt");
    TFreeWinBitmap picture;
    EXPECT_TRUE(picture.LoadU(U16(tiff)));
    EXPECT_FALSE(picture.LoadU(U16(folder / "cut.tif")));
    picture.LoadU(U16(folder / "cut.jpg")); // decoded as far as it goes, or not at all
    EXPECT_FALSE(picture.LoadU(U16(folder / "damaged.png")));
    EXPECT_EQ(capture.Text(), "");
}

class ETestDecodeError : public EError {
public:
    ETestDecodeError() : EError("ETestDecodeError", u"The decoder gave up", nullptr) {}
};

TEST(PictureLoadTest, ADecoderThatRaisesLeavesThePictureEmpty) {
    const fs::path path = Save(Plain24(), FIF_PNG, test::MakeTestFolder("seam") / "plain.png");
    bool raise = false;
    // The lambda holds raise by reference, so setting the variable later changes what the next
    // load does; raise must outlive the picture.
    TFreeWinBitmap picture([&raise](const std::u16string& name, int flag) {
        if (raise)
            throw ETestDecodeError();
        return DecodeWithFreeImage(name, flag);
    });
    ASSERT_TRUE(picture.LoadU(U16(path)));
    // Shows that there was something to draw before the failure, so the null further down proves
    // that the failed load dropped it.
    ASSERT_NE(picture.PrepareDisplayCopy(), nullptr);

    raise = true;
    try {
        picture.LoadU(U16(path));
        // Reached only when LoadU returns normally; the error must come through LoadU with its
        // class and message intact.
        ADD_FAILURE() << "the decoder's error did not pass";
    } catch (const EError& error) {
        EXPECT_STREQ(error.ClassName(), "ETestDecodeError");
        EXPECT_EQ(error.Message(), u"The decoder gave up");
    }
    // The bitmap of the earlier good load must be gone too, not kept as a fallback.
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(picture.GetWidth(), 0u);
    EXPECT_EQ(picture.PrepareDisplayCopy(), nullptr);

    // The picture stays usable: the next load decodes again.
    raise = false;
    EXPECT_TRUE(picture.LoadU(U16(path)));
    EXPECT_EQ(picture.GetHeight(), 4u);
}

} // namespace
} // namespace glance
