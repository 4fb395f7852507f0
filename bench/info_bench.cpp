// Image Info's fill for a photograph with about 200 tags over Exif, GPS, IPTC and XMP: the whole
// Populate of the shown window (rows, groups, column sizing), and the Qt-free rows alone.

#include "PreviewBenchSupport.h"
#include "info/F_Info_FreeImage.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/MetadataPictures.h"

#include <QAction>
#include <array>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace glance {
namespace {

namespace fs = std::filesystem;

// Thirty names, each stored by TBenchPhoto as one IPTC tag. With the Exif and GPS tags added there
// they bring the total near 200, so a shorter list lowers the row count the timings stand for.
constexpr std::array kIptcNames = {
    "ObjectName",
    "EditStatus",
    "Urgency",
    "Category",
    "SupplementalCategories",
    "Keywords",
    "ReleaseDate",
    "ReleaseTime",
    "SpecialInstructions",
    "DateCreated",
    "TimeCreated",
    "By-line",
    "By-lineTitle",
    "City",
    "SubLocation",
    "Province-State",
    "Country-PrimaryLocationName",
    "Headline",
    "Credit",
    "Source",
    "CopyrightNotice",
    "Contact",
    "Caption-Abstract",
    "Writer-Editor",
    "OriginatingProgram",
    "ProgramVersion",
    "ObjectCycle",
    "ImageType",
    "ImageOrientation",
    "LanguageIdentifier",
};

// The photograph, in the benchmarks' sandbox, which is removed at the end.
class TBenchPhoto {
public:
    TBenchPhoto() {
        const TDib dib = test::Allocate(FIT_BITMAP, 640, 480, 24);
        // The seeds are two main tags, one Exif and one GPS tag; the loops below raise them to 72,
        // 71 and 21, which makes 194 with the 30 IPTC names, before the XMP packet.
        test::TExifDirectories exif{{test::ExifAscii(0x010F, "Glance Camera"), test::ExifShort(0x0112, 1)},
                                    {test::ExifRational(0x829A, 1, 100)},
                                    {test::ExifAscii(0x0001, "N")}};
        // Tags 0xC000 to 0xC045 stay clear of the two seeds, so no tag number occurs twice in the
        // directory. The sum is an int, hence the cast back to 16 bits.
        for (std::uint16_t index = 0; index < 70; ++index)
            exif.Main.push_back(test::ExifShort(static_cast<std::uint16_t>(0xC000 + index), index));
        // Sevenths, such as 3/7 for index 3, mostly give fractions that do not come out even.
        for (std::uint16_t index = 0; index < 70; ++index)
            exif.Exif.push_back(test::ExifRational(static_cast<std::uint16_t>(0xD000 + index), index, 7));
        for (std::uint16_t index = 0; index < 20; ++index)
            exif.Gps.push_back(test::ExifLong(static_cast<std::uint16_t>(0x0100 + index), index));
        test::SetExifBlock(dib.get(), exif);
        for (const char* name : kIptcNames)
            test::SetText(dib.get(), FIMD_IPTC, name, std::string("value of ") + name);
        test::SetText(dib.get(), FIMD_XMP, "XMLPacket", test::kPhotoXmp);
        test::Save(dib, FIF_JPEG, Path());
    }
    // The name is fixed, so each new TBenchPhoto overwrites the file of the one before it with the
    // same content.
    fs::path Path() const { return fs::path(bench::Sandbox().path().toStdString()) / "photo.jpg"; }
};

// Builds the rows once more just to count them, so call it after the timed loop, where it adds
// nothing to the measurement.
void CountRows(benchmark::State& state, const std::u16string& path, const TFreeWinBitmap& picture) {
    state.counters["rows"] =
        static_cast<double>(BuildImageInfoRows(path, picture.Dib(), nullptr).Rows.size());
}

void BM_PopulateImageInfo(benchmark::State& state) {
    const TBenchPhoto photo;
    const std::u16string path = photo.Path().u16string();
    TFreeWinBitmap picture;
    if (!picture.LoadU(path))
        throw std::runtime_error("the benchmark's photograph does not load");
    // Declared before the window that receives its address, so that it is destroyed after the
    // window.
    QAction action;
    action.setCheckable(true);
    TfrmInfoFreeImage window(nullptr, &action);
    window.show();
    // The same window is filled again on each pass, so from the second pass on the time includes
    // replacing the earlier rows.
    for (auto _ : state)
        window.Populate(path, picture);
    CountRows(state, path, picture);
}

void BM_ImageInfoRows(benchmark::State& state) {
    const TBenchPhoto photo;
    const std::u16string path = photo.Path().u16string();
    TFreeWinBitmap picture;
    if (!picture.LoadU(path))
        throw std::runtime_error("the benchmark's photograph does not load");
    // The result is a temporary that dies within the pass, so freeing the rows is timed along with
    // building them.
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildImageInfoRows(path, picture.Dib(), nullptr));
    CountRows(state, path, picture);
}

BENCHMARK(BM_PopulateImageInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageInfoRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace glance

int main(int argc, char** argv) {
    return glance::bench::RunBenchmarks(argc, argv);
}
