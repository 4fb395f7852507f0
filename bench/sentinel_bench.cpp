// The pamphlet reader's costs: a poll that finds nothing new (the watcher's steady state, ten times a
// second), the read of a new pamphlet with three long paths, and a poll while a faulty pamphlet is
// watched.

#include "base/Text.h"
#include "sentinel/TPamphletEncoder.h"
#include "sentinel/U_VaneSentinel2.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace glance {

namespace {

// A sentinel file in a private folder of the temporary folder, removed with the folder at the end.
class TBenchFile {
public:
    TBenchFile() {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern =
            std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/glance-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a folder under " + pattern);
        FFolder = pattern;
    }
    ~TBenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    TBenchFile(const TBenchFile&) = delete;
    TBenchFile& operator=(const TBenchFile&) = delete;

    std::u16string Path() const { return Utf8ToUtf16((FFolder / "qbar.dat").string()); }

    void Write(const std::string& bytes) const {
        std::ofstream out(FFolder / "qbar.dat", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path FFolder;
};

TPamphletEncoder LongPathPamphlet() {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = 1;
    encoder.Header.HWnd = 0x00C00007;
    encoder.Block = std::string(10, 'b');
    encoder.ThisPath = "/" + std::string(259, 't');
    encoder.OtherPath = "/" + std::string(259, 'o');
    encoder.EntryLine = std::string(260, 'e');
    return encoder;
}

void BM_PollNothingNew(benchmark::State& state) {
    const TBenchFile file;
    file.Write(LongPathPamphlet().Encode());
    TVaneSentinelFile sentinel(file.Path());
    if (!sentinel.Refresh())
        state.SkipWithError("the first read found no pamphlet");
    for (auto _ : state)
        benchmark::DoNotOptimize(sentinel.Refresh());
}
BENCHMARK(BM_PollNothingNew);

// Reset before each read makes the pamphlet new again without touching the file.
void BM_ReadNewPamphlet(benchmark::State& state) {
    const TBenchFile file;
    file.Write(LongPathPamphlet().Encode());
    TVaneSentinelFile sentinel(file.Path());
    for (auto _ : state) {
        sentinel.Reset();
        benchmark::DoNotOptimize(sentinel.Refresh());
    }
    if (sentinel.HasProblem() || sentinel.ThisPath().size() != 260)
        state.SkipWithError("the pamphlet was not read whole");
}
BENCHMARK(BM_ReadNewPamphlet);

// After a faulty new pamphlet every poll reads the whole file and compares it with the faulty one.
void BM_PollAfterFault(benchmark::State& state) {
    const TBenchFile file;
    TPamphletEncoder faulty = LongPathPamphlet();
    faulty.Faults.WrongChecksum = true;
    file.Write(faulty.Encode());
    TVaneSentinelFile sentinel(file.Path());
    if (!sentinel.Refresh() || !sentinel.HasProblem())
        state.SkipWithError("the first read found no faulty pamphlet");
    for (auto _ : state)
        benchmark::DoNotOptimize(sentinel.Refresh());
}
BENCHMARK(BM_PollAfterFault);

} // namespace

} // namespace glance
