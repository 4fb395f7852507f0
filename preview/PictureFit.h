#pragma once

// Where the preview draws its picture: at its own size when it fits, else scaled down with its
// proportions kept until it just fits; centred in both directions. Pure arithmetic, no drawing.

namespace glance {

// A rectangle in the paint box's own coordinates (0, 0 is its top-left corner).
struct TPictureRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TPictureRect&, const TPictureRect&) = default;
};

// number * numerator / denominator over a 64-bit product, rounded to the nearest integer, a half away
// from zero. -1 when denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// The destination of a pictureWidth x pictureHeight picture in a clientWidth x clientHeight paint box
// (both at least 1 x 1). The result is never larger than the box or the picture; an odd pixel left over
// by the centring falls on the right and at the bottom. A picture with a zero side gives a rectangle
// with a zero side, which draws nothing.
TPictureRect FitPicture(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight);

} // namespace glance
