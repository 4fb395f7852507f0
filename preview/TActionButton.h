#pragma once

#include <QToolButton>

namespace glance {

class TAction;

// A toolbar button of an action: shows the action's picture and button caption, drawn pressed while
// the action is checked, and executes the action by the rule when clicked (Qt's own toggling and
// triggering are bypassed, so a click flips the check exactly once).
class TActionButton : public QToolButton {
    Q_OBJECT
public:
    TActionButton(TAction& action, QWidget* toolbar);

    TAction& Action() const { return FAction; }

protected:
    void nextCheckState() override;

private:
    TAction& FAction;
};

} // namespace glance
