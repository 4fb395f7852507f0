/*
 * Turns a wake into a handler call in this object's own thread by posting itself an event.
 */
#include "preview/TMainThreadWaker.h"

#include <QCoreApplication>
#include <QEvent>

namespace glance {

TMainThreadWaker::TMainThreadWaker(QObject* owner, std::function<void()> handler)
    : QObject(owner), FHandler(std::move(handler)) {}

void TMainThreadWaker::Wake() {
    // The event queue takes ownership of the event and deletes it.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool TMainThreadWaker::event(QEvent*) {
    FHandler();
    return true;
}

} // namespace glance
