/*
 * Checks how a FreeImage bitmap is drawn by DrawPicture and wrapped as a QImage by WrapBits.
 * MakeBitmap builds tiny bitmaps of known colours at a given depth, PictureOf gives a picture
 * object its own copy, and Draw paints that onto a grey canvas whose pixels are then compared. Row
 * order matters throughout: the grids list rows from the top, while FreeImage stores them from the
 * bottom, so a flipped picture shows up as wrong colours.
 */
#include "preview/PicturePainter.h"
#include "preview/TFreeWinBitmap.h"

#include <FreeImage.h>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace glance;

namespace {

// Top row red, green, blue; bottom row white, black, yellow: every channel 0 or 255, so that 16-bit
// pixels hold them exactly.
const std::vector<std::vector<QRgb>> Grid = {{0xffff0000, 0xff00ff00, 0xff0000ff},
                                             {0xffffffff, 0xff000000, 0xffffff00}};
// The 1-bit picture's two colours.
const std::vector<std::vector<QRgb>> TwoColours = {{0xffff0000, 0xff0000ff, 0xffff0000},
                                                   {0xff0000ff, 0xff0000ff, 0xffff0000}};
// A grey that neither grid contains, so a pixel the painter left alone cannot be mistaken for a
// drawn one.
constexpr QRgb Untouched = 0xff808080;

RGBQUAD Quad(QRgb colour) {
    return {static_cast<BYTE>(qBlue(colour)), static_cast<BYTE>(qGreen(colour)),
            static_cast<BYTE>(qRed(colour)), 255};
}

// A bpp-bit standard bitmap of grid (rows from the top), palettised up to 8 bits; 16 bits as 5-6-5 or,
// with rgb555, as 5-5-5.
TDib MakeBitmap(const std::vector<std::vector<QRgb>>& grid, int bpp, bool rgb555 = false) {
    // The first row's length counts for all, so grid must not be empty and its rows must be
    // equally long.
    const int width = static_cast<int>(grid[0].size()), height = static_cast<int>(grid.size());
    TDib dib(bpp == 16 && rgb555 ? FreeImage_Allocate(width, height, 16, FI16_555_RED_MASK,
                                                      FI16_555_GREEN_MASK, FI16_555_BLUE_MASK)
                                 : FreeImage_Allocate(width, height, bpp));
    std::vector<QRgb> palette;
    for (int y = 0; y < height; ++y) {
        // FreeImage counts rows from the bottom: with height 2, y = 0 goes to row 1.
        const unsigned row = static_cast<unsigned>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb colour = grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (bpp > 8) {
                RGBQUAD quad = Quad(colour);
                FreeImage_SetPixelColor(dib.get(), static_cast<unsigned>(x), row, &quad);
                continue;
            }
            // A colour gets the next free index when it first appears, reading from the top left:
            // in TwoColours red is 0 and blue is 1. A 1-bit bitmap therefore takes a grid of at
            // most two colours.
            auto found = std::find(palette.begin(), palette.end(), colour);
            if (found == palette.end())
                found = palette.insert(palette.end(), colour);
            BYTE index = static_cast<BYTE>(found - palette.begin());
            FreeImage_GetPalette(dib.get())[index] = Quad(colour);
            FreeImage_SetPixelIndex(dib.get(), static_cast<unsigned>(x), row, &index);
        }
    }
    return dib;
}

// A picture object holding a copy of dib, as if loaded from a file.
std::unique_ptr<TFreeWinBitmap> PictureOf(FIBITMAP* dib) {
    // The decoder ignores the path and clones dib, so picture and caller each own a bitmap. It
    // captures the bare pointer, so dib must still exist whenever the picture is loaded.
    auto picture = std::make_unique<TFreeWinBitmap>(
        [dib](const std::u16string&, int) { return TDib(FreeImage_Clone(dib)); });
    picture->LoadU(u"memory");
    return picture;
}

QImage Draw(TFreeWinBitmap& picture, QSize target, const TPictureRect& destination) {
    QImage canvas(target, QImage::Format_RGB32);
    canvas.fill(Untouched);
    QPainter painter(&canvas);
    DrawPicture(painter, picture, destination);
    return canvas;
}

} // namespace

class TestPicturePainter : public QObject {
    Q_OBJECT

private slots:
    void drawsEveryDepth_data() {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<bool>("rgb555");
        QTest::addColumn<bool>("twoColours");
        QTest::newRow("1-bit palette") << 1 << false << true;
        QTest::newRow("4-bit palette") << 4 << false << false;
        QTest::newRow("8-bit palette") << 8 << false << false;
        QTest::newRow("16-bit 5-6-5") << 16 << false << false;
        QTest::newRow("16-bit 5-5-5") << 16 << true << false;
        QTest::newRow("24-bit") << 24 << false << false;
        QTest::newRow("32-bit") << 32 << false << false;
    }

    // Drawn 1 : 1 and stretched to twice its size, the picture keeps its colours and its top row on
    // top; stretching repeats pixels and never blends them; nothing outside the destination is touched.
    void drawsEveryDepth() {
        QFETCH(int, bpp);
        QFETCH(bool, rgb555);
        QFETCH(bool, twoColours);
        const auto& grid = twoColours ? TwoColours : Grid;
        const TDib dib = MakeBitmap(grid, bpp, rgb555);
        QCOMPARE(FreeImage_GetBPP(dib.get()), static_cast<unsigned>(bpp));
        auto picture = PictureOf(dib.get());

        for (const int scale : {1, 2}) {
            // At scale 2 the picture covers x 1 to 6 and y 2 to 5 of the 10 x 7 canvas, which
            // leaves grey pixels on every side.
            const QImage canvas = Draw(*picture, QSize(10, 7), {1, 2, 3 * scale, 2 * scale});
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    // Maps a canvas pixel back to its source: at scale 2, x = 4 gives (4 - 1) / 2
                    // = 1. Division rounds towards zero, so x = 0 would give column 0 as well; the
                    // tests x >= 1 and y >= 2 rule that out.
                    const int column = (x - 1) / scale, row = (y - 2) / scale;
                    const bool inside = x >= 1 && y >= 2 && column < 3 && row < 2;
                    const QRgb expected =
                        inside ? grid[static_cast<size_t>(row)][static_cast<size_t>(column)] : Untouched;
                    if (canvas.pixel(x, y) != expected)
                        QFAIL(qPrintable(QStringLiteral("scale %1, pixel (%2, %3): %4 instead of %5")
                                             .arg(scale)
                                             .arg(x)
                                             .arg(y)
                                             .arg(canvas.pixel(x, y), 8, 16)
                                             .arg(expected, 8, 16)));
                }
            }
        }
    }

    void wrapsWithoutCopying_data() {
        QTest::addColumn<int>("bpp");
        // 4 bits is left out: QImage has no format of that depth to wrap.
        for (const int bpp : {1, 8, 16, 24, 32})
            QTest::addRow("%d-bit", bpp) << bpp;
    }

    void wrapsWithoutCopying() {
        QFETCH(int, bpp);
        const TDib dib = MakeBitmap(bpp == 1 ? TwoColours : Grid, bpp);
        const QImage image = WrapBits(dib.get());
        QVERIFY(!image.isNull());
        // The same address proves that nothing was copied, so image is valid only while dib lives.
        // constBits() is used because bits() could make a copy of its own.
        QCOMPARE(image.constBits(), FreeImage_GetBits(dib.get()));
        // The pitch includes the padding of each row to 4 bytes: three 24-bit pixels take 9 bytes,
        // but 12 are stored.
        QCOMPARE(image.bytesPerLine(), static_cast<qsizetype>(FreeImage_GetPitch(dib.get())));
    }

    // A palette's transparency reaches the colour table's alpha.
    void wrapsAPalettesTransparency() {
        const TDib dib = MakeBitmap(Grid, 8);
        // Entries for index 0, red, and index 1, green. Blue is index 2, past the end of the
        // table, and has to stay opaque.
        BYTE alpha[2] = {255, 0};
        FreeImage_SetTransparencyTable(dib.get(), alpha, 2);
        const QImage image = WrapBits(dib.get());
        QCOMPARE(image.pixel(0, 1), 0xffff0000u); // red, the top left, is index 0 (row 1 counted bottom-up)
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(image.pixel(2, 1)), 255);
    }

    void drawsNothingWithoutABitmapOrArea() {
        TFreeWinBitmap empty;
        QCOMPARE(Draw(empty, QSize(4, 4), {0, 0, 4, 4}).pixel(1, 1), Untouched);
        const TDib dib = MakeBitmap(Grid, 24);
        auto picture = PictureOf(dib.get());
        // A destination of width 0 at (1, 1); that same pixel must keep the grey.
        QCOMPARE(Draw(*picture, QSize(4, 4), {1, 1, 0, 3}).pixel(1, 1), Untouched);
    }
};

QTEST_MAIN(TestPicturePainter)
#include "tst_PicturePainter.moc"
