/*
 * Checks TfrmInfoSentinel, the window that lists a sentinel file's fields and problems, on its own
 * without the main window. A typical test encodes a pamphlet, writes it to a temporary file and
 * reads it back as a TVaneSentinelFile. It then fills the window from that object and compares the
 * list with what SentinelFieldRows and SentinelProblemRows give for the same object. init() and
 * cleanup() give each test a new window and action, while the temporary folder is shared, so a
 * later file replaces an earlier one.
 */
#include "base/EError.h"
#include "base/ExceptionReport.h"
#include "info/F_Sentinel.h"
#include "sentinel/SentinelRows.h"
#include "sentinel/TPamphletEncoder.h"
#include "sentinel/U_VaneSentinel2.h"

#include <QAction>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

using namespace glance;

namespace {

// A sentinel file in dir holding one pamphlet, opened and read once.
std::unique_ptr<TVaneSentinelFile> ReadSentinel(const QTemporaryDir& dir, const TPamphletEncoder& encoder) {
    const std::string path = dir.filePath(QStringLiteral("qbar.dat")).toStdString();
    // The temporary stream is closed at the end of this statement, so all bytes are written before
    // Refresh() reads them. The file is emptied first because the tests share one qbar.dat: a
    // short pamphlet must not keep the tail of a longer one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << encoder.Encode();
    auto sentinel = std::make_unique<TVaneSentinelFile>(QString::fromStdString(path).toStdU16String());
    sentinel->Refresh();
    return sentinel;
}

TPamphletEncoder Pamphlet(const std::string& thisPath) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = 7;
    encoder.Header.HWnd = 0x1234;
    encoder.ThisPath = thisPath;
    return encoder;
}

} // namespace

class TestInfoSentinel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and skips the function if a check here fails.
    // The action must be checkable, or isChecked() would stay false whatever the window does.
    void init() {
        QVERIFY(FDir.isValid());
        FAction = std::make_unique<QAction>();
        FAction->setCheckable(true);
        FWindow = std::make_unique<TfrmInfoSentinel>(nullptr, FAction.get());
    }
    // The window was given a bare pointer to the action, so it goes first, while the action still
    // exists.
    void cleanup() {
        FWindow.reset();
        FAction.reset();
    }

    void windowSettings() {
        const TfrmInfoSentinel& window = *FWindow;
        QCOMPARE(window.windowTitle(), QStringLiteral("Sentinel Info"));
        QVERIFY(
            window.windowFlags().testFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint));
        QVERIFY(
            !window.windowFlags().testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.windowOpacity(), 192 / 255.0);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.size(), QSize(585, 443));
        QCOMPARE(window.pos(), QPoint(794, 372));

        const TInfoList& list = *window.lvwFields();
        const QTreeWidgetItem& header = *list.headerItem();
        QCOMPARE(header.text(0), QStringLiteral("Field"));
        QCOMPARE(header.text(1), QStringLiteral("Value"));
        QCOMPARE(header.text(2), QStringLiteral("Character(s)"));
        QCOMPARE(Qt::Alignment(header.textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(Qt::Alignment(header.textAlignment(2)) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        // The starting widths, before any fill; columnsFitTheirContent covers the widths that
        // follow one.
        QCOMPARE(list.columnWidth(0), 50);
        QCOMPARE(list.columnWidth(1), 50);
        QCOMPARE(list.columnWidth(2), 250);
        QCOMPARE(list.GroupCount(), 2);
        QCOMPARE(list.GroupHeader(0), QStringLiteral("File"));
        QCOMPARE(list.GroupHeader(1), QStringLiteral("Problems"));
        QVERIFY(!list.GroupHidden(1));
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void listFillsTheClientAreaWithAMargin() {
        FWindow->show();
        // The window is 585 x 443, so a margin of 3 on each side leaves 585 - 6 = 579 by 443 - 6 =
        // 437.
        QCOMPARE(FWindow->lvwFields()->geometry(), QRect(3, 3, 579, 437));
    }

    // Closing with the close box hides the window, which unticks the action; translucency stays on.
    void visibilityDrivesTheAction() {
        FWindow->show();
        QVERIFY(FAction->isChecked());
        // close() must only hide the window: the lines below still use it, and cleanup() deletes
        // it.
        FWindow->close();
        QVERIFY(!FWindow->isVisible());
        QVERIFY(!FAction->isChecked());
        QCOMPARE(FWindow->windowOpacity(), 192 / 255.0);
    }

    void populateTwiceGivesTheRowsOnce() {
        const auto sentinel = ReadSentinel(FDir, Pamphlet("/pics/cat.png"));
        FWindow->Populate(*sentinel);
        FWindow->Populate(*sentinel);

        const TInfoList& list = *FWindow->lvwFields();
        // Equality covers number and order, so rows left over from the first fill would show up
        // here as duplicates.
        QVERIFY(list.Rows() == SentinelFieldRows(*sentinel));
        QCOMPARE(list.GroupHeader(0), QString::fromStdU16String(sentinel->Filename()));
        QVERIFY(list.GroupShown(0));
        QVERIFY(!list.GroupShown(1));
    }

    void problemsFollowTheFields() {
        TPamphletEncoder encoder = Pamphlet("/pics/cat.png");
        encoder.Faults.WrongChecksum = true;
        encoder.Faults.WrongSequenceCopy = true;
        const auto sentinel = ReadSentinel(FDir, encoder);
        QVERIFY(sentinel->HasProblem());
        FWindow->Populate(*sentinel);

        std::vector<TInfoRow> expected = SentinelFieldRows(*sentinel);
        const std::vector<TInfoRow> problems = SentinelProblemRows(*sentinel);
        // One row for each fault set above. Without this check an empty problem list would pass
        // the comparison below too.
        QCOMPARE(problems.size(), std::size_t{2});
        expected.insert(expected.end(), problems.begin(), problems.end());
        QVERIFY(FWindow->lvwFields()->Rows() == expected);
        QVERIFY(FWindow->lvwFields()->GroupShown(1));
    }

    // The Refresh action's way: the problems alone, the header of group 0 kept from the last fill.
    void populateProblemsAlone() {
        const auto good = ReadSentinel(FDir, Pamphlet("/pics/cat.png"));
        FWindow->Populate(*good);
        TPamphletEncoder encoder = Pamphlet("/pics/cat.png");
        encoder.Faults.CutAt = 5;
        // Overwrites the file that good was read from, so both objects have the same file name;
        // good itself is not read again.
        const auto cut = ReadSentinel(FDir, encoder);
        QVERIFY(cut->HasProblem());

        FWindow->PopulateProblems(*cut, true);

        QVERIFY(FWindow->lvwFields()->Rows() == SentinelProblemRows(*cut));
        QCOMPARE(FWindow->lvwFields()->GroupHeader(0), QString::fromStdU16String(good->Filename()));
    }

    void populateProblemsWithoutProblemsMarksTheGroupHidden() {
        const auto sentinel = ReadSentinel(FDir, Pamphlet("/pics/cat.png"));
        FWindow->Populate(*sentinel);
        FWindow->PopulateProblems(*sentinel, false);

        QVERIFY(FWindow->lvwFields()->GroupHidden(1));
        // The field rows survive here, unlike in populateProblemsAlone, where passing true left
        // only the problem rows.
        QCOMPARE(FWindow->lvwFields()->Rows().size(), std::size_t{15});
    }

    // A zero byte in a character field is one NUL character in the row, drawn as nothing; a report's
    // CR LF breaks draw as line breaks, its final one as nothing.
    void cellsDrawControlCharactersAsTheListShowsThem() {
        const auto sentinel = ReadSentinel(FDir, Pamphlet("/pics/cat.png"));
        QCOMPARE(sentinel->Pamphlet().Handshake, std::uint8_t{0});
        FWindow->Populate(*sentinel);

        const TInfoList& list = *FWindow->lvwFields();
        const QTreeWidgetItem& handshake = *list.topLevelItem(0)->child(2);
        QCOMPARE(handshake.text(0), QStringLiteral("Handshake"));
        // A string of length one, not equal to the empty string that displayText gives for it
        // below.
        QCOMPARE(handshake.text(2), QString(QChar(0)));
        const auto* delegate = qobject_cast<const QStyledItemDelegate*>(list.itemDelegate());
        QVERIFY(delegate);
        const QLocale locale;
        QCOMPARE(delegate->displayText(handshake.text(2), locale), QString());
        QCOMPARE(delegate->displayText(QStringLiteral("one.\r\ntwo.\r\n"), locale),
                 QStringLiteral("one.\u2028two."));
    }

    // The guard that Populate puts around the field and problem rows.
    void exceptionBecomesAReportRow() {
        TInfoList& list = *FWindow->lvwFields();
        list.AddRow({0, {u"kept", u"", u""}});
        // Keeps the exception object alive after RunGuarded has swallowed it, so that the expected
        // report is built from the very same exception.
        std::exception_ptr raised;
        list.RunGuarded(kSentinelProblemsGroup, [&] {
            try {
                throw EConvertError(u"'x' is not a valid integer value");
            } catch (...) {
                raised = std::current_exception();
                throw;
            }
        });

        // The earlier row stays, and the report lands in the third column of group 1, the group
        // handed to RunGuarded.
        const std::vector<TInfoRow> expected{{0, {u"kept", u"", u""}},
                                             {1, {u"", u"", ExceptionReportText(DescribeException(raised))}}};
        QVERIFY(list.Rows() == expected);
        QVERIFY(list.GroupShown(1));
    }

    // Each column fits the wider of its header and its cells; the last one takes what is left.
    void columnsFitTheirContent() {
        // Shown first, so that the viewport has its real width when the columns are fitted to it.
        FWindow->show();
        const auto sentinel = ReadSentinel(FDir, Pamphlet("/pics/cat.png"));
        FWindow->Populate(*sentinel);

        const TInfoList& list = *FWindow->lvwFields();
        const int total = list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2);
        QCOMPARE(total, list.viewport()->width());
        QVERIFY(list.columnWidth(0) >= list.header()->sectionSizeHint(0));
        QVERIFY(list.columnWidth(0) >= list.fontMetrics().horizontalAdvance(QStringLiteral("Screen status")));
        QVERIFY(list.columnWidth(0) < 200); // the spanning group header takes no part
        QVERIFY(list.columnWidth(1) >= list.header()->sectionSizeHint(1));

        // 1 + 300 + 4 = 305 characters, so the last column has to follow its text and not the room
        // left over. The total is therefore not compared with the viewport again.
        const std::string longPath = "/" + std::string(300, 'p') + ".png";
        // The sentinel is a temporary that dies at the end of this statement, so the window must
        // not keep a reference to it.
        FWindow->Populate(*ReadSentinel(FDir, Pamphlet(longPath)));
        QVERIFY(list.columnWidth(2) >=
                list.fontMetrics().horizontalAdvance(QString::fromStdString(longPath)));
    }

private:
    QTemporaryDir FDir;
    // Declared before FWindow, so the window is destroyed first even where cleanup() has not run.
    std::unique_ptr<QAction> FAction;
    std::unique_ptr<TfrmInfoSentinel> FWindow;
};

// Supplies main() with a QApplication, which must exist before any widget is built. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestInfoSentinel)
#include "tst_InfoSentinel.moc"
