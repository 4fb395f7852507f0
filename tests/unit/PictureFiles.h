#pragma once

// Pictures for the picture tests, made with FreeImage: small bitmaps of every kind the preview meets,
// saved into the test's sandbox folder.

#include "preview/PictureDecoder.h"

#include <FreeImage.h>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace glance::test {

struct TRgb {
    int R = 0, G = 0, B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

inline TDib Allocate(FREE_IMAGE_TYPE type, int width, int height, int bpp = 8) {
    TDib dib(FreeImage_AllocateT(type, width, height, bpp));
    if (!dib)
        throw std::runtime_error("FreeImage could not allocate a test picture");
    return dib;
}

// Pixel x of scan line y counted from the bottom (FreeImage's order), as the given type.
template <typename TPixel> TPixel* PixelsOf(const TDib& dib, int y = 0) {
    return reinterpret_cast<TPixel*>(FreeImage_GetScanLine(dib.get(), y));
}

inline std::filesystem::path Save(const TDib& dib, FREE_IMAGE_FORMAT format,
                                  const std::filesystem::path& path) {
    if (!FreeImage_Save(format, dib.get(), path.c_str(), 0))
        throw std::runtime_error("FreeImage could not save " + path.string());
    return path;
}

// The colour of pixel x of row y counted from the top, in a standard bitmap of any depth.
inline TRgb ColourAt(FIBITMAP* dib, unsigned x, unsigned y) {
    const unsigned row = FreeImage_GetHeight(dib) - 1 - y;
    RGBQUAD colour{};
    if (FreeImage_GetBPP(dib) <= 8) {
        BYTE index = 0;
        FreeImage_GetPixelIndex(dib, x, row, &index);
        colour = FreeImage_GetPalette(dib)[index];
    } else {
        FreeImage_GetPixelColor(dib, x, row, &colour);
    }
    return {colour.rgbRed, colour.rgbGreen, colour.rgbBlue};
}

} // namespace glance::test
