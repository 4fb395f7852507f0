/*
 * Runs an action's handlers in a fixed order and, for callers in the event loop, turns what they
 * throw into a message box.
 */
#include "preview/TActionRule.h"

#include "base/ExceptionReport.h"
#include "preview/TAction.h"
#include "preview/TErrorBox.h"

namespace glance {

void TActionRule::Execute(TAction& action) {
    if (action.OnUpdate)
        action.OnUpdate();
    // Asked only after the update handler, which may have just enabled or disabled the action.
    if (!action.isEnabled())
        return;
    // Flipped before the execute handler, which so sees the new check; the flip stays if that
    // handler throws.
    if (action.AutoCheck())
        action.setChecked(!action.isChecked());
    if (action.OnExecute)
        action.OnExecute();
}

void TActionRule::ExecuteFromEvent(TAction& action) noexcept {
    try {
        Execute(action);
    } catch (...) {
        ShowInDefaultHandler(action.Owner(), std::current_exception());
    }
}

void TActionRule::ShowInDefaultHandler(QWidget* owner, const std::exception_ptr& exception) noexcept {
    try {
        const TExceptionInfo info = DescribeException(exception);
        TErrorBox::Show(owner, QStringLiteral("Glance"),
                        QString::fromStdU16String(DefaultHandlerText(info.Message)));
    } catch (...) {
        // Only running out of memory gets here; there is no better place left to tell it.
    }
}

} // namespace glance
