// The load of a 24-megapixel picture (6000 x 4000, a photograph's mix of smooth areas and noise):
// FreeImage_Load in this process against a load through the decoder process, which starts
// glance-decode, decodes there and maps the pixels here. The target: for the JPEG and PNG files the
// decoder process adds at most 10 % (compare the medians). The TIFF and floating-point EXR files show
// what the decoder's time limit must allow for. The mapped pixels come into this process as they are
// first read, so the ".../read" cases read every line of the picture once after the load, as a
// conversion for display does (a standard bitmap drawn scaled down reads fewer).

#include "decoder/TChildProcessDecoder.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace glance {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000, kHeight = 4000;

// The files, in a folder of their own that goes with the object.
class TLargePictures {
public:
    TLargePictures() {
        DecodeWithFreeImage(u"", 0); // silences libtiff's warnings in this process, as in the decoder's
        std::string pattern = (fs::temp_directory_path() / "glance-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        FFolder = pattern;
        std::mt19937 random(1);
        const auto noise = [&random] { return static_cast<int>(random() % 16); };
        FIBITMAP* photo = FreeImage_Allocate(kWidth, kHeight, 24);
        FIBITMAP* light = FreeImage_AllocateT(FIT_RGBAF, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            BYTE* line = FreeImage_GetScanLine(photo, y);
            auto* samples = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(light, y));
            for (int x = 0; x < kWidth; ++x) {
                line[3 * x] = static_cast<BYTE>(x / 24 + noise());
                line[3 * x + 1] = static_cast<BYTE>(y / 16 + noise());
                line[3 * x + 2] = static_cast<BYTE>((x + y) / 40);
                samples[x] = {static_cast<float>(line[3 * x]) / 64, static_cast<float>(line[3 * x + 1]) / 64,
                              static_cast<float>(line[3 * x + 2]) / 64, 1};
            }
        }
        FreeImage_Save(FIF_JPEG, photo, Path(FIF_JPEG).c_str(), JPEG_QUALITYGOOD);
        FreeImage_Save(FIF_PNG, photo, Path(FIF_PNG).c_str(), PNG_DEFAULT);
        FreeImage_Save(FIF_TIFF, photo, Path(FIF_TIFF).c_str(), TIFF_DEFAULT);
        FreeImage_Save(FIF_EXR, light, Path(FIF_EXR).c_str(), EXR_DEFAULT);
        FreeImage_Unload(light);
        FreeImage_Unload(photo);
    }
    ~TLargePictures() { fs::remove_all(FFolder); }

    fs::path Path(FREE_IMAGE_FORMAT format) const {
        return FFolder / (std::string("large.") + FreeImage_GetFormatFromFIF(format));
    }

private:
    fs::path FFolder;
};

const TLargePictures& Pictures() {
    static const TLargePictures pictures;
    return pictures;
}

// One byte of every cache line of the picture's rows.
void ReadEveryLine(FIBITMAP* dib) {
    unsigned sum = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(dib); ++y) {
        const BYTE* line = FreeImage_GetScanLine(dib, static_cast<int>(y));
        for (unsigned byte = 0; byte < FreeImage_GetLine(dib); byte += 64)
            sum += line[byte];
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LoadHere(benchmark::State& state, FREE_IMAGE_FORMAT format, bool read) {
    const std::string path = Pictures().Path(format).string();
    for (auto _ : state) {
        FIBITMAP* dib = FreeImage_Load(format, path.c_str(), 0);
        if (read)
            ReadEveryLine(dib);
        FreeImage_Unload(dib);
    }
}

void BM_LoadThroughDecoder(benchmark::State& state, FREE_IMAGE_FORMAT format, bool read) {
    const std::u16string path = Pictures().Path(format).u16string();
    const TChildProcessDecoder decoder;
    for (auto _ : state) {
        TDib dib = decoder(path, 0);
        if (!dib)
            state.SkipWithError("the decoder gave no bitmap");
        else if (read)
            ReadEveryLine(dib.get());
    }
}

#define GLANCE_TIMED(registration)                                                                           \
    registration->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true)

#define GLANCE_LOAD_BENCHMARKS(format)                                                                       \
    GLANCE_TIMED(BENCHMARK_CAPTURE(BM_LoadHere, format, format, false));                                     \
    GLANCE_TIMED(BENCHMARK_CAPTURE(BM_LoadThroughDecoder, format, format, false))

#define GLANCE_LOAD_AND_READ_BENCHMARKS(format)                                                              \
    GLANCE_TIMED(BENCHMARK_CAPTURE(BM_LoadHere, format / read, format, true));                               \
    GLANCE_TIMED(BENCHMARK_CAPTURE(BM_LoadThroughDecoder, format / read, format, true))

GLANCE_LOAD_BENCHMARKS(FIF_JPEG);
GLANCE_LOAD_BENCHMARKS(FIF_PNG);
GLANCE_LOAD_AND_READ_BENCHMARKS(FIF_JPEG);
GLANCE_LOAD_AND_READ_BENCHMARKS(FIF_PNG);
GLANCE_LOAD_BENCHMARKS(FIF_TIFF);
GLANCE_LOAD_BENCHMARKS(FIF_EXR);

} // namespace
} // namespace glance

BENCHMARK_MAIN();
