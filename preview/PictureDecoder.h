#pragma once

// The decode step of the picture object, replaceable so that tests (and a decoder in another process)
// can stand in for FreeImage's own.

#include <functional>
#include <memory>
#include <string>

struct FIBITMAP;

namespace glance {

struct TDibDeleter {
    // What holds the pixels of a bitmap that wraps memory it does not own
    // (FreeImage_AllocateHeaderForBits); released right after the bitmap. Empty for a bitmap that owns
    // its pixels, as every bitmap of FreeImage's own making does.
    std::shared_ptr<void> Pixels;
    void operator()(FIBITMAP* dib);
};
// A FreeImage bitmap with its one owner.
using TDib = std::unique_ptr<FIBITMAP, TDibDeleter>;

// Decodes the file at path with FreeImage's load flags: the bitmap, or null when the file gives none
// (no picture, a format that cannot be read, a damaged or missing file). A failure that is more than
// "no bitmap" raises, preferably an EError; the picture object then holds nothing.
using TPictureDecoder = std::function<TDib(const std::u16string& path, int flag)>;

// FreeImage's loading rule: the format from the file's signature, else from the name's extension; null
// without decoding when neither gives a format FreeImage can read; else the result of decoding the file
// in that format. Prints nothing: libtiff's warning and error handlers are switched off before the first
// load.
TDib DecodeWithFreeImage(const std::u16string& path, int flag);

} // namespace glance
