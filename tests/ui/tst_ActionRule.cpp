// The rule for executing an action and the default handler, through each way an action is executed:
// the rule itself, a toolbar button, a shortcut (in any window, also in full screen).

#include "UiTestSupport.h"
#include "base/EError.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/TActionButton.h"
#include "preview/TActionRule.h"

#include <QApplication>
#include <QTest>
#include <QToolBar>

using namespace glance;
using namespace glance::test;

namespace {

TActionButton* ButtonOf(QToolBar* toolbar, const TAction* action) {
    for (TActionButton* button : toolbar->findChildren<TActionButton*>())
        if (&button->Action() == action)
            return button;
    return nullptr;
}

TActionSpec TestSpec(bool autoCheck) {
    TActionSpec spec;
    spec.Name = QStringLiteral("actTest");
    spec.Caption = QStringLiteral("&Test");
    spec.AutoCheck = autoCheck;
    return spec;
}

} // namespace

class TestActionRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void ruleRunsUpdateFlipAndExecute_data() {
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<int>("update"); // -1 none, 0 disables, 1 enables
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<bool>("executed");
        QTest::newRow("plain") << false << true << -1 << false << true;
        QTest::newRow("AutoCheck flips before the handler") << true << true << -1 << true << true;
        QTest::newRow("disabled does nothing") << true << false << -1 << false << false;
        QTest::newRow("update disables first") << true << true << 0 << false << false;
        QTest::newRow("update enables first") << false << false << 1 << false << true;
    }
    void ruleRunsUpdateFlipAndExecute() {
        QFETCH(bool, autoCheck);
        QFETCH(bool, enabledBefore);
        QFETCH(int, update);
        QFETCH(bool, flipped);
        QFETCH(bool, executed);
        QWidget owner;
        TAction action(TestSpec(autoCheck), &owner);
        action.setEnabled(enabledBefore);
        if (update >= 0)
            action.OnUpdate = [&] { action.setEnabled(update == 1); };
        int executions = 0;
        bool checkedInHandler = false;
        action.OnExecute = [&] {
            ++executions;
            checkedInHandler = action.isChecked();
        };

        TActionRule::Execute(action);

        QCOMPARE(action.isChecked(), flipped);
        QCOMPARE(executions, executed ? 1 : 0);
        QCOMPARE(checkedInHandler, flipped && executed);
    }

    // The rule passes a handler's exception on; from the event loop's callers it goes to the default
    // handler instead, and the program goes on.
    void exceptionsStopAtTheDefaultHandler() {
        QWidget owner;
        TAction action(TestSpec(true), &owner);
        action.OnExecute = [] { throw EConvertError(u"broken"); };
        QVERIFY_THROWS_EXCEPTION(EConvertError, TActionRule::Execute(action));

        const TMessageBoxCloser closer;
        TActionRule::ExecuteFromEvent(action);
        QCOMPARE(closer.Boxes().size(), 1);
        QCOMPARE(closer.Boxes()[0].Owner, &owner);
        // Nothing is undone: both executions flipped the check.
        QVERIFY(!action.isChecked());
    }

    void defaultHandlerAddsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "No host"
                                << "No host.";
        QTest::newRow("question mark") << "Any host?"
                                       << "Any host?.";
        QTest::newRow("digit, code above 46") << "Error 5"
                                              << "Error 5.";
        QTest::newRow("slash, code 47") << "a/"
                                        << "a/.";
        QTest::newRow("exclamation mark") << "Stop!"
                                          << "Stop!";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("comma, code 44") << "so,"
                                        << "so,";
        QTest::newRow("empty") << ""
                               << "";
    }
    void defaultHandlerAddsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QWidget owner;
        const TMessageBoxCloser closer;
        TActionRule::ShowInDefaultHandler(&owner,
                                          std::make_exception_ptr(EConvertError(message.toStdU16String())));
        QCOMPARE(closer.Boxes().size(), 1);
        QCOMPARE(closer.Boxes()[0].Caption, QStringLiteral("Glance"));
        QCOMPARE(closer.Boxes()[0].Icon, QMessageBox::Critical);
        QCOMPARE(closer.Boxes()[0].Text, shown);
    }

    // A click flips the check once (Qt's own toggle is not added to the rule's); a second click flips
    // it back and hides the window again.
    void toolbarButtonsExecuteByTheRule() {
        const TGlanceWindows windows;
        TfrmMain& main = windows.Main();
        main.show();
        TActionButton* sentinel = ButtonOf(main.acttbToolwindows, main.actViewSentinel);
        QVERIFY(sentinel);
        QTest::mouseClick(sentinel, Qt::LeftButton);
        QVERIFY(main.actViewSentinel->isChecked());
        QVERIFY(sentinel->isChecked());
        QVERIFY(windows.InfoSentinel().isVisible());
        QTest::mouseClick(sentinel, Qt::LeftButton);
        QVERIFY(!main.actViewSentinel->isChecked());
        QVERIFY(!sentinel->isChecked());
        QVERIFY(!windows.InfoSentinel().isVisible());

        // A plain button's handler runs once; without a host it raises, and the default handler shows it.
        const TMessageBoxCloser closer;
        QTest::mouseClick(ButtonOf(main.acttbMain, main.actRefresh), Qt::LeftButton);
        QCOMPARE(closer.Boxes().size(), 1);
    }

    // Shortcuts act in every window of the program, the information windows and full screen included.
    void shortcutsWorkInEveryWindow() {
        const TGlanceWindows windows;
        TfrmMain& main = windows.Main();
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));

        QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(main.actViewSentinel->isChecked());
        QVERIFY(windows.InfoSentinel().isVisible());

        windows.InfoSentinel().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&windows.InfoSentinel()));
        QTest::keyClick(&windows.InfoSentinel(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(main.actViewImageInfo->isChecked());
        QVERIFY(windows.InfoFreeImage().isVisible());

        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(main.windowFlags() & Qt::FramelessWindowHint);
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!main.actViewSentinel->isChecked());
        QVERIFY(!windows.InfoSentinel().isVisible());
        // F5 without a host: the default handler, once.
        const TMessageBoxCloser closer;
        QTest::keyClick(&main, Qt::Key_F5);
        QCOMPARE(closer.Boxes().size(), 1);
    }
};

QTEST_MAIN(TestActionRule)
#include "tst_ActionRule.moc"
