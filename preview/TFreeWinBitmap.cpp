#include "preview/TFreeWinBitmap.h"

#include "decoder/TChildProcessDecoder.h"

#include <FreeImage.h>
#include <utility>

namespace glance {

namespace {

// The picture over FreeImage's default backdrop, the file's background colour not used. FreeImage
// composites only 8- and 32-bit pictures; the others go through a 32-bit copy, whose alpha carries a
// palette's transparency.
TDib Composited(FIBITMAP* dib) {
    if (TDib composite{FreeImage_Composite(dib, FALSE, nullptr, nullptr)})
        return composite;
    const TDib wide{FreeImage_ConvertTo32Bits(dib)};
    if (!wide)
        return nullptr;
    return TDib(FreeImage_Composite(wide.get(), FALSE, nullptr, nullptr));
}

// A standard bitmap for a picture of another type: FreeImage's conversion with linear scaling where it
// has one (the grey, floating-point and complex types). It has none for colour of 16 bits or floating
// point a channel: 16-bit colour becomes 8 bits a channel (composited when it has alpha, as a standard
// picture with alpha is), floating-point colour is tone-mapped.
TDib Standardized(FIBITMAP* dib) {
    if (TDib standard{FreeImage_ConvertToStandardType(dib, TRUE)})
        return standard;
    switch (FreeImage_GetImageType(dib)) {
    case FIT_RGB16:
        return TDib(FreeImage_ConvertTo24Bits(dib));
    case FIT_RGBA16:
        return Composited(dib);
    case FIT_RGBF:
    case FIT_RGBAF:
        return TDib(FreeImage_ToneMapping(dib, FITMO_DRAGO03));
    default:
        return nullptr;
    }
}

} // namespace

TFreeWinBitmap::TFreeWinBitmap() : TFreeWinBitmap(TChildProcessDecoder()) {}

TFreeWinBitmap::TFreeWinBitmap(TPictureDecoder decoder) : FDecoder(std::move(decoder)) {}

TFreeWinBitmap::~TFreeWinBitmap() = default;

bool TFreeWinBitmap::LoadU(const std::u16string& path, int flag) {
    FDisplayCopy.reset();
    FDib.reset();
    FDib = FDecoder(path, flag);
    return FDib != nullptr;
}

unsigned TFreeWinBitmap::GetWidth() const {
    return FreeImage_GetWidth(FDib.get());
}

unsigned TFreeWinBitmap::GetHeight() const {
    return FreeImage_GetHeight(FDib.get());
}

FIBITMAP* TFreeWinBitmap::PrepareDisplayCopy() {
    FDisplayCopy.reset();
    FIBITMAP* dib = FDib.get();
    if (!dib)
        return nullptr;
    switch (FreeImage_GetImageType(dib)) {
    case FIT_BITMAP:
        // FreeImage_IsTransparent reads every pixel of a 32-bit picture; it is asked once a draw.
        if (!FreeImage_IsTransparent(dib) && !FreeImage_HasBackgroundColor(dib))
            return dib;
        FDisplayCopy = Composited(dib);
        break;
    case FIT_COMPLEX:
        if (const TDib magnitude{FreeImage_GetComplexChannel(dib, FICC_MAG)})
            FDisplayCopy = Standardized(magnitude.get());
        break;
    default:
        FDisplayCopy = Standardized(dib);
        break;
    }
    return FDisplayCopy.get();
}

} // namespace glance
