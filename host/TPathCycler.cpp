/*
 * Drives the publisher from a timerfd: the constructor shows the first path, then starts the timer
 * and registers OnTimer with the loop, which shows the next path at a wake-up until the destructor
 * unregisters and closes the timer.
 */
#include "host/TPathCycler.h"

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace glance::host {

TPathCycler::TPathCycler(TEventLoop& loop, TPamphletPublisher& publisher, std::vector<std::string> paths,
                         std::chrono::milliseconds interval)
    : FLoop(loop), FPublisher(publisher), FPaths(std::move(paths)),
      FTimer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    if (FTimer < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a timer");
    try {
        ShowNext();
        // The nanoseconds of a timespec must stay below one second, so 2500 ms is split into 2 s
        // and 500000000 ns.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval);
        const timespec period{seconds.count(), std::chrono::nanoseconds(interval - seconds).count()};
        const itimerspec schedule{period, period};
        if (timerfd_settime(FTimer, 0, &schedule, nullptr) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot start the timer");
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close(FTimer);
        throw;
    }
    FLoop.Watch(FTimer, [this] { OnTimer(); });
}

TPathCycler::~TPathCycler() {
    // Unwatched before it is closed, since the system may give the number of a closed descriptor
    // to another file.
    FLoop.Unwatch(FTimer);
    close(FTimer);
}

void TPathCycler::OnTimer() {
    // Ticks missed while the host was busy are dropped: one pamphlet per wake-up.
    std::uint64_t expirations = 0;
    if (read(FTimer, &expirations, sizeof expirations) == sizeof expirations)
        ShowNext();
}

void TPathCycler::ShowNext() {
    FPublisher.Show(FPaths[FNext]);
    // Advances only after Show has returned; with three paths FNext goes 0, 1, 2, 0.
    FNext = (FNext + 1) % FPaths.size();
}

} // namespace glance::host
