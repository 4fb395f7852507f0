#include "host/TSoakFlood.h"

#include "sentinel/TPamphletEncoder.h"

#include <cerrno>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace glance::host {

namespace {

// The timer wakes the flood every millisecond; each wake-up writes what is due by then.
constexpr long kTickNs = 1'000'000;
// The pause in the middle of a torn write.
constexpr std::chrono::microseconds kTornPause{200};
// A host that fell behind catches up by at most this many pamphlets a wake-up.
constexpr std::uint64_t kMaxCatchUp = 1000;

} // namespace

TSoakFlood::TSoakFlood(TEventLoop& loop, TPamphletPublisher& publisher, std::vector<std::string> paths,
                       unsigned rate, std::chrono::seconds duration, std::FILE* output)
    : FLoop(loop), FPublisher(publisher), FPaths(std::move(paths)), FRate(rate), FOutput(output),
      FStart(TClock::now()), FEnd(FStart + duration), FTimer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    if (FTimer < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a timer");
    const itimerspec schedule{{0, kTickNs}, {0, kTickNs}};
    if (timerfd_settime(FTimer, 0, &schedule, nullptr) != 0) {
        const int error = errno;
        close(FTimer);
        throw std::system_error(error, std::generic_category(), "cannot start the timer");
    }
    FLoop.Watch(FTimer, [this] { OnTimer(); });
}

TSoakFlood::~TSoakFlood() {
    FLoop.Unwatch(FTimer);
    close(FTimer);
}

void TSoakFlood::OnTimer() {
    std::uint64_t expirations = 0;
    if (read(FTimer, &expirations, sizeof expirations) != sizeof expirations)
        return;
    const TClock::time_point now = TClock::now();
    if (now >= FEnd) {
        Finish();
        return;
    }
    // The pattern of eight; the pamphlets due by now are counted from the start, so the rate holds
    // however the wake-ups fall.
    using enum TKind;
    static constexpr TKind kPattern[] = {Sound, Torn, Sound, Cut, Sound, Torn, Sound, BadChecksum};
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - FStart).count();
    const auto due = static_cast<std::uint64_t>(elapsed) * FRate / 1'000'000;
    for (std::uint64_t n = 0; FWritten < due && n < kMaxCatchUp; ++n)
        WriteOne(kPattern[FWritten % std::size(kPattern)]);
}

void TSoakFlood::WriteOne(TKind kind) {
    std::string path = FPaths[FWritten % FPaths.size()];
    TPamphletFaults faults;
    switch (kind) {
    case TKind::Sound:
        FPublisher.Show(std::move(path));
        break;
    case TKind::Torn:
        FPublisher.ShowTorn(std::move(path), kTornPause);
        break;
    case TKind::Cut: {
        // Cut anywhere from the first byte to the end of the path, short of the header now and then.
        faults.CutAt = 1 + (FWritten * 13) % (kPamphletHeaderSize + path.size());
        FPublisher.ShowFaulty(std::move(path), faults);
        break;
    }
    case TKind::BadChecksum:
        faults.WrongChecksum = true;
        FPublisher.ShowFaulty(std::move(path), faults);
        break;
    }
    ++Count(kind);
    ++FWritten;
}

void TSoakFlood::Finish() {
    const std::string& last = FPaths[FWritten % FPaths.size()];
    FPublisher.Show(last);
    ++Count(TKind::Sound);
    ++FWritten;
    const double seconds = std::chrono::duration<double>(TClock::now() - FStart).count();
    const auto count = [this](TKind kind) { return static_cast<unsigned long long>(Count(kind)); };
    std::fprintf(FOutput,
                 "soak %llu pamphlets in %.2f s: %.0f a second; sound %llu, torn %llu, cut %llu, "
                 "bad checksum %llu\nlast %s\n",
                 static_cast<unsigned long long>(FWritten), seconds, static_cast<double>(FWritten) / seconds,
                 count(TKind::Sound), count(TKind::Torn), count(TKind::Cut), count(TKind::BadChecksum),
                 last.c_str());
    std::fflush(FOutput);
    FLoop.Stop();
}

} // namespace glance::host
