// ShowPamphlet on a 24-megapixel JPEG, reached through the Refresh action (one read of the new pamphlet,
// then its application: caption, tab, the previous picture freed, the new one decoded), against
// FreeImage_Load of the same file alone. Target: a ratio of at most 1.05.

#include "PreviewBenchSupport.h"
#include "preview/F_Main.h"
#include "preview/PictureDecoder.h"
#include "preview/TActionRule.h"

#include <FreeImage.h>
#include <QFile>
#include <benchmark/benchmark.h>

namespace glance::bench {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// decodeInProcess: the picture object decodes in Glance's own process instead of its decoder process,
// which shows what the application of the pamphlet adds to the decode alone.
void ShowPamphlet24MP(benchmark::State& state, bool decodeInProcess) {
    const QString jpeg = MakeJpeg(QStringLiteral("photo-24mp.jpg"), kWidth, kHeight);
    TBenchHost host;
    const TBenchWindows windows;
    if (decodeInProcess)
        windows.Main().SetPictureDecoder(DecodeWithFreeImage);
    for (auto _ : state) {
        state.PauseTiming();
        host.Send("show " + QFile::encodeName(jpeg));
        state.ResumeTiming();
        TActionRule::Execute(*windows.Main().actRefresh);
    }
}

void BM_ShowPamphlet24MP(benchmark::State& state) {
    ShowPamphlet24MP(state, false);
}
BENCHMARK(BM_ShowPamphlet24MP)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ShowPamphlet24MPDecodedInProcess(benchmark::State& state) {
    ShowPamphlet24MP(state, true);
}
BENCHMARK(BM_ShowPamphlet24MPDecodedInProcess)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_FreeImageLoad24MP(benchmark::State& state) {
    const QByteArray jpeg = QFile::encodeName(MakeJpeg(QStringLiteral("photo-24mp.jpg"), kWidth, kHeight));
    for (auto _ : state) {
        FIBITMAP* dib = FreeImage_Load(FIF_JPEG, jpeg.constData(), 0);
        benchmark::DoNotOptimize(dib);
        FreeImage_Unload(dib);
    }
}
BENCHMARK(BM_FreeImageLoad24MP)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
} // namespace glance::bench

int main(int argc, char** argv) {
    return glance::bench::RunBenchmarks(argc, argv);
}
