// The overlaps between the watcher thread and the main thread: Autorefresh turned off and on again
// while the old watcher still reads, Refresh while a watcher stops, the main thread's own reads of the
// sentinel object while a watcher reads, and the window's end while a watcher runs. Each test fails
// without its safeguard: by its checks, or (for the reads) under ThreadSanitizer.

#include "UiTestSupport.h"
#include "base/EError.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/TActionRule.h"
#include "preview/TSentinelAccess.h"
#include "sentinel/TPamphletEncoder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <thread>

using namespace glance;
using namespace glance::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 3000; // ms; well above one pass of the watcher

// A host that rewrites its pamphlet every few milliseconds on a thread of its own, alternating between
// two files, until it is stopped; the test must not write to the host meanwhile.
class TBusyHost {
public:
    TBusyHost(TFakeHost& host, QString first, QString second)
        : FThread([this, &host, paths = std::array{std::move(first), std::move(second)}] {
              for (std::size_t i = 0; !FStop.load(); ++i) {
                  host.Show(paths[i % 2]);
                  std::this_thread::sleep_for(3ms);
              }
          }) {}
    ~TBusyHost() { Stop(); }
    void Stop() {
        FStop.store(true);
        if (FThread.joinable())
            FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

class TestWatcherOverlaps : public QObject {
    Q_OBJECT

private:
    TfrmMain& Main() const { return FWindows->Main(); }
    void Execute(TAction* action) { TActionRule::ExecuteFromEvent(*action); }
    QString Caption(const QString& path) const {
        return QFileInfo(path).fileName() + QStringLiteral(" - Glance");
    }
    void StartWith(const QString& path) {
        FHost->Show(path);
        Execute(Main().actAutorefresh);
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(path), kWait);
    }

    std::unique_ptr<TFakeHost> FHost;
    std::unique_ptr<TGlanceWindows> FWindows;
    // Answers any message box, so that an unexpected one fails the test instead of hanging it.
    std::unique_ptr<TMessageBoxCloser> FCloser;
    int FExpectedBoxes = 0;
    TFakeWindowSystem FDisplay;
    int FLoads = 0;
    // Paths of one length, so that a host alternating between them never shrinks its sentinel file
    // (a file that shrinks while it is read is an error that would end the watcher).
    QString FFirst;
    QString FSecond;
    QString FThird;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        FFirst = MakePicture("picture-1.png", 30, 20);
        FSecond = MakePicture("picture-2.png", 20, 30);
        FThird = MakePicture("picture-3.png", 25, 25);
    }

    void init() {
        FHost = std::make_unique<TFakeHost>();
        FWindows = std::make_unique<TGlanceWindows>();
        FCloser = std::make_unique<TMessageBoxCloser>();
        FExpectedBoxes = 0;
        FLoads = 0;
        Main().SetPictureDecoder([this](const std::u16string& path, int flag) {
            ++FLoads;
            return DecodeWithFreeImage(path, flag);
        });
        FDisplay = {};
        Main().SetWindowOps(FDisplay.Ops());
        Main().show();
    }

    void cleanup() {
        FWindows.reset();
        FHost.reset();
        QCOMPARE(FCloser->Boxes().size(), FExpectedBoxes);
        FCloser.reset();
    }

    // Off and on again within a second: the old watcher still reads while the new one starts. They never
    // read at once, and the old one's end call leaves the new one's state alone.
    void offAndOnWithinASecond() {
        StartWith(FFirst);
        {
            const TBusyHost busy(*FHost, FFirst, FSecond);
            Execute(Main().actAutorefresh);
            Execute(Main().actAutorefresh);
            QTest::qWait(1500);
        }
        QVERIFY(Main().WatcherRunning());
        QVERIFY(Main().actAutorefresh->isChecked());
        QVERIFY(!Main().actRefresh->isEnabled());
        // The new watcher catches up with the busy host, then applies each new pamphlet once.
        FHost->Show(FThird);
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(FThird), kWait);
        const int loads = FLoads;
        FHost->Show(FFirst);
        QTRY_COMPARE_WITH_TIMEOUT(FLoads, loads + 1, kWait);
        QTest::qWait(300);
        QCOMPARE(FLoads, loads + 1);
        QCOMPARE(Main().windowTitle(), Caption(FFirst));
    }

    // Refresh right after Autorefresh went off, while the old watcher still polls: a new pamphlet is
    // applied once, by whichever reads it first, never by both.
    void refreshWhileAWatcherStops() {
        StartWith(FFirst);
        for (const QString& path : {FSecond, FFirst, FSecond}) {
            Execute(Main().actAutorefresh);
            const int loads = FLoads;
            FHost->Show(path);
            Execute(Main().actRefresh);
            QTRY_VERIFY_WITH_TIMEOUT(Main().SentinelAccess()->WaitForWatchers(0ms), kWait);
            QCOMPARE(FLoads, loads + 1);
            QCOMPARE(Main().windowTitle(), Caption(path));
            Execute(Main().actAutorefresh);
            QVERIFY(Main().WatcherRunning());
        }
    }

    // Showing the information windows and switching to the host read the sentinel object on the main
    // thread while the watcher reads it: first while the host changes nothing (each poll rewrites the
    // header and the problems, and no hand-over orders the two threads), then while it writes new
    // pamphlets all the time.
    void mainThreadReadsWhileTheWatcherReads() {
        StartWith(FFirst);
        FDisplay.Windows = {0};
        const auto readFor = [this](std::chrono::milliseconds duration) {
            const auto end = std::chrono::steady_clock::now() + duration;
            while (std::chrono::steady_clock::now() < end) {
                Execute(Main().actViewSentinel);
                Execute(Main().actViewImageInfo);
                Execute(Main().actActivateQuillon);
                QTest::qWait(1);
            }
        };
        readFor(1500ms);
        QCOMPARE(FLoads, 1);
        {
            const TBusyHost busy(*FHost, FFirst, FSecond);
            readFor(700ms);
        }
        QVERIFY(FLoads > 2);
        QVERIFY(!FDisplay.Calls.isEmpty());
        FHost->Show(FSecond);
        QTRY_COMPARE_WITH_TIMEOUT(Main().windowTitle(), Caption(FSecond), kWait);
    }

    // A read that meets a watcher waiting in a hand-over applies the watcher's pamphlet first; the handler
    // then sees the window as that pamphlet left it (here: no picture any more).
    void readsAfterAQueuedPamphletSeeItsOutcome() {
        StartWith(FFirst);
        QFile notes(QDir(TempFolder()).filePath("notes-1.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("no picture") > 0);
        notes.close();
        FHost->Show(notes.fileName());
        // Without events the update call stays queued and the watcher waits for it.
        std::this_thread::sleep_for(400ms);
        Execute(Main().actViewImageInfo);
        QVERIFY(FWindows->InfoFreeImage().isVisible());
        QCOMPARE(Main().windowTitle(), Caption(notes.fileName()));
        QVERIFY(!Main().FreeBitmap());
        QVERIFY(FWindows->InfoFreeImage().lvwFields()->Rows().empty());
    }

    // The window's end while a watcher runs: it lets go of the sentinel object and of the window at once
    // and ends by itself soon after; nothing deadlocks.
    void windowEndsWhileAWatcherRuns_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("polling") << "polling";
        QTest::newRow("blocked in a hand-over") << "hand-over";
        QTest::newRow("in the error message box") << "error box";
    }
    void windowEndsWhileAWatcherRuns() {
        QFETCH(QString, when);
        StartWith(FFirst);
        const std::shared_ptr<TSentinelAccess> access = Main().SentinelAccess();
        FCloser->WhileShown = [this](QMessageBox&) { FWindows->Destroy(); };
        if (when == "hand-over") {
            FHost->Show(FSecond);
            // Without events the update call stays queued and the watcher waits for it.
            std::this_thread::sleep_for(400ms);
            FWindows->Destroy();
        } else if (when == "error box") {
            TPamphletEncoder broken = FHost->Next(FSecond);
            broken.Faults.BlockSizeByte = 2;
            FHost->Write(broken);
            FExpectedBoxes = 1;
            QTRY_COMPARE_WITH_TIMEOUT(FCloser->Boxes().size(), 1, kWait);
        } else {
            FWindows->Destroy();
        }
        QVERIFY(access->WaitForWatchers(std::chrono::milliseconds(kWait)));
        QCOMPARE(FLoads, 1);
    }
};

QTEST_MAIN(TestWatcherOverlaps)
#include "tst_WatcherOverlaps.moc"
