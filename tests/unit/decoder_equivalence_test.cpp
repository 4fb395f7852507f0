// A load through the decoder process gives exactly the bitmap that FreeImage's loading rule gives in
// this process: for sound files of every format FreeImage writes, the bitmap itself, the rows of Image
// Info and the display copy that the preview draws.

#include "DibComparison.h"
#include "TestSandbox.h"
#include "base/Text.h"
#include "decoder/TChildProcessDecoder.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/SoundPictures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

namespace glance {

namespace test {
void PrintTo(const TSoundPicture& picture, std::ostream* out) {
    *out << picture.Name;
}
} // namespace test

namespace {

namespace fs = std::filesystem;

TChildProcessDecoder ChildDecoder() {
    return TChildProcessDecoder(Utf8ToUtf16(GLANCE_DECODE_EXE));
}

class DecoderEquivalenceTest : public testing::TestWithParam<test::TSoundPicture> {};

TEST_P(DecoderEquivalenceTest, TheDecoderProcessGivesWhatALoadHereGives) {
    const std::u16string path = test::SaveSoundPicture(GetParam(), test::MakeTestFolder("sound")).u16string();
    const TDib here = DecodeWithFreeImage(path, 0);
    ASSERT_TRUE(here) << "FreeImage does not read what it wrote";
    const TDib child = ChildDecoder()(path, 0);
    EXPECT_TRUE(test::SameBitmap(here.get(), child.get()));
    EXPECT_EQ(BuildImageInfoRows(path, here.get(), nullptr).Rows,
              BuildImageInfoRows(path, child.get(), nullptr).Rows);

    TFreeWinBitmap herePicture(DecodeWithFreeImage), childPicture(ChildDecoder());
    ASSERT_TRUE(herePicture.LoadU(path));
    ASSERT_TRUE(childPicture.LoadU(path));
    EXPECT_TRUE(test::SameBitmap(herePicture.PrepareDisplayCopy(), childPicture.PrepareDisplayCopy()));
}

INSTANTIATE_TEST_SUITE_P(SoundFiles, DecoderEquivalenceTest, testing::ValuesIn(test::SoundPictures()),
                         [](const testing::TestParamInfo<test::TSoundPicture>& row) {
                             return std::string(row.param.Name);
                         });

// Load flags reach FreeImage in the decoder: the header alone, a bitmap without pixels but all the
// rest; CMYK kept as it is, with the ICC profile's flag that says so.
TEST(DecoderEquivalenceTest, LoadFlagsReachFreeImage) {
    const fs::path folder = test::MakeTestFolder("flags");
    const struct {
        const char* Name;
        int Flag;
    } cases[] = {{"JpegPhoto", FIF_LOAD_NOPIXELS},
                 {"Png8Transparent", FIF_LOAD_NOPIXELS},
                 {"TiffRgbaf", FIF_LOAD_NOPIXELS},
                 {"TiffCmyk", TIFF_CMYK}};
    for (const auto& row : cases) {
        const auto& pictures = test::SoundPictures();
        const auto found =
            std::find_if(pictures.begin(), pictures.end(), [&row](const test::TSoundPicture& picture) {
                return picture.Name == std::string(row.Name);
            });
        const std::u16string path = test::SaveSoundPicture(*found, folder).u16string();
        const TDib here = DecodeWithFreeImage(path, row.Flag);
        ASSERT_TRUE(here) << row.Name;
        if (row.Flag == FIF_LOAD_NOPIXELS)
            EXPECT_FALSE(FreeImage_HasPixels(here.get())) << row.Name;
        else
            EXPECT_EQ(FreeImage_GetICCProfile(here.get())->flags, FIICC_COLOR_IS_CMYK) << row.Name;
        EXPECT_TRUE(test::SameBitmap(here.get(), ChildDecoder()(path, row.Flag).get())) << row.Name;
    }
}

} // namespace
} // namespace glance
