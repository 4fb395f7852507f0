// The watcher's latency: from a pamphlet written by glance-host to the picture painted, with
// Autorefresh on, for a small picture and for a 24-megapixel JPEG; median and 95th percentile over 60
// pamphlets written at random moments (uniform over one poll interval), and the same less the decode time
// measured alone (the added latency; target: within the poll interval of 100 ms plus 5 ms). Also the window's
// end while a watcher runs (target: the program ends within about 200 ms).

#include "PreviewBenchSupport.h"
#include "preview/F_Main.h"
#include "preview/PictureDecoder.h"
#include "preview/TActionRule.h"
#include "preview/TPaintBox.h"

#include <FreeImage.h>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

namespace glance::bench {
namespace {

using TClock = std::chrono::steady_clock;
constexpr int kPamphlets = 60;

double Milliseconds(TClock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// Runs the event loop until the paint box has painted with the window naming path.
void WaitUntilPainted(TfrmMain& main, const QString& path) {
    const QString caption = QFileInfo(path).fileName() + QStringLiteral(" - Glance");
    QEventLoop loop;
    const QMetaObject::Connection painted =
        QObject::connect(main.pbxPicture, &TPaintBox::Painted, &loop, [&] {
            if (main.windowTitle() == caption)
                loop.quit();
        });
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    const int result = loop.exec();
    QObject::disconnect(painted);
    if (result != 0)
        throw std::runtime_error("the picture was not painted in time");
}

void Idle(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

double DecodeMilliseconds(const QString& path) {
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        const auto start = TClock::now();
        FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(QFile::encodeName(path).constData(), 0),
                                       QFile::encodeName(path).constData(), 0);
        FreeImage_Unload(dib);
        times.push_back(Milliseconds(TClock::now() - start));
    }
    return Percentile(times, 0.5);
}

// decodeInProcess: the picture object decodes in Glance's own process instead of its decoder process,
// which separates the watcher's share of the latency from the decoder process's.
void MeasureLatency(benchmark::State& state, int width, int height, bool decodeInProcess) {
    // Two names of the same picture, alternated, so that every pamphlet changes the caption.
    const QString first =
        MakeJpeg(QStringLiteral("latency-%1x%2-a.jpg").arg(width).arg(height), width, height);
    const QString second =
        MakeJpeg(QStringLiteral("latency-%1x%2-b.jpg").arg(width).arg(height), width, height);
    TBenchHost host;
    const TBenchWindows windows;
    TfrmMain& main = windows.Main();
    if (decodeInProcess)
        main.SetPictureDecoder(DecodeWithFreeImage);
    host.Send("show " + QFile::encodeName(second));
    TActionRule::Execute(*main.actAutorefresh);
    WaitUntilPainted(main, second);

    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pause(0, 99);
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < kPamphlets; ++i) {
            const QString& path = i % 2 == 0 ? first : second;
            Idle(std::chrono::milliseconds(pause(random)));
            const auto start = TClock::now();
            host.Send("show " + QFile::encodeName(path));
            WaitUntilPainted(main, path);
            latencies.push_back(Milliseconds(TClock::now() - start));
        }
        state.SetIterationTime(Percentile(latencies, 0.5) / 1000.0);
    }
    const double decode = DecodeMilliseconds(first);
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p95_ms"] = Percentile(latencies, 0.95);
    state.counters["decode_ms"] = decode;
    state.counters["added_median_ms"] = Percentile(latencies, 0.5) - decode;
    state.counters["added_p95_ms"] = Percentile(latencies, 0.95) - decode;
}

void BM_LatencySmallPicture(benchmark::State& state) {
    MeasureLatency(state, 64, 48, false);
}
BENCHMARK(BM_LatencySmallPicture)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Latency24MP(benchmark::State& state) {
    MeasureLatency(state, 6000, 4000, false);
}
BENCHMARK(BM_Latency24MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_LatencySmallPictureDecodedInProcess(benchmark::State& state) {
    MeasureLatency(state, 64, 48, true);
}
BENCHMARK(BM_LatencySmallPictureDecodedInProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_Latency24MPDecodedInProcess(benchmark::State& state) {
    MeasureLatency(state, 6000, 4000, true);
}
BENCHMARK(BM_Latency24MPDecodedInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The window's end (its watcher let go and gone, picture and sentinel file freed) while the watcher polls.
void BM_WindowEndWhileFollowing(benchmark::State& state) {
    const QString picture = MakeJpeg(QStringLiteral("end.jpg"), 64, 48);
    TBenchHost host;
    host.Send("show " + QFile::encodeName(picture));
    for (auto _ : state) {
        state.PauseTiming();
        auto windows = std::make_unique<TBenchWindows>();
        TActionRule::Execute(*windows->Main().actAutorefresh);
        WaitUntilPainted(windows->Main(), picture);
        Idle(std::chrono::milliseconds(50));
        state.ResumeTiming();
        windows.reset();
    }
}
BENCHMARK(BM_WindowEndWhileFollowing)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace glance::bench

int main(int argc, char** argv) {
    return glance::bench::RunBenchmarks(argc, argv);
}
