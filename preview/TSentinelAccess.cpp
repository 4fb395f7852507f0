#include "preview/TSentinelAccess.h"

#include <exception>
#include <utility>

namespace glance {

struct TSentinelAccess::TPendingCall {
    enum class TState { Queued, Running, Done, Cancelled };

    explicit TPendingCall(TCall call) : Call(std::move(call)) {}

    TCall Call;
    TState State = TState::Queued; // guarded by FState
    std::exception_ptr Error;      // written by the main thread before State becomes Done
};

TSentinelAccess::TSentinelAccess(TWakeMainThread wake) : FWakeMainThread(std::move(wake)) {}

// ---- main thread ------------------------------------------------------------------------------------

void TSentinelAccess::SetSentinel(TVaneSentinelFile* sentinel) {
    const std::lock_guard lock(FState);
    FSentinel = sentinel;
}

TSentinelAccess::TMainScope::TMainScope(TSentinelAccess& access) : FAccess(access) {
    if (FAccess.FMainDepth++ > 0)
        return;
    std::unique_lock lock(FAccess.FState);
    while (FAccess.FHolder == THolder::Watcher) {
        if (FAccess.FQueue.empty()) {
            FAccess.FChanged.wait(lock);
            continue;
        }
        lock.unlock();
        FAccess.RunHandOvers();
        lock.lock();
    }
    FAccess.FHolder = THolder::Main;
    FTook = true;
}

TSentinelAccess::TMainScope::~TMainScope() {
    --FAccess.FMainDepth;
    if (!FTook)
        return;
    {
        const std::lock_guard lock(FAccess.FState);
        FAccess.FHolder = THolder::None;
    }
    FAccess.FChanged.notify_all();
}

void TSentinelAccess::RunHandOvers() {
    // A call may end the window that owns this object; keep it until the loop is done.
    const std::shared_ptr<TSentinelAccess> self = shared_from_this();
    for (;;) {
        std::shared_ptr<TPendingCall> pending;
        {
            const std::lock_guard lock(FState);
            if (FQueue.empty())
                return;
            pending = std::move(FQueue.front());
            FQueue.pop_front();
            pending->State = TPendingCall::TState::Running;
            ++FRunningCalls;
        }
        // The watcher waiting for this call holds the access for the main thread meanwhile.
        ++FMainDepth;
        try {
            pending->Call();
        } catch (...) {
            pending->Error = std::current_exception();
        }
        --FMainDepth;
        {
            const std::lock_guard lock(FState);
            pending->State = TPendingCall::TState::Done;
            --FRunningCalls;
        }
        FChanged.notify_all();
    }
}

void TSentinelAccess::Close() {
    std::unique_lock lock(FState);
    FClosed = true;
    FSentinel = nullptr;
    for (const std::shared_ptr<TPendingCall>& pending : FQueue)
        pending->State = TPendingCall::TState::Cancelled;
    FQueue.clear();
    FChanged.notify_all();
    FWake.notify_all();
    // A holding watcher whose call the main thread is running is not reading; any other one is, or is
    // about to notice the close, and lets go at once.
    FChanged.wait(lock, [this] { return FHolder != THolder::Watcher || FRunningCalls > 0; });
}

bool TSentinelAccess::WaitForWatchers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FState);
    return FChanged.wait_for(lock, timeout, [this] { return FWatchers == 0; });
}

// ---- watcher threads --------------------------------------------------------------------------------

TSentinelAccess::TWatcherScope::TWatcherScope(TSentinelAccess& access) : FAccess(access) {
    std::unique_lock lock(FAccess.FState);
    FHeld = FAccess.TakeForWatcher(lock);
}

TSentinelAccess::TWatcherScope::~TWatcherScope() {
    if (FHeld)
        FAccess.ReleaseForWatcher(*this);
}

bool TSentinelAccess::TakeForWatcher(std::unique_lock<std::mutex>& lock) {
    FChanged.wait(lock, [this] { return FHolder == THolder::None || FClosed; });
    if (FClosed)
        return false;
    FHolder = THolder::Watcher;
    return true;
}

void TSentinelAccess::ReleaseForWatcher(TWatcherScope& scope) {
    {
        const std::lock_guard lock(FState);
        FHolder = THolder::None;
        scope.FHeld = false;
    }
    FChanged.notify_all();
}

TVaneSentinelFile* TSentinelAccess::Sentinel(const TWatcherScope&) {
    const std::lock_guard lock(FState);
    return FClosed ? nullptr : FSentinel;
}

bool TSentinelAccess::Pause(TWatcherScope& scope, std::chrono::milliseconds duration) {
    ReleaseForWatcher(scope);
    std::unique_lock lock(FState);
    if (FWake.wait_for(lock, duration, [this] { return FClosed; }))
        return false;
    scope.FHeld = TakeForWatcher(lock);
    return scope.FHeld;
}

bool TSentinelAccess::HandOver(TWatcherScope&, TCall call) {
    const auto pending = std::make_shared<TPendingCall>(std::move(call));
    {
        std::unique_lock lock(FState);
        if (FClosed)
            return false;
        FQueue.push_back(pending);
        // Under the lock, so never after Close. A main thread waiting for the access runs the call
        // itself, and the run the wake brings then finds nothing left.
        FWakeMainThread();
        FChanged.notify_all();
        FChanged.wait(lock, [&pending] {
            return pending->State == TPendingCall::TState::Done ||
                   pending->State == TPendingCall::TState::Cancelled;
        });
        if (pending->State == TPendingCall::TState::Cancelled)
            return false;
    }
    if (pending->Error)
        std::rethrow_exception(pending->Error);
    return true;
}

void TSentinelAccess::EnterWatcher() {
    const std::lock_guard lock(FState);
    ++FWatchers;
}

void TSentinelAccess::LeaveWatcher() {
    {
        const std::lock_guard lock(FState);
        --FWatchers;
    }
    FChanged.notify_all();
}

} // namespace glance
