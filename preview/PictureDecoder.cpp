#include "preview/PictureDecoder.h"

#include "base/Text.h"

#include <FreeImage.h>
#include <tiffio.h>

namespace glance {

namespace {

// FreeImage links the system's libtiff, whose default handlers print on stderr, for ordinary files too
// (every EXIF tag FreeImage asks about that libtiff does not know is an "Internal error"). libtiff skips
// a null handler, and FreeImage installs none of its own, at start or on a load, so switching them off
// once before the first load lasts for the process.
void QuietLibTiff() {
    static const bool quiet = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    static_cast<void>(quiet);
}

} // namespace

void TDibDeleter::operator()(FIBITMAP* dib) {
    FreeImage_Unload(dib);
    Pixels.reset();
}

TDib DecodeWithFreeImage(const std::u16string& path, int flag) {
    QuietLibTiff();
    // FreeImage's wide-character functions do nothing outside Windows; the narrow ones take UTF-8 here.
    // No message handler is installed: FreeImage builds its message in a 512-byte buffer, which a long
    // path overflows.
    const std::string name = Utf16ToUtf8(path);
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.c_str(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(name.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return nullptr;
    return TDib(FreeImage_Load(format, name.c_str(), flag));
}

} // namespace glance
