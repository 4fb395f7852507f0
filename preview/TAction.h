#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

namespace glance {

// One action of the main window, as a row of its actions table describes it.
struct TActionSpec {
    QString Name;
    QString Caption; // an ampersand marks the access key
    bool AutoCheck = false;
    int ImageIndex = -1; // into TmodMain's imlMain; -1 for none
    QKeySequence Shortcut;
    QList<QKeySequence> SecondaryShortcuts;
    QString Hint;
    QString ButtonCaption; // the caption of its toolbar button; empty when it has none
};

// An action of the main window. Qt's checkable state stands for AutoCheck, so that a toolbar button
// draws a checked action pressed; but Qt never flips or triggers it itself: toolbar buttons, shortcuts,
// the start timer and remote commands all execute it through TActionRule. Owned by the main window.
class TAction : public QAction {
    Q_OBJECT
public:
    // Enabled and unchecked. Its shortcuts act in every window of the program.
    TAction(const TActionSpec& spec, QWidget* owner);

    const QString& Name() const { return FSpec.Name; }
    bool AutoCheck() const { return FSpec.AutoCheck; }
    int ImageIndex() const { return FSpec.ImageIndex; }
    const QKeySequence& Shortcut() const { return FSpec.Shortcut; }
    const QList<QKeySequence>& SecondaryShortcuts() const { return FSpec.SecondaryShortcuts; }
    const QString& Hint() const { return FSpec.Hint; }
    QString Category() const { return QStringLiteral("View"); }
    // The window whose default handler shows what leaves this action's handlers.
    QWidget* Owner() const { return FOwner; }

    // The handlers; either may be empty. They run on the main thread and may raise.
    std::function<void()> OnExecute;
    std::function<void()> OnUpdate;

protected:
    bool event(QEvent* event) override;

private:
    TActionSpec FSpec;
    QWidget* FOwner;
};

} // namespace glance
