// Damaged files of every format FreeImage writes, made from sound ones: a load through the decoder
// process survives each of them with a picture (which Image Info and the preview can use), the quiet
// failure, or an EDecodeError. A bounded sample; bench/damaged_files_bench.cpp runs thousands.

#include "TestSandbox.h"
#include "base/EError.h"
#include "base/Text.h"
#include "decoder/TChildProcessDecoder.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/PictureMutations.h"
#include "tests/support/SoundPictures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <map>

namespace glance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFilesPerFormat = 40;

class DamagedFilesTest : public testing::TestWithParam<FREE_IMAGE_FORMAT> {};

TEST_P(DamagedFilesTest, EveryLoadEndsInAPictureTheQuietFailureOrAnError) {
    const fs::path folder = test::MakeTestFolder("damaged");
    std::vector<fs::path> sound;
    for (const test::TSoundPicture& picture : test::SoundPictures())
        if (picture.Format == GetParam())
            sound.push_back(test::SaveSoundPicture(picture, folder));
    ASSERT_FALSE(sound.empty());

    TDecodeLimits limits;
    limits.Time = 2s; // some damaged files keep FreeImage busy for ever: each costs the whole limit
    TFreeWinBitmap picture(TChildProcessDecoder(Utf8ToUtf16(GLANCE_DECODE_EXE), limits));
    std::map<std::string, int> outcomes;
    for (std::uint32_t index = 0; index < kFilesPerFormat; ++index) {
        const std::uint32_t seed = static_cast<std::uint32_t>(GetParam()) * 100'000 + index;
        const fs::path& original = sound[index % sound.size()];
        const fs::path path = folder / ("damaged" + original.extension().string());
        test::WriteFileBytes(path, test::Mutate(test::ReadFileBytes(original), seed));
        try {
            if (picture.LoadU(path.u16string())) {
                BuildImageInfoRows(path.u16string(), picture.Dib(), nullptr);
                picture.PrepareDisplayCopy();
                ++outcomes["picture"];
            } else {
                ++outcomes["no bitmap"];
            }
        } catch (const EDecodeError& error) {
            ++outcomes[error.what()];
        } catch (...) {
            ADD_FAILURE() << "seed " << seed << " raised something else than an EDecodeError";
        }
    }
    for (const auto& [outcome, count] : outcomes)
        RecordProperty(outcome, count);
}

std::vector<FREE_IMAGE_FORMAT> WrittenFormats() {
    std::vector<FREE_IMAGE_FORMAT> formats;
    for (const test::TSoundPicture& picture : test::SoundPictures())
        if (std::find(formats.begin(), formats.end(), picture.Format) == formats.end())
            formats.push_back(picture.Format);
    return formats;
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFilesTest, testing::ValuesIn(WrittenFormats()),
                         [](const testing::TestParamInfo<FREE_IMAGE_FORMAT>& row) {
                             std::string name = FreeImage_GetFormatFromFIF(row.param);
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace glance
