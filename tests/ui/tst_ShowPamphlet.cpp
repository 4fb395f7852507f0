// The application of a pamphlet through the Refresh action: its steps, the host's remote commands, the
// first-pamphlet and reset rules, the three outcomes of Refresh, the quiet failure of a load against the
// exception path, and the fit of the painted picture.

#include "UiTestSupport.h"
#include "base/EError.h"
#include "base/ExceptionReport.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/TActionRule.h"
#include "preview/TErrorPanel.h"
#include "preview/TFreeWinBitmap.h"
#include "preview/TPaintBox.h"
#include "sentinel/TPamphletEncoder.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>

using namespace glance;
using namespace glance::test;

namespace {

constexpr platform::THostWindow kHostWindow = 42;

// The rectangle of pbxPicture that shows the test picture's colour; empty when none does.
QRect PaintedRect(TPaintBox& paintBox) {
    const QImage image = paintBox.grab().toImage();
    QRect painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(kPictureRed, kPictureGreen, kPictureBlue))
                painted |= QRect(x, y, 1, 1);
    return painted;
}

} // namespace

class TestShowPamphlet : public QObject {
    Q_OBJECT

private:
    TfrmMain& Main() const { return FWindows->Main(); }
    void Refresh() { TActionRule::Execute(*Main().actRefresh); }
    // A pamphlet with a command: marker in Command, letter in CommandChar.
    void ShowWithCommand(const QString& path, char marker, char letter) {
        TPamphletEncoder encoder = FHost->Next(path);
        encoder.Header.HWnd = kHostWindow;
        encoder.Header.Command = static_cast<std::uint8_t>(marker);
        encoder.Header.CommandChar = static_cast<std::uint8_t>(letter);
        FHost->Write(encoder);
    }

    std::unique_ptr<TGlanceWindows> FWindows;
    std::unique_ptr<TFakeHost> FHost;
    TFakeWindowSystem FDisplay;
    int FLoads = 0;
    QString FFirst;
    QString FSecond;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        FFirst = MakePicture("first.png", 120, 80);
        FSecond = MakePicture("second.png", 60, 40);
    }

    void init() {
        FWindows = std::make_unique<TGlanceWindows>();
        FHost = std::make_unique<TFakeHost>();
        FLoads = 0;
        Main().SetPictureDecoder([this](const std::u16string& path, int flag) {
            ++FLoads;
            if (QString::fromStdU16String(path).endsWith(QStringLiteral("raise.png")))
                throw EReadError();
            return DecodeWithFreeImage(path, flag);
        });
        FDisplay = {};
        FDisplay.Windows = {kHostWindow};
        Main().SetWindowOps(FDisplay.Ops());
        Main().show();
    }

    void cleanup() {
        FWindows.reset();
        FHost.reset();
    }

    // Refresh with a new pamphlet applies it; with nothing new it changes nothing, not even the error
    // line; a sentinel file too short for a header lists its problem in Sentinel Info, which is shown.
    void refreshHasThreeOutcomes() {
        FHost->Show(FFirst);
        Refresh();
        QCOMPARE(Main().windowTitle(), QStringLiteral("first.png - Glance"));
        QCOMPARE(Main().tbcPreview->tabText(0), QStringLiteral("first.png"));
        QVERIFY(!Main().pnlError->isVisible());
        QVERIFY(Main().FreeBitmap() && Main().FreeBitmap()->IsValid());
        QCOMPARE(Main().FreeBitmap()->GetWidth(), 120u);
        QVERIFY(Main().Initialized());

        Main().pnlError->show();
        Refresh();
        QCOMPARE(FLoads, 1);
        QVERIFY(Main().pnlError->isVisible());
        QVERIFY(!FWindows->InfoSentinel().isVisible());

        FHost->WriteBytes("short");
        Refresh();
        QCOMPARE(FLoads, 1);
        QVERIFY(FWindows->InfoSentinel().isVisible());
        QVERIFY(Main().actViewSentinel->isChecked());
        const std::vector<TInfoRow> rows = FWindows->InfoSentinel().lvwFields()->Rows();
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(rows[0].Texts[2], u"Sentinel file is smaller than pamphlet header size.");
    }

    void emptyPathNamesNothing() {
        FHost->Show(QString());
        Refresh();
        QCOMPARE(Main().windowTitle(), QStringLiteral(" - Glance"));
        QCOMPARE(Main().tbcPreview->tabText(0), QString());
        QVERIFY(!Main().FreeBitmap());
        QVERIFY(FWindows->InfoFreeImage().lvwFields()->Rows().empty());
        QVERIFY(!Main().pnlError->isVisible());
    }

    // The first pamphlet's command is not looked at; the same command in the next one is carried out.
    void firstPamphletCarriesNoCommand() {
        ShowWithCommand(FFirst, '^', 's');
        Refresh();
        QVERIFY(Main().isVisible());
        QVERIFY(Main().FreeBitmap());
        ShowWithCommand(FSecond, '^', 's');
        Refresh();
        QVERIFY(!Main().isVisible());
    }

    void remoteCommands_data() {
        QTest::addColumn<char>("marker");
        QTest::addColumn<char>("letter");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("imageInfo");
        QTest::addColumn<bool>("sentinelInfo");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("initialized");
        QTest::addColumn<QString>("calls");
        QTest::newRow("F full screen")
            << '^' << 'F' << true << false << false << false << false << true << "";
        QTest::newRow("I Image Info") << '^' << 'I' << false << true << false << false << false << true << "";
        QTest::newRow("S Sentinel Info")
            << '^' << 'S' << false << false << true << false << false << true << "";
        QTest::newRow("M minimise") << '^' << 'M' << false << false << false << true << false << true
                                    << "SetForegroundWindow 42";
        QTest::newRow("R reset") << '^' << 'R' << false << false << false << false << false << false << "";
        QTest::newRow("Z host") << '^' << 'Z' << false << false << false << false << false << true
                                << "ShowWindowRestore 42, SetForegroundWindow 42";
        QTest::newRow("s close") << '^' << 's' << false << false << false << false << true << true << "";
        for (const char letter : {'f', 'm', 'x', '\0'})
            QTest::addRow("letter %d: none", letter)
                << '^' << letter << false << false << false << false << false << true << "";
        QTest::newRow("marker other than ^")
            << '!' << 's' << false << false << false << false << false << true << "";
    }
    void remoteCommands() {
        QFETCH(char, marker);
        QFETCH(char, letter);
        QFETCH(bool, fullScreen);
        QFETCH(bool, imageInfo);
        QFETCH(bool, sentinelInfo);
        QFETCH(bool, minimised);
        QFETCH(bool, closed);
        QFETCH(bool, initialized);
        QFETCH(QString, calls);
        ShowWithCommand(FFirst, '^', 'F');
        Refresh();
        ShowWithCommand(FSecond, marker, letter);
        Refresh();

        QCOMPARE(Main().windowTitle(), QStringLiteral("second.png - Glance"));
        QCOMPARE(bool(Main().windowFlags() & Qt::FramelessWindowHint), fullScreen);
        QCOMPARE(FWindows->InfoFreeImage().isVisible(), imageInfo);
        QCOMPARE(FWindows->InfoSentinel().isVisible(), sentinelInfo);
        QCOMPARE(Main().isMinimized(), minimised);
        QCOMPARE(Main().isVisible(), !closed);
        QCOMPARE(Main().Initialized(), initialized);
        QCOMPARE(FDisplay.Calls.join(QStringLiteral(", ")), calls);
        // Minimising skips the rest: tab text and picture stay the first pamphlet's.
        QCOMPARE(Main().tbcPreview->tabText(0),
                 minimised ? QStringLiteral("first.png") : QStringLiteral("second.png"));
        QCOMPARE(Main().FreeBitmap()->GetWidth(), minimised ? 120u : 60u);
        // A window shown by the command is filled after the new picture has loaded.
        QCOMPARE(!FWindows->InfoFreeImage().lvwFields()->Rows().empty(), imageInfo);
        QCOMPARE(!FWindows->InfoSentinel().lvwFields()->Rows().empty(), sentinelInfo);
    }

    // "R" resets: the same pamphlet is applied once more at the next read, without its command; with
    // sequence number 65535, the value a reset restores, it is not read again.
    void resetAppliesThePamphletOnceMore_data() {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("loads");
        QTest::newRow("sequence 7") << 7 << 3;
        QTest::newRow("sequence 65535") << 65535 << 2;
    }
    void resetAppliesThePamphletOnceMore() {
        QFETCH(int, sequence);
        QFETCH(int, loads);
        FHost->Show(FFirst);
        Refresh();
        TPamphletEncoder reset = FHost->Next(FSecond);
        reset.Header.Sequence = static_cast<std::uint16_t>(sequence);
        reset.Header.Command = '^';
        reset.Header.CommandChar = 'R';
        FHost->Write(reset);
        Refresh();
        QVERIFY(!Main().Initialized());
        Refresh();
        Refresh();
        QCOMPARE(FLoads, loads);
        QCOMPARE(Main().Initialized(), sequence != 65535);
        QCOMPARE(Main().windowTitle(), QStringLiteral("second.png - Glance"));
    }

    // The minimise command and full screen keep the state to return to in the same Tag.
    void minimiseSharesTagWithFullScreen() {
        FHost->Show(FFirst, 0, kHostWindow);
        Refresh();
        ShowWithCommand(FSecond, '^', 'M');
        Refresh();
        QVERIFY(Main().isMinimized());
        QCOMPARE(Main().Tag(), 0);
        ShowWithCommand(FSecond, '^', 'M');
        Refresh();
        QCOMPARE(Main().windowState(), Qt::WindowNoState);
        QCOMPARE(FDisplay.Calls, QStringList({"SetForegroundWindow 42", "SetForegroundWindow 42"}));

        TActionRule::Execute(*Main().actViewFullScreen);
        QCOMPARE(Main().Tag(), 0);
        ShowWithCommand(FSecond, '^', 'M');
        Refresh();
        QCOMPARE(Main().Tag(), 2);
        ShowWithCommand(FSecond, '^', 'M');
        Refresh();
        TActionRule::Execute(*Main().actViewFullScreen);
        QCOMPARE(Main().windowState(), Qt::WindowMaximized);
    }

    // A file that gives no picture fails quietly and empties Image Info; an exception in the load beeps
    // and shows the exception report in red, keeps Image Info's rows and leaves an empty picture.
    void quietFailureAgainstExceptionPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("raises");
        QTest::newRow("text file") << QDir(TempFolder()).filePath("notes.txt") << false;
        QTest::newRow("missing file") << QDir(TempFolder()).filePath("missing.png") << false;
        QTest::newRow("folder") << TempFolder() << false;
        QTest::newRow("decoder raises") << QDir(TempFolder()).filePath("raise.png") << true;
    }
    void quietFailureAgainstExceptionPath() {
        QFETCH(QString, path);
        QFETCH(bool, raises);
        QFile notes(QDir(TempFolder()).filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0);
        notes.close();
        TActionRule::Execute(*Main().actViewImageInfo);
        FHost->Show(FFirst);
        Refresh();
        const std::vector<TInfoRow> firstRows = FWindows->InfoFreeImage().lvwFields()->Rows();
        QVERIFY(!firstRows.empty());

        FHost->Show(path);
        Refresh();
        QCOMPARE(Main().windowTitle(), QFileInfo(path).fileName() + QStringLiteral(" - Glance"));
        QCOMPARE(Main().pnlError->isVisible(), raises);
        QCOMPARE(PaintedRect(*Main().pbxPicture), QRect());
        if (!raises) {
            QVERIFY(!Main().FreeBitmap());
            QVERIFY(FWindows->InfoFreeImage().lvwFields()->Rows().empty());
            return;
        }
        QVERIFY(Main().FreeBitmap() && !Main().FreeBitmap()->IsValid());
        QVERIFY(FWindows->InfoFreeImage().lvwFields()->Rows() == firstRows);
        QCOMPARE(Main().pnlError->FontColor(), QColor(255, 0, 0));
        const QString report = Main().pnlError->text();
        QVERIFY2(report.startsWith(QStringLiteral("Exception EReadError in module ")), qPrintable(report));
        QVERIFY2(report.endsWith(QStringLiteral("\r\nStream read error.\r\n")), qPrintable(report));

        // Hidden by a double click, shown by the next load that raises, hidden by a sound one.
        QTest::mouseDClick(Main().pnlError, Qt::LeftButton);
        FHost->Show(path);
        Refresh();
        QVERIFY(Main().pnlError->isVisible());
        FHost->Show(FFirst);
        Refresh();
        QVERIFY(!Main().pnlError->isVisible());
    }

    void paintsFittedAndCentred_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("painted");
        QTest::newRow("own size, centred") << QSize(100, 50) << QRect(270, 109, 100, 50);
        QTest::newRow("scaled to the height") << QSize(2000, 1000) << QRect(52, 0, 536, 268);
    }
    void paintsFittedAndCentred() {
        QFETCH(QSize, picture);
        QFETCH(QRect, painted);
        Main().pbxPicture->setFixedSize(640, 268);
        FHost->Show(MakePicture("fit.png", picture.width(), picture.height()));
        Refresh();
        QCOMPARE(PaintedRect(*Main().pbxPicture), painted);
    }
};

QTEST_MAIN(TestShowPamphlet)
#include "tst_ShowPamphlet.moc"
