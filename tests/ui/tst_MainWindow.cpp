// The main window as it is built: the actions table, the layout and its state after creation, the
// pictures of the data module, full screen, the error line's double click, and the switch between the
// host and the preview.

#include "UiTestSupport.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/M_Main.h"
#include "preview/TActionButton.h"
#include "preview/TActionRule.h"
#include "preview/TCoolBar.h"
#include "preview/TErrorPanel.h"
#include "preview/TPaintBox.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using namespace glance;
using namespace glance::test;

namespace {

// Finds the button by the identity of its action, at any depth below the toolbar. A toolbar with
// no button for the action gives a null string, which compares equal to the empty texts in the
// table.
QString ButtonCaption(QToolBar* toolbar, const TAction* action) {
    for (TActionButton* button : toolbar->findChildren<TActionButton*>())
        if (&button->Action() == action)
            return button->text();
    return {};
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Windows come and go with the tests; by default Qt would take the closing of the last one as
    // a reason to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // One row per action. index is the action's place in ActionManager.Actions(), so the order of
    // that list is under test as well; an image of -1 stands for no icon, and an empty toolbar for
    // an action with no button on either bar.
    void actionsAsTheTableGivesThem_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("button");
        QTest::newRow("Refresh") << 0 << "actRefresh"
                                 << "&Refresh" << false << 0 << "F5"
                                 << ""
                                 << ""
                                 << "main"
                                 << "&Refresh";
        QTest::newRow("Autorefresh") << 1 << "actAutorefresh"
                                     << "&Autorefresh" << true << 1 << ""
                                     << ""
                                     << ""
                                     << "main"
                                     << "&Autorefresh";
        // The same key stands in both shortcut columns, and the test expects Qt to hold it once.
        // The button has an accelerator that the action's own caption lacks.
        QTest::newRow("Quillon") << 2 << "actActivateQuillon"
                                 << "Quillon" << false << 2 << "Ctrl+Shift+Z"
                                 << "Ctrl+Shift+Z"
                                 << "Activate Quillon"
                                 << "main"
                                 << "&Quillon";
        QTest::newRow("Sentinel") << 3 << "actViewSentinel"
                                  << "&Sentinel" << true << -1 << ""
                                  << "Ctrl+Shift+S"
                                  << ""
                                  << "toolwindows"
                                  << "&Sentinel";
        QTest::newRow("Image Info") << 4 << "actViewImageInfo"
                                    << "&Image Info" << true << -1 << ""
                                    << "Ctrl+Shift+I"
                                    << ""
                                    << "toolwindows"
                                    << "&Image Info";
        QTest::newRow("Full screen") << 5 << "actViewFullScreen"
                                     << "&Full screen" << false << -1 << "Ctrl+Shift+F"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    }
    void actionsAsTheTableGivesThem() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, autoCheck);
        QFETCH(int, image);
        QFETCH(QString, shortcut);
        QFETCH(QString, secondary);
        QFETCH(QString, hint);
        QFETCH(QString, toolbar);
        QFETCH(QString, button);
        const TGlanceWindows windows(true);
        TfrmMain& main = windows.Main();
        // Three images, so the valid indexes are 0 to 2, the ones the first three rows use.
        QCOMPARE(windows.Module().imlMain().size(), 3);
        TAction* action = main.ActionManager.Actions()[static_cast<std::size_t>(index)];
        QCOMPARE(action->Name(), name);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->Category(), QStringLiteral("View"));
        QCOMPARE(action->AutoCheck(), autoCheck);
        QCOMPARE(action->isCheckable(), autoCheck);
        QVERIFY(!action->isChecked());
        QCOMPARE(action->ImageIndex(), image);
        QCOMPARE(action->icon().isNull(), image < 0);
        if (image >= 0)
            QVERIFY(action->icon().availableSizes().contains(QSize(16, 16)));
        QCOMPARE(action->Shortcut().toString(), shortcut);
        QCOMPARE(QKeySequence::listToString(action->SecondaryShortcuts()), secondary);
        QCOMPARE(action->Hint(), hint);
        // With this context a key works whichever of the application's windows is active, the
        // separate info windows included.
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        // The keys Qt acts on: each key once.
        QStringList keys;
        // Merges the two columns in order without repeats: an empty shortcut with Ctrl+Shift+S
        // gives one key, and Ctrl+Shift+Z in both columns gives one as well.
        for (const QString& key : {shortcut, secondary})
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        QCOMPARE(QKeySequence::listToString(action->shortcuts()), keys.join(QStringLiteral("; ")));
        // Both bars are checked for each action, so a button on the wrong bar fails as surely as a
        // missing one.
        QCOMPARE(ButtonCaption(main.acttbMain, action), toolbar == "main" ? button : QString());
        QCOMPARE(ButtonCaption(main.acttbToolwindows, action), toolbar == "toolwindows" ? button : QString());
        // Every action starts enabled but the switch to the host, which needs a sentinel file.
        QCOMPARE(action->isEnabled(), name != "actActivateQuillon");
    }

    void layoutAtStart() {
        const TGlanceWindows windows(true);
        TfrmMain& main = windows.Main();
        main.show();
        // The sizes below are settled only once the window is on screen and its layouts have run.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.size(), QSize(660, 382));
        QCOMPARE(main.windowTitle(), QStringLiteral("Glance"));
        QCOMPARE(main.clbrMain->height(), 33);
        QCOMPARE(main.acttbMain->width(), 285);
        QCOMPARE(main.acttbToolwindows->width(), 365);
        QCOMPARE(main.tbcPreview->count(), 1);
        QCOMPARE(main.tbcPreview->currentIndex(), 0);
        QVERIFY(main.pnlError->isVisible());
        QVERIFY(main.pnlError->text().isEmpty());
        QCOMPARE(main.pnlError->height(), 41);
        QCOMPARE(main.pnlError->alignment(), Qt::AlignCenter);
        QVERIFY(!main.WatcherRunning());
        QVERIFY(!windows.InfoSentinel().isVisible());
        QVERIFY(!windows.InfoFreeImage().isVisible());
        // The picture area lies inside the tab page with a margin of 3 on each side.
        QWidget* page = main.tbcPreview->currentWidget();
        // adjusted moves the far edges inwards, hence the negative values: a page of 100 x 50
        // would give a 94 x 44 area at (3, 3).
        QCOMPARE(main.pbxPicture->geometry(), page->rect().adjusted(3, 3, -3, -3));
        const QList<QSize> iconSizes = TmodMain::ApplicationIcon().availableSizes();
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
            QVERIFY(iconSizes.contains(size));
    }

    void fullScreenSharesTag_data() {
        QTest::addColumn<bool>("maximisedBefore");
        QTest::newRow("from a normal window") << false;
        QTest::newRow("from a maximised window") << true;
    }
    // Full screen is one action executed twice: the first run enters it, the second leaves it and
    // must bring back the state from before. Tag carries that state in between.
    void fullScreenSharesTag() {
        QFETCH(bool, maximisedBefore);
        const TGlanceWindows windows;
        TfrmMain& main = windows.Main();
        main.show();
        if (maximisedBefore)
            main.setWindowState(Qt::WindowMaximized);

        TActionRule::Execute(*main.actViewFullScreen);
        QVERIFY(main.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(main.windowFlags() & Qt::WindowStaysOnTopHint);
        // Full screen here is a maximised window without a frame, not Qt::WindowFullScreen.
        QCOMPARE(main.windowState(), Qt::WindowMaximized);
        QVERIFY(!main.clbrMain->isVisible());
        // Changing the flags of a visible QWidget window hides it, so it has to be shown again for
        // this to hold.
        QVERIFY(main.isVisible());
        // 2 and 0 are the values of Qt::WindowMaximized and Qt::WindowNoState.
        QCOMPARE(main.Tag(), maximisedBefore ? 2 : 0);

        TActionRule::Execute(*main.actViewFullScreen);
        QVERIFY(!(main.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(main.windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(main.windowState(), maximisedBefore ? Qt::WindowMaximized : Qt::WindowNoState);
        // A maximised window's size depends on the screen, so only the normal one is compared.
        if (!maximisedBefore)
            QCOMPARE(main.size(), QSize(660, 382));
        QVERIFY(main.clbrMain->isVisible());
        QVERIFY(main.isVisible());
    }

    void errorLineHidesOnDoubleClick() {
        const TGlanceWindows windows;
        TfrmMain& main = windows.Main();
        // isVisible() on a child is false while its window is hidden, so without this the check
        // below would pass whatever the click did.
        main.show();
        QTest::mouseDClick(main.pnlError, Qt::LeftButton);
        QVERIFY(!main.pnlError->isVisible());
    }

    // calls is the exact list of window operations expected, in order; an empty text means none at
    // all.
    void switchesBetweenHostAndPreview_data() {
        QTest::addColumn<bool>("hostWindowExists");
        QTest::addColumn<bool>("hostInFront");
        QTest::addColumn<QString>("calls"); // %1 stands for the preview's own window
        QTest::newRow("host in front: the preview comes forward") << true << true << "SetForegroundWindow %1";
        QTest::newRow("preview in front: the host is restored and comes forward")
            << true << false << "ShowWindowRestore 42, SetForegroundWindow 42";
        QTest::newRow("host window gone: nothing happens") << false << false << "";
    }
    void switchesBetweenHostAndPreview() {
        QFETCH(bool, hostWindowExists);
        QFETCH(bool, hostInFront);
        QFETCH(QString, calls);
        TFakeHost host;
        const TGlanceWindows windows;
        TfrmMain& main = windows.Main();
        TFakeWindowSystem display;
        // winId() creates the native window if need be, so the preview has an id although this
        // test never shows it.
        const auto own = static_cast<platform::THostWindow>(main.winId());
        display.Windows = {own};
        if (hostWindowExists)
            display.Windows.insert(42);
        // In the third row the host's window is missing and the preview is in front, so the only
        // window known to display is the preview's own.
        display.Foreground = hostInFront ? 42 : own;
        // From here on the window operations go to display, which collects them in Calls for the
        // comparison at the end.
        main.SetWindowOps(display.Ops());

        // Before a sentinel file is open the action is disabled and does nothing.
        TActionRule::Execute(*main.actActivateQuillon);
        QVERIFY(!main.actActivateQuillon->isEnabled());
        QVERIFY(display.Calls.isEmpty());

        // The pamphlet names 42 as its host window, the same number the data function writes in
        // calls. The Refresh below reads it and enables the action.
        host.Show(MakePicture("z.png", 4, 4), 0, 42);
        TActionRule::Execute(*main.actRefresh);
        QVERIFY(main.actActivateQuillon->isEnabled());
        TActionRule::Execute(*main.actActivateQuillon);
        // Calls is never emptied, so this also shows that Refresh made no window call of its own.
        // A text without %1 comes through arg unchanged.
        QCOMPARE(display.Calls.join(QStringLiteral(", ")), calls.arg(own));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
