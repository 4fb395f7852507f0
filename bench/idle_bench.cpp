// The CPU that Glance uses while it follows a host that writes nothing: Autorefresh on, the watcher
// polling every 100 ms, for 60 s. Target: under 0.2 % of one core. Takes a minute; run it by hand.

#include "PreviewBenchSupport.h"
#include "preview/F_Main.h"
#include "preview/TActionRule.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace glance::bench {
namespace {

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Idle(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_IdleCpu60s(benchmark::State& state) {
    TBenchHost host;
    host.Send("show " + QFile::encodeName(MakeJpeg(QStringLiteral("idle.jpg"), 64, 48)));
    const TBenchWindows windows;
    TActionRule::Execute(*windows.Main().actAutorefresh);
    Idle(std::chrono::seconds(2));
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        Idle(std::chrono::seconds(60));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_percent_of_a_core"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_IdleCpu60s)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
} // namespace glance::bench

int main(int argc, char** argv) {
    return glance::bench::RunBenchmarks(argc, argv);
}
