/*
 * Checks the bitmap that PrepareDisplayCopy gives for drawing. Each maker builds a tiny picture in
 * memory, and LoadMade saves it and loads it back, so the tests see what the decoder returns and
 * not the bitmap they built. Pictures with transparency, a background colour or a pixel type other
 * than FIT_BITMAP must give a separate standard bitmap, while plain ones must give the loaded
 * bitmap itself. A picture that has loaded nothing gives null.
 */
#include "PictureFiles.h"
#include "TestSandbox.h"
#include "preview/TFreeWinBitmap.h"

#include <gtest/gtest.h>
#include <optional>

namespace glance {
namespace {

namespace fs = std::filesystem;
using test::Allocate;
using test::ColourAt;
using test::PixelsOf;
using test::TRgb;

constexpr TRgb Red{255, 0, 0};
constexpr TRgb Green{0, 255, 0};
constexpr TRgb Black{0, 0, 0};
constexpr TRgb White{255, 255, 255};

// Every test picture is 2 x 1 pixels: a left and a right one.
struct TPictureFile {
    TDib Dib;
    FREE_IMAGE_FORMAT Format;
    const char* Extension;
};
using TPictureMaker = TPictureFile (*)();

// Loads the file made by make through the picture object, as the preview does.
void LoadMade(TPictureMaker make, TFreeWinBitmap& picture) {
    // ASSERT_TRUE needs a function that returns void, so the loaded picture goes back through the
    // reference. A failure there leaves this function only, and the calling test runs on.
    const TPictureFile file = make();
    const fs::path path = test::MakeTestFolder("display") / (std::string("picture.") + file.Extension);
    test::Save(file.Dib, file.Format, path);
    ASSERT_TRUE(picture.LoadU(path.u16string()));
}

TDib Palette8(bool transparentRight) {
    TDib dib = Allocate(FIT_BITMAP, 2, 1, 8);
    RGBQUAD* palette = FreeImage_GetPalette(dib.get());
    // RGBQUAD holds blue first, so index 0 is red and index 1 green. Only the right pixel is set
    // below; the left one relies on Allocate giving zeroed pixels, which means index 0.
    palette[0] = {0, 0, 255, 0};
    palette[1] = {0, 255, 0, 0};
    PixelsOf<BYTE>(dib)[1] = 1;
    if (transparentRight) {
        // One alpha value for each palette index: index 0 stays opaque, index 1 becomes fully
        // transparent.
        BYTE alpha[2] = {255, 0};
        FreeImage_SetTransparencyTable(dib.get(), alpha, 2);
    }
    return dib;
}

TDib Rgb(int bpp, bool transparentRight) {
    TDib dib = Allocate(FIT_BITMAP, 2, 1, bpp);
    // The fourth value is the alpha, which only the 32-bit bitmap stores; at 24 bits both pixels
    // are opaque whatever transparentRight says.
    RGBQUAD left{0, 0, 255, 255}, right{0, 255, 0, BYTE(transparentRight ? 0 : 255)};
    FreeImage_SetPixelColor(dib.get(), 0, 0, &left);
    FreeImage_SetPixelColor(dib.get(), 1, 0, &right);
    return dib;
}

TPictureFile TransparentPng() {
    return {Rgb(32, true), FIF_PNG, "png"};
}
TPictureFile GifWithTransparentIndex() {
    return {Palette8(true), FIF_GIF, "gif"};
}
// The pixels are those of PlainPng24, so the background colour alone makes the display copy a
// separate bitmap. The grey 9, 9, 9 must not appear in it, since no pixel is transparent.
TPictureFile PngWithBackgroundColour() {
    TDib dib = Rgb(24, false);
    RGBQUAD background{9, 9, 9, 0};
    FreeImage_SetBackgroundColor(dib.get(), &background);
    return {std::move(dib), FIF_PNG, "png"};
}
TPictureFile Rgba16Png() {
    TDib dib = Allocate(FIT_RGBA16, 2, 1);
    PixelsOf<FIRGBA16>(dib)[0] = {65535, 0, 0, 65535};
    // Green with alpha 0: a display copy that ignored the alpha would show green here and not the
    // backdrop.
    PixelsOf<FIRGBA16>(dib)[1] = {0, 65535, 0, 0};
    return {std::move(dib), FIF_PNG, "png"};
}

// What FreeImage shows behind a fully transparent right pixel.
TRgb Backdrop() {
    // Nothing is written to this bitmap, so its alpha is 0 throughout and the composite shows the
    // backdrop alone. It is read at x = 1, where the transparent pixel of the cases lies, because
    // FreeImage's default backdrop is a checkerboard and depends on the position.
    const TDib clear = Allocate(FIT_BITMAP, 2, 1, 32);
    const TDib composite(FreeImage_Composite(clear.get(), FALSE, nullptr, nullptr));
    return ColourAt(composite.get(), 1, 0);
}

struct TCopyCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    TPictureMaker Make;
    FREE_IMAGE_TYPE LoadedType;
    unsigned DisplayBpp;
    TRgb Left;
    std::optional<TRgb> Right; // none: FreeImage's backdrop
};

void PrintTo(const TCopyCase& c, std::ostream* out) {
    *out << c.Name;
}

class DisplayCopyTest : public testing::TestWithParam<TCopyCase> {};

TEST_P(DisplayCopyTest, IsAnOwnedStandardBitmapOfTheRightColours) {
    const TCopyCase& c = GetParam();
    TFreeWinBitmap picture;
    LoadMade(c.Make, picture);
    // Makes sure that the file came back with the pixel type the case is about; otherwise the
    // checks below would test another conversion.
    ASSERT_EQ(FreeImage_GetImageType(picture.Dib()), c.LoadedType);
    // Built anew on every draw; the copy of the draw before is released.
    picture.PrepareDisplayCopy();
    FIBITMAP* display = picture.PrepareDisplayCopy();
    ASSERT_NE(display, nullptr);
    EXPECT_NE(display, picture.Dib());
    EXPECT_EQ(FreeImage_GetImageType(display), FIT_BITMAP);
    EXPECT_EQ(FreeImage_GetBPP(display), c.DisplayBpp);
    EXPECT_EQ(ColourAt(display, 0, 0), c.Left);
    EXPECT_EQ(ColourAt(display, 1, 0), c.Right.value_or(Backdrop()));
}

TPictureFile Uint16Png() {
    TDib dib = Allocate(FIT_UINT16, 2, 1);
    // The smallest value, 100, becomes 0 and the largest, 50000, becomes 255. Keeping just the
    // high byte would give 195 for 50000, so White proves the scaling.
    PixelsOf<WORD>(dib)[0] = 100;
    PixelsOf<WORD>(dib)[1] = 50000;
    return {std::move(dib), FIF_PNG, "png"};
}
TPictureFile Rgb16Png() {
    TDib dib = Allocate(FIT_RGB16, 2, 1);
    // Here each channel keeps its high byte and nothing is stretched: 0xFF00 gives 0xFF, 0x8000
    // gives 0x80 and 0x0100 gives 0x01. The right pixel is left at zero and stays black.
    PixelsOf<FIRGB16>(dib)[0] = {0xFF00, 0x8000, 0x0100};
    return {std::move(dib), FIF_PNG, "png"};
}
TPictureFile FloatTiff() {
    TDib dib = Allocate(FIT_FLOAT, 2, 1);
    // A negative minimum must map to black as well: -1.5 becomes 0 and 2.5 becomes 255.
    PixelsOf<float>(dib)[0] = -1.5f;
    PixelsOf<float>(dib)[1] = 2.5f;
    return {std::move(dib), FIF_TIFF, "tif"};
}
TPictureFile ComplexTiff() {
    TDib dib = Allocate(FIT_COMPLEX, 2, 1);
    PixelsOf<FICOMPLEX>(dib)[0] = {0.0, 0.0};
    // The magnitude is the root of 9 + 16, which is 5, against 0 on the left; these two are the
    // ends of the scale.
    PixelsOf<FICOMPLEX>(dib)[1] = {3.0, -4.0};
    return {std::move(dib), FIF_TIFF, "tif"};
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DisplayCopyTest,
    testing::Values(
        // Composited over FreeImage's backdrop, also where FreeImage_Composite itself gives none.
        TCopyCase{"TransparentPng", TransparentPng, FIT_BITMAP, 24, Red, std::nullopt},
        TCopyCase{"GifWithTransparentIndex", GifWithTransparentIndex, FIT_BITMAP, 24, Red, std::nullopt},
        TCopyCase{"PngWithBackgroundColour", PngWithBackgroundColour, FIT_BITMAP, 24, Red, Green},
        TCopyCase{"Rgba16", Rgba16Png, FIT_RGBA16, 24, Red, std::nullopt},
        // Scaled linearly from the smallest to the largest value (of the magnitude, for complex).
        TCopyCase{"Uint16", Uint16Png, FIT_UINT16, 8, Black, White},
        TCopyCase{"Float", FloatTiff, FIT_FLOAT, 8, Black, White},
        TCopyCase{"Complex", ComplexTiff, FIT_COMPLEX, 8, Black, White},
        TCopyCase{"Rgb16", Rgb16Png, FIT_RGB16, 24, TRgb{0xFF, 0x80, 0x01}, Black}),
    [](const testing::TestParamInfo<TCopyCase>& row) { return std::string(row.param.Name); });

// Three pixels, black, orange and a white brighter than 1.0, for either floating-point colour
// type. The alpha of FIRGBAF is never written, and the test expects the same colours from both
// types.
template <FREE_IMAGE_TYPE Type, typename TPixel> TPictureFile FloatColourTiff() {
    TDib dib = Allocate(Type, 3, 1);
    const float colours[3][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.25f, 0.0f}, {4.0f, 4.0f, 4.0f}};
    TPixel* pixels = PixelsOf<TPixel>(dib);
    for (int x = 0; x < 3; ++x) {
        pixels[x].red = colours[x][0];
        pixels[x].green = colours[x][1];
        pixels[x].blue = colours[x][2];
    }
    return {std::move(dib), FIF_TIFF, "tif"};
}

TEST(DisplayCopyToneMappingTest, KeepsFloatingPointColoursInOrder) {
    for (TPictureMaker make : {FloatColourTiff<FIT_RGBF, FIRGBF>, FloatColourTiff<FIT_RGBAF, FIRGBAF>}) {
        TFreeWinBitmap picture;
        LoadMade(make, picture);
        FIBITMAP* display = picture.PrepareDisplayCopy();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(display), 24u);
        EXPECT_EQ(ColourAt(display, 0, 0), Black);
        // The exact values depend on the tone mapping, so only the order of the channels is
        // checked: 1.0 over 0.25 over 0.
        const TRgb orange = ColourAt(display, 1, 0);
        EXPECT_TRUE(orange.R > orange.G && orange.G > orange.B)
            << orange.R << " " << orange.G << " " << orange.B;
        EXPECT_EQ(ColourAt(display, 2, 0), White);
    }
}

TPictureFile PlainPng24() {
    return {Rgb(24, false), FIF_PNG, "png"};
}
// Has the same layout as TransparentPng but alpha 255 in both pixels: an alpha channel in which
// nothing is transparent calls for no copy.
TPictureFile OpaquePng32() {
    return {Rgb(32, false), FIF_PNG, "png"};
}
TPictureFile PaletteBmp() {
    return {Palette8(false), FIF_BMP, "bmp"};
}
TPictureFile Rgb565Bmp() {
    // The 24-bit source lives until the end of this statement, long enough for the conversion,
    // which returns a new bitmap that dib then owns.
    TDib dib(FreeImage_ConvertTo16Bits565(Rgb(24, false).get()));
    return {std::move(dib), FIF_BMP, "bmp"};
}

class PlainDisplayCopyTest : public testing::TestWithParam<TPictureMaker> {};

TEST_P(PlainDisplayCopyTest, IsTheBitmapItself) {
    TFreeWinBitmap picture;
    LoadMade(GetParam(), picture);
    // Compares pointers, not pixels: a copy with equal content would fail.
    EXPECT_EQ(picture.PrepareDisplayCopy(), picture.Dib());
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlainDisplayCopyTest,
                         testing::Values(PlainPng24, OpaquePng32, PaletteBmp, Rgb565Bmp));

TEST(PlainDisplayCopyTest, NoneWithoutABitmap) {
    TFreeWinBitmap picture;
    EXPECT_EQ(picture.PrepareDisplayCopy(), nullptr);
}

} // namespace
} // namespace glance
