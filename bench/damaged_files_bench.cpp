// Damaged files of every format FreeImage writes (bit flips, cut files, random bytes in headers or
// anywhere, from fixed seeds), loaded as Glance loads the host's file: through the decoder process,
// then Image Info's rows and the display copy for every picture. The counters give, per format, how
// many loads gave a picture, the quiet failure, or each kind of decoder error; after the table, the
// error messages with their counts. --files=N sets the files per format (2000).

#include "base/EError.h"
#include "base/Text.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/PictureMutations.h"
#include "tests/support/SoundPictures.h"

#include <FreeImage.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace glance {
namespace {

namespace fs = std::filesystem;

// Set by main before any benchmark starts and only read afterwards, so the worker threads need no
// lock for it.
int filesPerFormat = 2000;

// Each worker fills a tally of its own, without locking, and the tallies are added up after the
// join. A decoder error is counted in both maps: by kind for the counters and by message for the
// list printed at the end.
struct TTally {
    std::map<std::string, int> Outcomes; // "picture", "no bitmap" or the error's message
    std::map<EDecodeError::TKind, int> Errors;
};

// Guards messages while a benchmark adds its totals; main reads the map without it once all
// benchmarks have run.
std::mutex tallyLock;
std::map<std::string, std::map<std::string, int>> messages; // by format

// The results serve as counter names in the benchmark table.
const char* KindName(EDecodeError::TKind kind) {
    switch (kind) {
    case EDecodeError::TKind::NotStarted:
        return "not_started";
    case EDecodeError::TKind::Crashed:
        return "crashed";
    case EDecodeError::TKind::TimedOut:
        return "timed_out";
    case EDecodeError::TKind::OutOfMemory:
        return "out_of_memory";
    case EDecodeError::TKind::EndedEarly:
        return "ended_early";
    case EDecodeError::TKind::BrokenAnswer:
        return "broken_answer";
    }
    return "?";
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Loads the damaged files first to last of a format in folder, one at a time.
void LoadDamaged(const std::vector<fs::path>& sound, FREE_IMAGE_FORMAT format, int first, int last,
                 const fs::path& folder, TTally& tally) {
    // One object serves all of this worker's files, so each load also runs on whatever state the
    // load before it left.
    TFreeWinBitmap picture;
    for (int index = first; index < last; ++index) {
        // Takes the sound files in turn: with 3 of them, index 7 damages number 1. The list must
        // not be empty.
        const fs::path& original = sound[static_cast<std::size_t>(index) % sound.size()];
        const fs::path path = folder / ("damaged-" + std::to_string(index) + original.extension().string());
        // The seed depends on format and index alone, so the same damage comes back however many
        // workers share the files. FIF_JPEG (2) with index 42 gives 200042; formats do not share
        // seeds while the index stays below 100000.
        const auto seed = static_cast<std::uint32_t>(format) * 100'000 + static_cast<std::uint32_t>(index);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is loaded.
        std::ofstream(path, std::ios::binary) << test::Mutate(ReadBytes(original), seed);
        try {
            if (picture.LoadU(path.u16string())) {
                BuildImageInfoRows(path.u16string(), picture.Dib(), nullptr);
                picture.PrepareDisplayCopy();
                ++tally.Outcomes["picture"];
            } else {
                ++tally.Outcomes["no bitmap"];
            }
        } catch (const EDecodeError& error) {
            ++tally.Errors[error.Kind()];
            std::string message = error.what();
            // Drops everything from the last " while reading " on, so that equal failures of
            // different files share one count. The cut relies on that text being in every decoder
            // message.
            message.resize(message.rfind(" while reading "));
            ++tally.Outcomes[message];
        }
        // Removed at once, so that no more than one damaged file per worker takes up disk space.
        fs::remove(path);
    }
}

void BM_DamagedFiles(benchmark::State& state, FREE_IMAGE_FORMAT format) {
    // The process number and the format's name keep simultaneous runs and the formats of one run
    // in separate folders.
    const fs::path folder = fs::temp_directory_path() / ("glance-damaged-" + std::to_string(getpid()) + "-" +
                                                         FreeImage_GetFormatFromFIF(format));
    fs::create_directories(folder);
    std::vector<fs::path> sound;
    for (const test::TSoundPicture& picture : test::SoundPictures())
        if (picture.Format == format)
            sound.push_back(test::SaveSoundPicture(picture, folder));
    // hardware_concurrency may return 0 when the number is unknown; at least one worker is needed.
    const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Sized before the threads start and never resized, since each thread holds a reference to its
    // element.
    std::vector<TTally> tallies(static_cast<std::size_t>(workers));
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // The half-open ranges meet without gap or overlap: 2000 files and 3 workers give 0 to
        // 666, 666 to 1333 and 1333 to 2000.
        for (int worker = 0; worker < workers; ++worker)
            threads.emplace_back(LoadDamaged, std::cref(sound), format, filesPerFormat * worker / workers,
                                 filesPerFormat * (worker + 1) / workers, std::cref(folder),
                                 std::ref(tallies[static_cast<std::size_t>(worker)]));
        // Joining inside the timed loop makes the measured time cover every load.
        for (std::thread& thread : threads)
            thread.join();
    }
    fs::remove_all(folder);

    TTally total;
    for (const TTally& tally : tallies) {
        for (const auto& [outcome, count] : tally.Outcomes)
            total.Outcomes[outcome] += count;
        for (const auto& [kind, count] : tally.Errors)
            total.Errors[kind] += count;
    }
    state.counters["files"] = filesPerFormat;
    // Indexing the map creates a missing outcome with 0, so every format reports the same set of
    // counters; the loop over the kinds below works the same way.
    state.counters["picture"] = total.Outcomes["picture"];
    state.counters["no_bitmap"] = total.Outcomes["no bitmap"];
    for (const auto kind : {EDecodeError::TKind::Crashed, EDecodeError::TKind::TimedOut,
                            EDecodeError::TKind::OutOfMemory, EDecodeError::TKind::EndedEarly,
                            EDecodeError::TKind::BrokenAnswer, EDecodeError::TKind::NotStarted})
        state.counters[KindName(kind)] = total.Errors[kind];
    const std::lock_guard lock(tallyLock);
    // The two outcomes that are not errors already have counters, so only error messages reach the
    // final list.
    for (const auto& [outcome, count] : total.Outcomes)
        if (outcome != "picture" && outcome != "no bitmap")
            messages[FreeImage_GetFormatFromFIF(format)][outcome] += count;
}

// Registers one benchmark for each distinct format, in the order in which the sound pictures first
// show it, so every benchmark finds at least one file to damage.
void RegisterFormats() {
    std::vector<FREE_IMAGE_FORMAT> formats;
    for (const test::TSoundPicture& picture : test::SoundPictures())
        if (std::find(formats.begin(), formats.end(), picture.Format) == formats.end())
            formats.push_back(picture.Format);
    // A single iteration already loads all files of the format. Real time is reported because the
    // work is done in worker threads, while the benchmark's own thread mostly waits.
    for (const FREE_IMAGE_FORMAT format : formats)
        benchmark::RegisterBenchmark(
            (std::string("BM_DamagedFiles/") + FreeImage_GetFormatFromFIF(format)).c_str(), BM_DamagedFiles,
            format)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
}

} // namespace
} // namespace glance

int main(int argc, char** argv) {
    // Read before registration and the run; 8 is the length of "--files=". Text that is not a
    // number gives 0, and then nothing is loaded.
    for (int index = 1; index < argc; ++index)
        if (std::string_view(argv[index]).starts_with("--files="))
            glance::filesPerFormat = std::atoi(argv[index] + 8);
    glance::RegisterFormats();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both maps are sorted, so the lines come out by format name and then by message.
    for (const auto& [format, counts] : glance::messages)
        for (const auto& [message, count] : counts)
            std::printf("%-8s %6d  %s\n", format.c_str(), count, message.c_str());
    return 0;
}
