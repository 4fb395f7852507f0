#pragma once

#include "preview/TSentinelAccess.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace glance {

class TWatcher;

// What a watcher has the main thread do: the three synchronous calls. Each runs on the main thread
// while the watcher waits; an exception from it is raised again on the watcher.
class TWatcherCalls {
public:
    // The update call: applies the pamphlet the watcher has just read.
    virtual void WatcherUpdate() = 0;
    // The error call: shows the exception that ends the watcher, then resets the sentinel object.
    virtual void WatcherError(const std::u16string& errClass, const std::u16string& errMsg) = 0;
    // The end call, the last one of every watcher that ends while its window lives.
    virtual void WatcherEnded(const TWatcher& watcher) = 0;

protected:
    ~TWatcherCalls() = default;
};

// The auto-refresh watcher: a thread that waits for new pamphlets and has each applied on the main
// thread, until it is asked to stop. It touches nothing but the sentinel object (through the access)
// and frees itself when its procedure has ended; the window keeps a reference only to ask it to stop.
class TWatcher : public std::enable_shared_from_this<TWatcher> {
public:
    static constexpr std::uint32_t TimeoutMs = 1000;
    static constexpr std::uint32_t PollIntervalMs = 100;

    // Created suspended. calls must stay valid until the access is closed.
    TWatcher(std::shared_ptr<TSentinelAccess> access, TWatcherCalls& calls);

    // Starts the thread. Throws std::system_error when no thread can be made.
    void Start();
    // Sets the stop flag, which the watcher tests at the top of each pass; does not wait.
    void RequestStop() { FStop.store(true); }

private:
    enum class TPass { Updated, TimedOut, Closed };

    void Execute() noexcept;
    bool Loop(TSentinelAccess::TWatcherScope& scope);
    TPass WaitForUpdate(TSentinelAccess::TWatcherScope& scope);
    bool ReportError(TSentinelAccess::TWatcherScope& scope, const std::exception_ptr& error);

    const std::shared_ptr<TSentinelAccess> FAccess;
    TWatcherCalls& FCalls;
    std::atomic<bool> FStop{false};
    // The exception that ended the watcher: its class name and its bare message.
    std::u16string ErrClass;
    std::u16string ErrMsg;
};

} // namespace glance
