// The repaint of the preview: the fit, the display copy and the stretch of a 6000 x 4000 picture into
// a 640 x 268 paint box, for a standard bitmap (drawn straight from the loaded bitmap) and for the
// 16-bit grey and floating-point pictures that are converted again on every paint.

#include "PreviewBenchSupport.h"
#include "preview/PictureFit.h"
#include "preview/PicturePainter.h"
#include "preview/TFreeWinBitmap.h"

#include <FreeImage.h>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

namespace glance {
namespace {

constexpr int PictureWidth = 6000, PictureHeight = 4000;

// A picture of the given type whose every sample is set by sample(x, y), held by a picture object as
// if it had been loaded (its decoder hands the bitmap over on the one load).
template <typename TSample, typename TFunction>
std::unique_ptr<TFreeWinBitmap> MakePicture(FREE_IMAGE_TYPE type, int bpp, int samplesPerPixel,
                                            TFunction sample) {
    auto dib = std::make_shared<TDib>(FreeImage_AllocateT(type, PictureWidth, PictureHeight, bpp));
    for (int y = 0; y < PictureHeight; ++y) {
        auto* line = reinterpret_cast<TSample*>(FreeImage_GetScanLine(dib->get(), y));
        for (int x = 0; x < PictureWidth * samplesPerPixel; ++x)
            line[x] = sample(x, y);
    }
    auto picture =
        std::make_unique<TFreeWinBitmap>([dib](const std::u16string&, int) { return std::move(*dib); });
    picture->LoadU(u"memory");
    return picture;
}

void Repaint(benchmark::State& state, TFreeWinBitmap& picture) {
    QImage paintBox(640, 268, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&paintBox);
        DrawPicture(painter, picture,
                    FitPicture(paintBox.width(), paintBox.height(), static_cast<int>(picture.GetWidth()),
                               static_cast<int>(picture.GetHeight())));
    }
    benchmark::DoNotOptimize(paintBox.constBits());
}

void BM_RepaintStandardBitmap(benchmark::State& state) {
    const auto picture =
        MakePicture<BYTE>(FIT_BITMAP, 24, 3, [](int x, int y) { return static_cast<BYTE>(x ^ y); });
    Repaint(state, *picture);
}

void BM_RepaintGrey16(benchmark::State& state) {
    const auto picture =
        MakePicture<WORD>(FIT_UINT16, 16, 1, [](int x, int y) { return static_cast<WORD>(x * 10 + y); });
    Repaint(state, *picture);
}

void BM_RepaintFloat(benchmark::State& state) {
    const auto picture = MakePicture<float>(
        FIT_FLOAT, 32, 1, [](int x, int y) { return static_cast<float>(x) - 0.5f * static_cast<float>(y); });
    Repaint(state, *picture);
}

// Qt's raster engine may stretch on several threads: the time that counts is the wall clock's.
BENCHMARK(BM_RepaintStandardBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintGrey16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace glance

int main(int argc, char** argv) {
    return glance::bench::RunBenchmarks(argc, argv);
}
