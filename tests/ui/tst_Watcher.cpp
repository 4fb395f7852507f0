// The Autorefresh action and its watcher: start-up with and without a host, the states Off, On, Stopping
// and Failing with their transitions, a host that changes nothing, faults in the sentinel file while
// the watcher reads, and exceptions that end the watcher.

#include "UiTestSupport.h"
#include "base/EError.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/M_Main.h"
#include "preview/TActionRule.h"
#include "preview/TErrorPanel.h"
#include "preview/TSentinelAccess.h"
#include "sentinel/TPamphletEncoder.h"

#include <QApplication>
#include <QTest>

using namespace glance;
using namespace glance::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 3000; // ms; well above one pass of the watcher

} // namespace

class TestWatcher : public QObject {
    Q_OBJECT

private:
    TfrmMain& Main() const { return FWindows->Main(); }
    void Autorefresh() { TActionRule::ExecuteFromEvent(*Main().actAutorefresh); }
    QString Caption(const QString& path) const {
        return QFileInfo(path).fileName() + QStringLiteral(" - Glance");
    }
    // The states of the table: whether a watcher is set, Autorefresh's check, Refresh's enabled state.
    void VerifyState(bool on) const {
        QCOMPARE(Main().WatcherRunning(), on);
        QCOMPARE(Main().actAutorefresh->isChecked(), on);
        QCOMPARE(Main().actRefresh->isEnabled(), !on);
    }
    void StartWith(const QString& path) {
        FHost->Show(path);
        Autorefresh();
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(path), kWait);
    }

    std::unique_ptr<TFakeHost> FHost;
    std::unique_ptr<TGlanceWindows> FWindows;
    int FLoads = 0;
    QString FFirst;
    QString FSecond;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        FFirst = MakePicture("first.png", 30, 20);
        FSecond = MakePicture("second.png", 20, 30);
    }

    void init() {
        FHost = std::make_unique<TFakeHost>();
        FWindows = std::make_unique<TGlanceWindows>();
        FLoads = 0;
        Main().SetPictureDecoder([this](const std::u16string& path, int flag) {
            ++FLoads;
            return DecodeWithFreeImage(path, flag);
        });
        Main().show();
    }

    void cleanup() {
        FWindows.reset();
        FHost.reset();
    }

    // The start timer turns Autorefresh on 250 ms after start-up; the host's current file shows, and
    // its command is not carried out, since it is the first pamphlet.
    void startUpWithAHost() {
        FWindows = std::make_unique<TGlanceWindows>(true);
        Main().show();
        FHost->Show(FFirst, 'F');
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(FFirst), kWait);
        VerifyState(true);
        QVERIFY(!(Main().windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(Main().actActivateQuillon->isEnabled());
    }

    // Without a host: one message box with the search's message and a full stop; Autorefresh stays off.
    void startUpWithoutAHost() {
        FHost.reset();
        const TMessageBoxCloser closer;
        FWindows = std::make_unique<TGlanceWindows>(true);
        Main().show();
        QTRY_COMPARE_WITH_TIMEOUT(closer.Boxes().size(), 1, kWait);
        QCOMPARE(closer.Boxes()[0].Caption, QStringLiteral("Glance"));
        QCOMPARE(
            closer.Boxes()[0].Text,
            QStringLiteral("No qbar.dat sentinel file found! Are any Quillon instances running with /QB?."));
        QCOMPARE(closer.Boxes()[0].Owner, &Main());
        VerifyState(false);
        QVERIFY(!Main().actActivateQuillon->isEnabled());
        QVERIFY(Main().pnlError->isVisible());
        QVERIFY(Main().pnlError->text().isEmpty());
        QVERIFY(Main().SentinelAccess()->WaitForWatchers(0ms));
        // The start timer stopped for good at its first tick.
        QVERIFY(!FWindows->Module().tmrStart().isActive());
        QTest::qWait(2 * TmodMain::kStartInterval);
        QCOMPARE(closer.Boxes().size(), 1);
    }

    // Off -> On -> Stopping -> Off: turning off forgets the watcher at once and enables Refresh; the
    // thread finishes its pass and ends by itself, and a pamphlet written then is not applied.
    void turnsOnAndOff() {
        VerifyState(false);
        StartWith(FFirst);
        VerifyState(true);
        Autorefresh();
        VerifyState(false);
        const std::shared_ptr<TSentinelAccess> access = Main().SentinelAccess();
        QVERIFY(!access->WaitForWatchers(0ms));
        QTRY_VERIFY_WITH_TIMEOUT(access->WaitForWatchers(0ms), kWait);
        VerifyState(false);
        FHost->Show(FSecond);
        QTest::qWait(300);
        QCOMPARE(Main().windowTitle(), Caption(FFirst));
    }

    // While the host writes nothing, no call reaches the main thread.
    void hostThatChangesNothing() {
        StartWith(FFirst);
        QTest::qWait(1500);
        QCOMPARE(FLoads, 1);
        VerifyState(true);
    }

    // A file shorter than a header is a problem, not an error: the watcher goes on polling silently.
    void shortFileIsSilent() {
        StartWith(FFirst);
        const TMessageBoxCloser closer;
        FHost->WriteBytes("abc");
        QTest::qWait(600);
        QVERIFY(closer.Boxes().isEmpty());
        VerifyState(true);
        QCOMPARE(FLoads, 1);
        FHost->Show(FSecond);
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(FSecond), kWait);
    }

    // On -> Failing -> Off: a BlockSize below 3 ends the watcher with a message box (Autorefresh stays on
    // while it is shown); the reset makes the next watcher meet the same pamphlet again.
    void rangeErrorEndsTheWatcher() {
        StartWith(FFirst);
        TMessageBoxCloser closer;
        bool failingWhileShown = false;
        closer.WhileShown = [&](QMessageBox&) {
            failingWhileShown = Main().WatcherRunning() && Main().actAutorefresh->isChecked() &&
                                !Main().actRefresh->isEnabled();
        };
        TPamphletEncoder broken = FHost->Next(FSecond);
        broken.Faults.BlockSizeByte = 2;
        FHost->Write(broken);
        QTRY_COMPARE_WITH_TIMEOUT(closer.Boxes().size(), 1, kWait);
        QVERIFY(failingWhileShown);
        QCOMPARE(closer.Boxes()[0].Caption, QStringLiteral("ERangeError"));
        QCOMPARE(closer.Boxes()[0].Text, QStringLiteral("Range check error"));
        QCOMPARE(closer.Boxes()[0].Icon, QMessageBox::Critical);
        QCOMPARE(closer.Boxes()[0].Owner, &Main());
        QTRY_VERIFY_WITH_TIMEOUT(!Main().WatcherRunning(), kWait);
        VerifyState(false);

        Autorefresh();
        QTRY_COMPARE_WITH_TIMEOUT(closer.Boxes().size(), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!Main().WatcherRunning(), kWait);
        StartWith(FSecond);
        QCOMPARE(closer.Boxes().size(), 2);
    }

    // An exception from the update call ends the watcher: one that carries a message with the error
    // call, any other kind quietly. Either way the end call turns Autorefresh off.
    void exceptionsFromTheUpdateCall_data() {
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("with a message") << true;
        QTest::newRow("without a message") << false;
    }
    void exceptionsFromTheUpdateCall() {
        QFETCH(bool, withMessage);
        TWindowOps ops;
        ops.SetForegroundWindow = [withMessage](platform::THostWindow) {
            if (withMessage)
                throw EConvertError(u"host window lost");
            throw 42;
        };
        Main().SetWindowOps(ops);
        const TMessageBoxCloser closer;
        StartWith(FFirst);
        FHost->Show(FSecond, 'M');
        QTRY_VERIFY_WITH_TIMEOUT(!Main().WatcherRunning(), kWait);
        VerifyState(false);
        QCOMPARE(closer.Boxes().size(), withMessage ? 1 : 0);
        if (withMessage) {
            QCOMPARE(closer.Boxes()[0].Caption, QStringLiteral("EConvertError"));
            QCOMPARE(closer.Boxes()[0].Text, QStringLiteral("host window lost"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(Main().SentinelAccess()->WaitForWatchers(0ms), kWait);
    }
};

QTEST_MAIN(TestWatcher)
#include "tst_Watcher.moc"
