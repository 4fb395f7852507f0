#pragma once

#include <exception>

class QWidget;

namespace glance {

class TAction;

// The one rule by which an action is executed, whoever asks: a toolbar button, a shortcut, the start
// timer or a remote command of the host.
class TActionRule {
public:
    // Runs the action's update handler, where it has one; then, if the action is enabled, flips its
    // check when it has AutoCheck and runs its execute handler. A disabled action does nothing. An
    // exception from a handler passes on to the caller.
    static void Execute(TAction& action);

    // Execute for callers that the event loop runs (buttons, shortcuts, the start timer): an exception
    // that leaves a handler goes to the default handler of the action's owner, and no further.
    static void ExecuteFromEvent(TAction& action) noexcept;

    // The application's default handler: a message box owned by owner, captioned "Glance", with the
    // error icon and the exception's message, a full stop added when its last character's code is
    // above the full stop's. The program goes on; nothing is undone.
    static void ShowInDefaultHandler(QWidget* owner, const std::exception_ptr& exception) noexcept;
};

} // namespace glance
