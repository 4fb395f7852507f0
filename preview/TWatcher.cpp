#include "preview/TWatcher.h"

#include "base/ExceptionReport.h"
#include "sentinel/U_VaneSentinel2.h"

#include <chrono>
#include <thread>
#include <utility>

namespace glance {

TWatcher::TWatcher(std::shared_ptr<TSentinelAccess> access, TWatcherCalls& calls)
    : FAccess(std::move(access)), FCalls(calls) {}

void TWatcher::Start() {
    FAccess->EnterWatcher();
    try {
        // The thread holds the watcher until its procedure has ended; nothing joins it.
        std::thread([self = shared_from_this()] {
            self->Execute();
            self->FAccess->LeaveWatcher();
        }).detach();
    } catch (...) {
        FAccess->LeaveWatcher();
        throw;
    }
}

// The watcher procedure. Ends in the end call, unless the window has closed in the meantime, when
// nothing may reach it any more. No exception leaves the thread.
void TWatcher::Execute() noexcept {
    try {
        TSentinelAccess::TWatcherScope scope(*FAccess);
        if (!scope.Held())
            return;
        bool open = true; // false once the window has closed
        try {
            open = Loop(scope);
        } catch (...) {
            open = ReportError(scope, std::current_exception());
        }
        if (open)
            FAccess->HandOver(scope, [this] { FCalls.WatcherEnded(*this); });
    } catch (...) {
        // Only the end call itself gets here, by running out of memory: nothing is left to tell.
    }
}

bool TWatcher::Loop(TSentinelAccess::TWatcherScope& scope) {
    while (!FStop.load()) {
        switch (WaitForUpdate(scope)) {
        case TPass::Closed:
            return false;
        case TPass::Updated:
            if (!FAccess->HandOver(scope, [this] { FCalls.WatcherUpdate(); }))
                return false;
            break;
        case TPass::TimedOut:
            break;
        }
    }
    return true;
}

// The sentinel object's WaitForUpdate(TimeoutMs, PollIntervalMs), its reads one by one under the access:
// the first read at once, then after each read that delivers nothing either the end of the wait, once
// TimeoutMs have passed since it began, or a pause of PollIntervalMs. The object is fetched afresh for
// every read.
TWatcher::TPass TWatcher::WaitForUpdate(TSentinelAccess::TWatcherScope& scope) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        TVaneSentinelFile* sentinel = FAccess->Sentinel(scope);
        if (!sentinel)
            return TPass::Closed;
        if (sentinel->Refresh())
            return TPass::Updated;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(TimeoutMs))
            return TPass::TimedOut;
        if (!FAccess->Pause(scope, std::chrono::milliseconds(PollIntervalMs)))
            return TPass::Closed;
    }
}

// An exception that carries a message is shown by the error call; any other kind ends the watcher
// quietly. False when the window has closed.
bool TWatcher::ReportError(TSentinelAccess::TWatcherScope& scope, const std::exception_ptr& error) {
    try {
        const TExceptionInfo info = DescribeException(error);
        if (!info.HasMessage)
            return true;
        ErrClass = info.ClassName;
        ErrMsg = info.Message;
        return FAccess->HandOver(scope, [this] { FCalls.WatcherError(ErrClass, ErrMsg); });
    } catch (...) {
        // The error call failed in its turn; the end call still follows.
        return true;
    }
}

} // namespace glance
