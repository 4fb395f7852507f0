#include "preview/TMainActions.h"

#include <QWidget>

namespace glance {

namespace {

std::array<TActionSpec, TMainActions::kCount> ActionsTable() {
    const QKeySequence ctrlShiftZ(QStringLiteral("Ctrl+Shift+Z"));
    // Name, caption, AutoCheck, picture, shortcut, secondary shortcuts, hint, toolbar button caption.
    return {{
        {"actRefresh", "&Refresh", false, 0, QKeySequence(Qt::Key_F5), {}, {}, "&Refresh"},
        {"actAutorefresh", "&Autorefresh", true, 1, {}, {}, {}, "&Autorefresh"},
        {"actActivateQuillon", "Quillon", false, 2, ctrlShiftZ, {ctrlShiftZ}, "Activate Quillon", "&Quillon"},
        {"actViewSentinel",
         "&Sentinel",
         true,
         -1,
         {},
         {QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
         {},
         "&Sentinel"},
        {"actViewImageInfo",
         "&Image Info",
         true,
         -1,
         {},
         {QKeySequence(QStringLiteral("Ctrl+Shift+I"))},
         {},
         "&Image Info"},
        {"actViewFullScreen",
         "&Full screen",
         false,
         -1,
         QKeySequence(QStringLiteral("Ctrl+Shift+F")),
         {},
         {},
         {}},
    }};
}

} // namespace

TMainActions::TMainActions(QWidget* owner) : FActions{} {
    const auto table = ActionsTable();
    for (std::size_t i = 0; i < kCount; ++i) {
        FActions[i] = new TAction(table[i], owner);
        // Shortcuts act only for actions that belong to a widget; the window keeps them all, also
        // those without a toolbar button and while the toolbars are hidden.
        owner->addAction(FActions[i]);
    }
}

TAction* TMainActions::Find(const QString& name) const {
    for (TAction* action : FActions)
        if (action->Name() == name)
            return action;
    return nullptr;
}

} // namespace glance
