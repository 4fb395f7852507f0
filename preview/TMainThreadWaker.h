#pragma once

#include <QObject>
#include <functional>

namespace glance {

// Has the main thread run a handler soon, when asked from any thread. What the handler is to do travels
// beside it, under the caller's own lock (the hand-over queue of TSentinelAccess): nothing but an empty
// event passes through Qt's event queue, so a sanitizer that cannot see Qt's own locks sees the whole
// exchange. Lives in the main thread; wakes that arrive after it is gone are dropped with it.
class TMainThreadWaker : public QObject {
    Q_OBJECT
public:
    // handler runs on the main thread, once for one or more wakes.
    TMainThreadWaker(QObject* owner, std::function<void()> handler);

    // Thread-safe; returns at once.
    void Wake();

protected:
    // Every event of this object is a wake: it has no children, timers or properties.
    bool event(QEvent* event) override;

private:
    const std::function<void()> FHandler;
};

} // namespace glance
