#include "preview/PicturePainter.h"

#include "preview/TFreeWinBitmap.h"

#include <FreeImage.h>
#include <QPainter>

namespace glance {

// Qt's 24- and 32-bit formats name the bytes of a little-endian machine, where FreeImage stores B, G, R.
static_assert(FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR,
              "FreeImage's pixels are not in B, G, R order");

namespace {

QList<QRgb> ColourTable(FIBITMAP* dib) {
    const RGBQUAD* palette = FreeImage_GetPalette(dib);
    const unsigned count = FreeImage_GetColorsUsed(dib);
    // For a palette FreeImage_IsTransparent reads a flag, no pixels.
    const BYTE* alpha = FreeImage_GetTransparencyTable(dib);
    const unsigned alphaCount = FreeImage_IsTransparent(dib) ? FreeImage_GetTransparencyCount(dib) : 0;
    QList<QRgb> table;
    table.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        table.append(qRgba(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue,
                           i < alphaCount ? alpha[i] : 255));
    return table;
}

QImage::Format FormatOf(FIBITMAP* dib) {
    switch (FreeImage_GetBPP(dib)) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        return FreeImage_GetRedMask(dib) == FI16_565_RED_MASK ? QImage::Format_RGB16 : QImage::Format_RGB555;
    case 24:
        return QImage::Format_BGR888;
    case 32:
        // A 32-bit display copy is opaque (a transparent one has been composited); telling would read
        // every pixel.
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

QImage WrapBits(FIBITMAP* dib) {
    if (!dib || FreeImage_GetImageType(dib) != FIT_BITMAP)
        return {};
    const QImage::Format format = FormatOf(dib);
    if (format == QImage::Format_Invalid)
        return {};
    // Read-only: a write to the image would copy it rather than change the bitmap.
    QImage image(static_cast<const uchar*>(FreeImage_GetBits(dib)), static_cast<int>(FreeImage_GetWidth(dib)),
                 static_cast<int>(FreeImage_GetHeight(dib)), static_cast<qsizetype>(FreeImage_GetPitch(dib)),
                 format);
    if (format == QImage::Format_Mono || format == QImage::Format_Indexed8)
        image.setColorTable(ColourTable(dib));
    return image;
}

void DrawPicture(QPainter& painter, TFreeWinBitmap& picture, const TPictureRect& destination) {
    FIBITMAP* display = picture.PrepareDisplayCopy();
    if (!display || destination.Width <= 0 || destination.Height <= 0)
        return;
    // Qt has no 4-bit format: such a picture is drawn from an 8-bit copy with the same palette. (It
    // carries no transparency: a transparent one would have been composited into its display copy.)
    TDib widened;
    if (FreeImage_GetBPP(display) == 4) {
        widened.reset(FreeImage_ConvertTo8Bits(display));
        display = widened.get();
    }
    const QImage image = WrapBits(display);
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // FreeImage keeps the bottom row first and QImage takes no negative stride: the image is drawn
    // upside down into a destination flipped by the painter.
    painter.translate(destination.Left, destination.Top + destination.Height);
    painter.scale(1, -1);
    painter.drawImage(QRect(0, 0, destination.Width, destination.Height), image);
    painter.restore();
}

} // namespace glance
