#include "preview/TActionButton.h"

#include "preview/TAction.h"
#include "preview/TActionRule.h"

namespace glance {

TActionButton::TActionButton(TAction& action, QWidget* toolbar) : QToolButton(toolbar), FAction(action) {
    setDefaultAction(&action);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

// A click lands here for checkable and plain buttons alike; the action's change then updates the
// button's checked look.
void TActionButton::nextCheckState() {
    TActionRule::ExecuteFromEvent(FAction);
}

} // namespace glance
