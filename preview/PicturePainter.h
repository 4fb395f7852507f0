#pragma once

// Draws the picture object into a QPainter: the stretch of a device-independent bitmap into a
// rectangle without smoothing. The display copy's pixels are wrapped, not copied.

#include "preview/PictureFit.h"

#include <QImage>

class QPainter;
struct FIBITMAP;

namespace glance {

class TFreeWinBitmap;

// The picture's draw: builds its display copy anew (releasing the one of the last draw) and stretches
// the whole of it into destination, rows and columns of pixels dropped or repeated, never blended.
// Draws nothing when the picture holds no bitmap or the destination has no area.
void DrawPicture(QPainter& painter, TFreeWinBitmap& picture, const TPictureRect& destination);

// A standard bitmap's pixels as a QImage over the same memory, rows in FreeImage's bottom-up order, for
// 1-, 8-, 16-, 24- and 32-bit bitmaps: a palette becomes the colour table, its transparency the table's
// alpha; 32 bits are taken as opaque. A null image for any other depth. Valid while dib lives unchanged.
QImage WrapBits(FIBITMAP* dib);

} // namespace glance
