#pragma once

// The picture object: owns one FreeImage bitmap (or none) and the display copy of its last draw.
// Qt-free, so that the Image Info rows and the command-line tools use it as the window does.

#include "preview/PictureDecoder.h"

#include <string>

namespace glance {

class TFreeWinBitmap {
public:
    // An empty picture: standard bitmap type, no pixels. Loads run FreeImage's own rule in the decoder
    // process (TChildProcessDecoder), so that a file that crashes or exhausts FreeImage costs an
    // EDecodeError rather than the program.
    TFreeWinBitmap();
    // An empty picture whose loads go through decoder instead.
    explicit TFreeWinBitmap(TPictureDecoder decoder);
    ~TFreeWinBitmap();
    TFreeWinBitmap(const TFreeWinBitmap&) = delete;
    TFreeWinBitmap& operator=(const TFreeWinBitmap&) = delete;

    // Loads path through the decoder, by default FreeImage's rule (in the decoder process): the format
    // from the file's signature, else from the name's extension; no decoding when neither gives one
    // FreeImage can read. True exactly when a bitmap was decoded. The bitmap held before is released
    // first, so after a failure, or when the decoder raises (its error passes through unchanged), the
    // picture holds no bitmap.
    bool LoadU(const std::u16string& path, int flag = 0);

    bool IsValid() const { return FDib != nullptr; }
    unsigned GetWidth() const;
    unsigned GetHeight() const;
    // The loaded bitmap (null when none), for reading its properties and metadata. Owned by the picture.
    FIBITMAP* Dib() const { return FDib.get(); }

    // Releases the display copy of the last draw and builds the one to draw now: the bitmap itself for
    // a standard bitmap without transparency or background colour, else an owned composited or
    // converted copy, always a standard bitmap. Null when the picture holds no bitmap (or FreeImage ran
    // out of memory). Valid until the next call, the next load or the picture's end.
    FIBITMAP* PrepareDisplayCopy();

private:
    TPictureDecoder FDecoder;
    TDib FDib;
    // The display copy of the last draw when that was a converted copy; null when it was FDib itself.
    TDib FDisplayCopy;
};

} // namespace glance
