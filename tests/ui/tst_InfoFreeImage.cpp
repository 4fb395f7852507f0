/*
 * Tests the image information window through the list it fills: which rows appear and in what
 * order, which groups show, and how the columns are sized. The expected rows mostly come from
 * BuildImageInfoRows, called with the same path and bitmap as the window, so these tests check the
 * display and not the wording of the fields. Two picture files are made once and shared, while the
 * window and its action are new for each test. Where the content has to be exact, a loader
 * function given to TFreeWinBitmap supplies the bitmap without a file.
 */
#include "base/EError.h"
#include "base/ExceptionReport.h"
#include "info/F_Info_FreeImage.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/MetadataPictures.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace glance;

namespace {

std::u16string U16(const QString& text) {
    return text.toStdU16String();
}

} // namespace

// Qt Test runs the private slots as tests, apart from reserved names: initTestCase runs once
// before them, init and cleanup run around each one.
class TestInfoFreeImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failed check in this function makes Qt Test skip the tests, so none runs without its
        // pictures.
        QVERIFY(FDir.isValid());
        FPhoto = U16(FDir.filePath(QStringLiteral("photo.jpg")));
        test::SavePhoto(FPhoto);
        FPlain = U16(FDir.filePath(QStringLiteral("plain.bmp")));
        // A 6 x 4 bitmap without tags, the counterpart to the photo, whose Exif groups the tests
        // below expect to see.
        test::Save(test::Allocate(FIT_BITMAP, 6, 4, 24), FIF_BMP, FPlain);
    }
    void init() {
        FAction = std::make_unique<QAction>();
        // An action that is not checkable reports isChecked as false whatever is set, and the
        // visibility test could not pass.
        FAction->setCheckable(true);
        FWindow = std::make_unique<TfrmInfoFreeImage>(nullptr, FAction.get());
    }
    void cleanup() {
        // The window works with a bare pointer to the action, so it must go before the action
        // does.
        FWindow.reset();
        FAction.reset();
    }

    void windowSettings() {
        const TfrmInfoFreeImage& window = *FWindow;
        QCOMPARE(window.windowTitle(), QStringLiteral("Image Info"));
        QVERIFY(
            window.windowFlags().testFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint));
        // That is about 0.753; QCOMPARE allows for rounding when it compares doubles.
        QCOMPARE(window.windowOpacity(), 192 / 255.0);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.size(), QSize(585, 443));
        QVERIFY(!window.testAttribute(Qt::WA_Moved)); // the system chooses the place

        const TInfoList& list = *window.lvwFields();
        const QTreeWidgetItem& header = *list.headerItem();
        QCOMPARE(header.text(0), QStringLiteral("Field"));
        QCOMPARE(header.text(1), QStringLiteral("Type"));
        QCOMPARE(header.text(2), QStringLiteral("Value"));
        // The mask drops the vertical alignment bits, so only the horizontal part is compared.
        QCOMPARE(Qt::Alignment(header.textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(list.columnWidth(2), 250);
        // Before a fill there are just these three groups; the metadata groups are added later.
        QCOMPARE(list.GroupCount(), 3);
        QCOMPARE(list.GroupHeader(0), QStringLiteral("File"));
        QCOMPARE(list.GroupHeader(1), QStringLiteral("Image"));
        QCOMPARE(list.GroupHeader(2), QStringLiteral("Metadata"));
    }

    void visibilityDrivesTheAction() {
        FWindow->show();
        QVERIFY(FAction->isChecked());
        // Closing must hide the window without deleting it, since FWindow still owns it and
        // cleanup deletes it.
        FWindow->close();
        QVERIFY(!FAction->isChecked());
    }

    // The rows are the Qt-free fill's; each lands in its group, in order.
    void populateShowsTheFill() {
        TFreeWinBitmap picture;
        QVERIFY(picture.LoadU(FPhoto));
        FWindow->Populate(FPhoto, picture);
        // The second call is deliberate: it must replace the rows, and if it appended them the
        // list would hold every row twice.
        FWindow->Populate(FPhoto, picture);

        std::vector<TInfoRow> expected = BuildImageInfoRows(FPhoto, picture.Dib(), nullptr).Rows;
        // The list hands back its rows group by group, while the fill may mix the groups. A stable
        // sort brings groups 0, 1, 0 to 0, 0, 1 and keeps the two rows of group 0 in their order;
        // a plain sort could swap them.
        std::stable_sort(expected.begin(), expected.end(), [](const TInfoRow& left, const TInfoRow& right) {
            return left.Group < right.Group;
        });
        QVERIFY(FWindow->lvwFields()->Rows() == expected);
    }

    // Groups 3 to 13 come with the first complete fill and stay; a model without tags hides its group.
    void metadataGroupsHideForAPictureWithoutThem() {
        const TInfoList& list = *FWindow->lvwFields();
        TFreeWinBitmap picture;
        QVERIFY(picture.LoadU(FPhoto));
        FWindow->Populate(FPhoto, picture);
        QCOMPARE(list.GroupCount(), kImageInfoGroupCount);
        QCOMPARE(list.GroupHeader(MetadataGroup(FIMD_EXIF_MAIN)), QStringLiteral("Exif-TIFF metadata"));
        QCOMPARE(list.GroupHeader(MetadataGroup(FIMD_EXIF_RAW)),
                 QStringLiteral("Exif metadata as a raw buffer"));
        // The photo has main and GPS tags but no maker note and no comments, so groups of both
        // kinds are checked after a single fill.
        QVERIFY(list.GroupShown(MetadataGroup(FIMD_EXIF_MAIN)));
        QVERIFY(list.GroupShown(MetadataGroup(FIMD_EXIF_GPS)));
        QVERIFY(list.GroupHidden(MetadataGroup(FIMD_EXIF_MAKERNOTE)));
        QVERIFY(!list.GroupShown(MetadataGroup(FIMD_COMMENTS)));

        // The same picture object and window are used again, so marks left by the photo must
        // change to hidden.
        QVERIFY(picture.LoadU(FPlain));
        FWindow->Populate(FPlain, picture);
        QCOMPARE(list.GroupCount(), kImageInfoGroupCount);
        for (int model = 0; model < kMetadataModelCount; ++model) {
            QVERIFY(list.GroupHidden(MetadataGroup(model)));
            QVERIFY(!list.GroupShown(MetadataGroup(model)));
        }
        // Hiding is limited to the metadata groups; the "Image" group of the plain picture still
        // shows.
        QVERIFY(list.GroupShown(kImageInfoImageGroup));
    }

    // A picture without a bitmap (its load raised): the "File" rows alone, the marks left as they were.
    void pictureWithoutBitmapShowsTheFileRows() {
        TFreeWinBitmap picture;
        QVERIFY(picture.LoadU(FPhoto));
        FWindow->Populate(FPhoto, picture);
        // Never loaded, so it holds no bitmap. The photo's fill before it created the metadata
        // groups whose marks are checked below.
        const TFreeWinBitmap empty;
        FWindow->Populate(FPhoto, empty);

        const TInfoList& list = *FWindow->lvwFields();
        QVERIFY(list.Rows() == BuildImageInfoRows(FPhoto, nullptr, nullptr).Rows);
        // Hidden and shown are not opposites: this group kept its mark from the first fill, but it
        // has no rows left and so does not show.
        QVERIFY(!list.GroupHidden(MetadataGroup(FIMD_EXIF_MAIN)));
        QVERIFY(!list.GroupShown(MetadataGroup(FIMD_EXIF_MAIN)));
    }

    void clearRowsKeepsGroupsAndColumns() {
        TFreeWinBitmap picture;
        QVERIFY(picture.LoadU(FPhoto));
        FWindow->Populate(FPhoto, picture);
        FWindow->ClearRows();

        const TInfoList& list = *FWindow->lvwFields();
        QVERIFY(list.Rows().empty());
        QCOMPARE(list.GroupCount(), kImageInfoGroupCount);
        QCOMPARE(list.columnCount(), 3);
        // The groups still exist, yet none shows, "File" included, because a group without rows is
        // not shown.
        for (int group = 0; group < list.GroupCount(); ++group)
            QVERIFY(!list.GroupShown(group));
    }

    void failureBecomesAReportRowOfTheFileGroup() {
        // With no bitmap the fill holds just the two "File" rows, at indexes 0 and 1. The path is
        // made up, and the test creates no file for it.
        TImageInfoFill fill = BuildImageInfoRows(u"/pics/a.png", nullptr, nullptr);
        fill.Rows.push_back({kImageInfoImageGroup, {u"Width", u"px", u"6"}});
        fill.Failure = std::make_exception_ptr(EConvertError(u"bad number"));
        FWindow->ShowFill(fill);

        const std::vector<TInfoRow> rows = FWindow->lvwFields()->Rows();
        QCOMPARE(rows.size(), std::size_t{4});
        // The report belongs to group 0, so it lands after the two "File" rows at index 2 and
        // moves "Width", which was index 2 in the fill, to index 3. That makes four rows in all.
        QVERIFY(rows[2] == (TInfoRow{0, {u"", u"", ExceptionReportText(DescribeException(fill.Failure))}}));
        QVERIFY(rows[3] == fill.Rows[2]);
    }

    void stoppedFillLeavesTheColumnWidths() {
        TImageInfoFill fill =
            BuildImageInfoRows(u"/pics/a-rather-long-file-name-for-the-first-column.png", nullptr, nullptr);
        // The long file name would change the widths if the columns were fitted, so a last column
        // still at its initial 250 shows that the fitting was skipped.
        fill.Stopped = true;
        FWindow->ShowFill(fill);
        QCOMPARE(FWindow->lvwFields()->columnWidth(2), 250);
    }

    // Each column fits the wider of its header and its cells, and the last one takes what is left.
    void columnsFitTheirContent() {
        // Shown first, because the viewport has its real width only after the window is laid out.
        FWindow->show();
        const TInfoList& list = *FWindow->lvwFields();
        // The loader ignores the path and returns a new bitmap, so the name given to LoadU needs
        // no file behind it.
        TFreeWinBitmap picture(
            [](const std::u16string&, int) { return test::Allocate(FIT_BITMAP, 6, 4, 24); });
        QVERIFY(picture.LoadU(u"/p/plain.bmp"));
        FWindow->Populate(u"/p/plain.bmp", picture);
        QCOMPARE(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());
        QVERIFY(list.columnWidth(1) >= list.header()->sectionSizeHint(1));
        QVERIFY(list.columnWidth(0) >= list.fontMetrics().horizontalAdvance(QStringLiteral("Image type")));

        TFreeWinBitmap photo;
        QVERIFY(photo.LoadU(FPhoto));
        FWindow->Populate(FPhoto, photo);
        // The photo's values are wider than the whole viewport; fitting the content then comes
        // before filling the space exactly, and the list has to scroll sideways.
        QVERIFY(list.columnWidth(2) > list.viewport()->width());
    }

    // More short rows than the list shows: the last column ends at the vertical scroll bar, so no
    // horizontal one appears.
    void lastColumnLeavesRoomForTheScrollBar() {
        FWindow->show();
        TFreeWinBitmap picture([](const std::u16string&, int) {
            TDib dib = test::Allocate(FIT_BITMAP, 4, 4, 24);
            // Key0 to Key59 make 60 rows, enough to overflow the list in height, while the short
            // values leave the width alone.
            for (int index = 0; index < 60; ++index) {
                const std::string key = "Key" + std::to_string(index);
                test::SetText(dib.get(), FIMD_CUSTOM, key, "short");
            }
            return dib;
        });
        QVERIFY(picture.LoadU(u"/tagged.png"));
        FWindow->Populate(u"/tagged.png", picture);

        const TInfoList& list = *FWindow->lvwFields();
        // The scroll bar may appear only after pending layout events, so the check is repeated
        // while events are processed.
        QTRY_VERIFY(list.verticalScrollBar()->isVisible());
        // The viewport's width already excludes the vertical scroll bar. A last column sized
        // before the bar appeared would make the sum too large by the bar's width.
        QCOMPARE(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());
        QVERIFY(!list.horizontalScrollBar()->isVisible());
    }

private:
    // Removes the folder and both pictures when the test object is destroyed.
    QTemporaryDir FDir;
    std::u16string FPhoto;
    std::u16string FPlain;
    // Declared before FWindow, so that it is destroyed after the window even when cleanup has not
    // run.
    std::unique_ptr<QAction> FAction;
    std::unique_ptr<TfrmInfoFreeImage> FWindow;
};

// Creates a QApplication, which widgets need. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestInfoFreeImage)
#include "tst_InfoFreeImage.moc"
