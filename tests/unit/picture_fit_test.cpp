#include "preview/PictureFit.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>

namespace glance {

std::ostream& operator<<(std::ostream& out, const TPictureRect& r) {
    return out << "(" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << ")";
}

namespace {

struct TFitCase {
    int ClientWidth, ClientHeight, PictureWidth, PictureHeight;
    TPictureRect Expected;
};

void PrintTo(const TFitCase& c, std::ostream* out) {
    *out << c.PictureWidth << " x " << c.PictureHeight << " in " << c.ClientWidth << " x " << c.ClientHeight;
}

class PictureFitTest : public testing::TestWithParam<TFitCase> {};

TEST_P(PictureFitTest, PlacesThePicture) {
    const TFitCase& c = GetParam();
    EXPECT_EQ(FitPicture(c.ClientWidth, c.ClientHeight, c.PictureWidth, c.PictureHeight), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureFitTest,
    testing::Values(
        // Own size, centred; the odd pixel left over lies on the right and at the bottom.
        TFitCase{640, 268, 100, 50, {270, 109, 100, 50}}, TFitCase{640, 268, 101, 51, {269, 108, 101, 51}},
        TFitCase{640, 268, 639, 267, {0, 0, 639, 267}},
        // Exactly the area, and one side equal: the scaling branch, drawn 1 : 1.
        TFitCase{640, 268, 640, 268, {0, 0, 640, 268}}, TFitCase{640, 268, 640, 100, {0, 84, 640, 100}},
        // Scaled down: relatively taller keeps the height, relatively wider the width.
        TFitCase{640, 268, 2000, 1000, {52, 0, 536, 268}}, TFitCase{640, 268, 3000, 1000, {0, 27, 640, 213}},
        TFitCase{640, 268, 1280, 536, {0, 0, 640, 268}}, TFitCase{640, 268, 641, 10, {0, 129, 640, 10}},
        // 1.5 rounds up.
        TFitCase{3, 3, 4, 2, {0, 0, 3, 2}},
        // Sides whose cross products need 64 bits.
        TFitCase{640, 268, 2000000000, 1000000000, {52, 0, 536, 268}},
        // Zero sides give nothing to draw, never a division by zero.
        TFitCase{640, 268, 0, 300, {320, 0, 0, 268}}, TFitCase{640, 268, 700, 0, {0, 134, 640, 0}},
        TFitCase{640, 268, 0, 0, {320, 134, 0, 0}}));

struct TMulDivCase {
    int Number, Numerator, Denominator, Expected;
};

void PrintTo(const TMulDivCase& c, std::ostream* out) {
    *out << "MulDiv(" << c.Number << ", " << c.Numerator << ", " << c.Denominator << ")";
}

class MulDivTest : public testing::TestWithParam<TMulDivCase> {};

TEST_P(MulDivTest, RoundsToNearestHalfAwayFromZero) {
    const TMulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MulDivTest,
                         testing::Values(TMulDivCase{268, 2000, 1000, 536}, TMulDivCase{3, 2, 4, 2},
                                         TMulDivCase{640, 1000, 3000, 213}, TMulDivCase{5, 1, 3, 2},
                                         TMulDivCase{4, 1, 3, 1},
                                         // Negative operands: a half goes away from zero.
                                         TMulDivCase{-3, 1, 2, -2}, TMulDivCase{3, 1, -2, -2},
                                         TMulDivCase{-3, -1, 2, 2}, TMulDivCase{-4, 1, 3, -1},
                                         // The product needs 64 bits; the result fits again.
                                         TMulDivCase{INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                                         TMulDivCase{INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                                         // No result: a zero denominator, a result beyond an int.
                                         TMulDivCase{1, 1, 0, -1}, TMulDivCase{INT_MAX, 2, 1, -1},
                                         TMulDivCase{INT_MIN, 1, -1, -1}));

} // namespace
} // namespace glance
