#pragma once

// Who may touch the sentinel object when. The object is not safe for two threads at once, and two kinds
// of thread use it: the main thread (the window's reads, the Refresh action, the application of a
// pamphlet) and the watchers (their reads; a watcher being stopped may still read while the next one
// starts). One holder at a time:
//   - a watcher holds it for each read and keeps it while the main thread runs a hand-over for it (a call
//     the watcher waits for), so the main thread may touch the object inside the call;
//   - the main thread holds it for its own reads; while a watcher holds it, the main thread first runs
//     that watcher's queued hand-overs, so it never waits for a watcher that waits for it.
// Closing (the window's end) cancels queued hand-overs, wakes sleeping watchers and waits out a read in
// progress; from then on no watcher touches the sentinel object or posts another call.
//
// Shared by the window and its watchers (shared_ptr): it lives as long as the last of them.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace glance {

class TVaneSentinelFile;

class TSentinelAccess : public std::enable_shared_from_this<TSentinelAccess> {
public:
    using TCall = std::function<void()>;
    // Asks the main thread to call RunHandOvers soon. Called from watcher threads, never after Close.
    using TWakeMainThread = std::function<void()>;

    explicit TSentinelAccess(TWakeMainThread wake);
    TSentinelAccess(const TSentinelAccess&) = delete;
    TSentinelAccess& operator=(const TSentinelAccess&) = delete;

    // ---- main thread ----

    // The object that watchers read; set once it exists, before any watcher starts.
    void SetSentinel(TVaneSentinelFile* sentinel);

    // Holds the access on the main thread for its lifetime. Nested scopes, and scopes inside a hand-over
    // (whose watcher holds the access for the main thread), take nothing more. Taking it may first run
    // the hand-overs a watcher has queued, which change what the window shows: read what the scope
    // guards only after it has begun.
    class TMainScope {
    public:
        explicit TMainScope(TSentinelAccess& access);
        ~TMainScope();
        TMainScope(const TMainScope&) = delete;
        TMainScope& operator=(const TMainScope&) = delete;

    private:
        TSentinelAccess& FAccess;
        bool FTook = false;
    };

    // Runs the hand-overs queued by the holding watcher, in order.
    void RunHandOvers();

    // After it, no watcher touches the sentinel object or posts a call; hand-overs not yet running are
    // cancelled. Waits only while a watcher is inside a read.
    void Close();

    // Waits up to timeout for every watcher thread to have left; true when none is left.
    bool WaitForWatchers(std::chrono::milliseconds timeout);

    // ---- watcher threads ----

    // Holds the access for a watcher from its construction (waiting for its turn) to its end, except
    // while the watcher pauses.
    class TWatcherScope {
    public:
        explicit TWatcherScope(TSentinelAccess& access);
        ~TWatcherScope();
        TWatcherScope(const TWatcherScope&) = delete;
        TWatcherScope& operator=(const TWatcherScope&) = delete;

        // False when the access was closed before this watcher's turn came.
        bool Held() const { return FHeld; }

    private:
        friend class TSentinelAccess;
        TSentinelAccess& FAccess;
        bool FHeld = false;
    };

    // The sentinel object for the holding watcher to read; null once the access is closed.
    TVaneSentinelFile* Sentinel(const TWatcherScope& scope);

    // Lets go of the access for duration and takes it back; only Close wakes the watcher early. False
    // when the access was closed (the scope then holds nothing).
    bool Pause(TWatcherScope& scope, std::chrono::milliseconds duration);

    // Has the main thread run call and waits until it has run; an exception from the call is raised
    // again here. False when the access was closed before the call could run.
    bool HandOver(TWatcherScope& scope, TCall call);

    // A watcher thread counts from before it starts until its last touch of this object.
    void EnterWatcher();
    void LeaveWatcher();

private:
    struct TPendingCall;
    enum class THolder { None, Watcher, Main };

    // Watcher side of taking and letting go; FState is locked by the caller.
    bool TakeForWatcher(std::unique_lock<std::mutex>& lock);
    void ReleaseForWatcher(TWatcherScope& scope);

    const TWakeMainThread FWakeMainThread;

    std::mutex FState;                // guards every field below but FMainDepth
    std::condition_variable FChanged; // holder, queue, calls, watcher count or closing changed
    std::condition_variable FWake;    // closing, for pausing watchers
    THolder FHolder = THolder::None;
    TVaneSentinelFile* FSentinel = nullptr;
    bool FClosed = false;
    std::deque<std::shared_ptr<TPendingCall>> FQueue;
    std::size_t FRunningCalls = 0;
    std::size_t FWatchers = 0;

    // Main thread only: how deep the main thread is in scopes and hand-overs.
    int FMainDepth = 0;
};

} // namespace glance
