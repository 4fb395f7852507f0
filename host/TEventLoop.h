#pragma once

#include <functional>
#include <vector>

namespace glance::host {

// The host's one loop: waits on every watched descriptor and on SIGINT, SIGTERM and SIGHUP at once, so
// input, timers, the window and a request to end are handled one at a time without races. The signals
// are blocked from construction on and taken from a signalfd; one that arrives before Run is kept and
// ends the loop at once. Descriptors stay owned by whoever watches them.
class TEventLoop {
public:
    using THandler = std::function<void()>;

    // Throws std::system_error when the signals cannot be redirected.
    TEventLoop();
    ~TEventLoop();
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    // Calls onReady whenever fd is readable, has hung up or failed; the handler must read, or Unwatch.
    void Watch(int fd, THandler onReady);
    void Unwatch(int fd);
    // Ends Run once the handler now running returns.
    void Stop() { FStopped = true; }
    // Dispatches until Stop or a signal. Handlers' exceptions pass to the caller.
    void Run();

private:
    struct TWatch {
        int Fd;
        THandler OnReady;
    };

    int FSignalFd;
    std::vector<TWatch> FWatches;
    bool FStopped = false;
};

} // namespace glance::host
