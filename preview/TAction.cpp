#include "preview/TAction.h"

#include "preview/TActionRule.h"

#include <QEvent>
#include <QWidget>

namespace glance {

TAction::TAction(const TActionSpec& spec, QWidget* owner) : QAction(owner), FSpec(spec), FOwner(owner) {
    setObjectName(spec.Name);
    setText(spec.Caption);
    // A toolbar button shows the icon text with its access key; the action's own caption stays.
    setIconText(spec.ButtonCaption.isEmpty() ? spec.Caption : spec.ButtonCaption);
    if (!spec.Hint.isEmpty())
        setToolTip(spec.Hint);
    setCheckable(spec.AutoCheck);
    // Qt takes one entry per key: the same key given as shortcut and as secondary shortcut would make
    // it ambiguous, and an ambiguous key executes nothing.
    QList<QKeySequence> keys;
    for (const QKeySequence& key : QList<QKeySequence>{spec.Shortcut} + spec.SecondaryShortcuts)
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    setShortcuts(keys);
    setShortcutContext(Qt::ApplicationShortcut);
}

bool TAction::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        TActionRule::ExecuteFromEvent(*this);
        return true;
    }
    return QAction::event(event);
}

} // namespace glance
