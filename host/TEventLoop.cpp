/*
 * Waits with poll on the signalfd and the watched descriptors, and calls the handlers of the ready
 * ones one after another in the calling thread. Handlers may add or remove watches while Run is
 * going, so the poll list is rebuilt from FWatches in every round. FStopped is not cleared again:
 * after Stop, another Run returns at once.
 */
#include "host/TEventLoop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace glance::host {

namespace {

sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

TEventLoop::TEventLoop() {
    const sigset_t signals = EndingSignals();
    // Blocking comes first: an unblocked signal would take its default action and kill the process
    // instead of waiting in the signalfd.
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot block signals");
    FSignalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (FSignalFd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a signalfd");
}

TEventLoop::~TEventLoop() {
    close(FSignalFd);
}

void TEventLoop::Watch(int fd, THandler onReady) {
    FWatches.push_back({fd, std::move(onReady)});
}

void TEventLoop::Unwatch(int fd) {
    std::erase_if(FWatches, [fd](const TWatch& watch) { return watch.Fd == fd; });
}

void TEventLoop::Run() {
    std::vector<pollfd> polled;
    while (!FStopped) {
        polled.assign(1, pollfd{FSignalFd, POLLIN, 0});
        for (const TWatch& watch : FWatches)
            polled.push_back({watch.Fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll failed");
        }
        // The signal entry is looked at first, so a request to end wins over input that is ready
        // in the same round.
        if (polled[0].revents != 0)
            return;
        // A handler may change the watches; look each ready descriptor up again before calling it.
        for (std::size_t i = 1; i < polled.size() && !FStopped; ++i) {
            if (polled[i].revents == 0)
                continue;
            const auto watch = std::find_if(FWatches.begin(), FWatches.end(),
                                            [&](const TWatch& w) { return w.Fd == polled[i].fd; });
            if (watch != FWatches.end()) {
                // The copy keeps the function alive if the handler unwatches itself or adds a
                // watch that moves the storage of FWatches.
                const THandler handler = watch->OnReady;
                handler();
            }
        }
    }
}

} // namespace glance::host
