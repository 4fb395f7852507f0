/*
 * Fits a picture into a box: FitPicture keeps its size or derives one side through MulDiv, then
 * centres the result.
 */
#include "preview/PictureFit.h"

#include <cstdint>
#include <limits>

namespace glance {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t{number} * numerator;
    // Rounding works on magnitudes; a product of two ints is at most 2^62, so neither negating it
    // nor adding half the divisor overflows.
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : std::int64_t{denominator};
    // For -5 * 1 / 2 this is (5 + 1) / 2 = 3, and the sign is restored afterwards: -3.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    const std::int64_t result = (product < 0) != (denominator < 0) ? -rounded : rounded;
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(result);
}

TPictureRect FitPicture(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight) {
    TPictureRect fit{0, 0, clientWidth, clientHeight};
    if (pictureWidth < clientWidth && pictureHeight < clientHeight) {
        fit.Width = pictureWidth;
        fit.Height = pictureHeight;
    } else if (std::int64_t{pictureWidth} * clientHeight > std::int64_t{clientWidth} * pictureHeight) {
        // Relatively wider than the box; the cross products order the two quotients exactly.
        fit.Height = MulDiv(clientWidth, pictureHeight, pictureWidth);
    } else {
        // With a box of at least 1 x 1, pictureHeight is not 0 here: a zero height takes one of
        // the branches above.
        fit.Width = MulDiv(clientHeight, pictureWidth, pictureHeight);
    }
    if (fit.Width < clientWidth)
        fit.Left = (clientWidth - fit.Width) / 2;
    if (fit.Height < clientHeight)
        fit.Top = (clientHeight - fit.Height) / 2;
    return fit;
}

} // namespace glance
