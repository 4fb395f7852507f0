/*
 * Builds picture files whose content is fixed by the code, so that a reader of the format can be
 * tested against known pixels. SoundPictures holds a table of cases, and SaveSoundPicture turns
 * one case into a file: it allocates the bitmap, lets Fill write the pattern that suits its sample
 * type, runs the case's Decorate step and hands the result to FreeImage. The steps in namespace
 * sound change the bitmap in place, and some overwrite what Fill wrote, so filling has to come
 * first. No random numbers are involved: each sample is computed from its position alone.
 */
#pragma once

// Sound picture files of every format this FreeImage writes, made with FreeImage for tests and
// benchmarks: one case for each kind of bitmap a format stores (depths, sample types, palettes,
// transparency, background colour, ICC profile, resolution, metadata), each with a pattern that makes
// every pixel count.

#include "tests/support/MetadataPictures.h"

#include <FreeImage.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace glance::test {

// The table sets these fields by position, so their order is part of the table's meaning. A row
// may stop early and take the defaults for the rest: Bmp4 ends with its Decorate step and so is 37
// by 23, while Ico8 needs a nullptr there to reach its own size.
struct TSoundPicture {
    const char* Name; // a test name: letters and digits
    FREE_IMAGE_FORMAT Format;
    const char* Extension;
    FREE_IMAGE_TYPE Type = FIT_BITMAP;
    // Bits of a whole pixel, not of one sample: an RGB picture of 16-bit samples has 3 * 16 = 48.
    int Bpp = 24;
    // Passed unchanged to FreeImage_Save, so a flag has meaning only together with Format; 0 asks
    // for the format's default.
    int SaveFlags = 0;
    // Adds what the case is about beyond its pixels (transparency, metadata, ...) before saving.
    std::function<void(FIBITMAP*)> Decorate = nullptr;
    // Odd sizes, so that rows carry padding, where the format allows them.
    int Width = 37, Height = 23;
};

namespace sound {

// TSample must be the type the bitmap really stores, because the row is reinterpreted as an array
// of it; a wider type would write past the row. Samples of a pixel lie side by side: with three
// samples, pixel 2's second sample is at index 2 * 3 + 1 = 7.
template <typename TSample>
void FillSamples(FIBITMAP* dib, int samplesPerPixel, TSample (*value)(int, int, int)) {
    for (int y = 0; y < static_cast<int>(FreeImage_GetHeight(dib)); ++y) {
        // Fetched anew for each row, since rows may end in padding that a running pointer would
        // not skip. FreeImage counts rows from the bottom, so y = 0 is the lowest row of the
        // picture.
        auto* line = reinterpret_cast<TSample*>(FreeImage_GetScanLine(dib, y));
        for (int x = 0; x < static_cast<int>(FreeImage_GetWidth(dib)); ++x)
            for (int sample = 0; sample < samplesPerPixel; ++sample)
                line[x * samplesPerPixel + sample] = value(x, y, sample);
    }
}

// Wraps modulo 256: x = 36, y = 22, sample = 2 gives 252 + 286 + 142 = 680, stored as 168.
inline BYTE Byte(int x, int y, int sample) {
    return static_cast<BYTE>(x * 7 + y * 13 + sample * 71);
}
// The steep x factor spreads values over all 16 bits, so a loss of the low byte shows. Sums above
// 65535 wrap: x = 36, y = 22, sample = 0 gives 70594, stored as 5058.
inline WORD Word(int x, int y, int sample) {
    return static_cast<WORD>(x * 1777 + y * 301 + sample * 9000);
}
// Subtracting the y term yields both signs. At 37 by 23 with one sample the values run from -6622
// to 31572, which fits a short without wrapping.
inline short SignedWord(int x, int y, int sample) {
    return static_cast<short>(x * 877 - y * 301 + sample);
}
// Soon exceeds 16 bits (x = 1 already gives 100003), so a reader that narrows the samples is
// noticed.
inline DWORD Long(int x, int y, int sample) {
    return static_cast<DWORD>(x * 100'003 + y * 7'001 + sample);
}
// At 37 by 23 the values run from -154022 to 3600108, beyond 16 bits on both sides of zero.
inline LONG SignedLong(int x, int y, int sample) {
    return static_cast<LONG>(x * 100'003 - y * 7'001 + sample);
}
// Starts at 0 and passes 1: x = 36, y = 22, sample = 3 gives 0.9 + 0.367 + 0.375, about 1.64. The
// pattern thus includes values that clamping to the range 0 to 1 would change.
inline float Float(int x, int y, int sample) {
    return static_cast<float>(x) / 40 + static_cast<float>(y) / 60 + static_cast<float>(sample) / 8;
}
// Computed in float precision and then widened. In a complex picture sample 0 is the real part and
// sample 1 the imaginary part, about 0.44 larger.
inline double Double(int x, int y, int sample) {
    return static_cast<double>(Float(x, y, sample)) * 3.5;
}

// The pixels of a standard bitmap of any depth; a colour palette (not a grey ramp) for 1 to 8 bits.
inline void FillBitmap(FIBITMAP* dib) {
    const unsigned bpp = FreeImage_GetBPP(dib);
    for (int y = 0; y < static_cast<int>(FreeImage_GetHeight(dib)); ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, y);
        // Works on bytes, not pixels, which is what lets one loop serve every depth.
        // FreeImage_GetLine leaves out the padding: a 1-bit row of 37 pixels has 5 bytes, and the
        // unused bits of the last one are filled too.
        for (unsigned byte = 0; byte < FreeImage_GetLine(dib); ++byte)
            line[byte] = Byte(static_cast<int>(byte), y, 0);
    }
    // The entry count follows the depth: 2, 16 or 256. The three channels use different y and
    // sample arguments to stay 84 apart modulo 256, so no entry is grey; entry 0 is 13, 97, 181
    // and entry 1 is 20, 104, 188.
    if (RGBQUAD* palette = FreeImage_GetPalette(dib); palette && bpp <= 8)
        for (unsigned entry = 0; entry < (1u << bpp); ++entry)
            palette[entry] = {Byte(static_cast<int>(entry), 1, 0), Byte(static_cast<int>(entry), 2, 1),
                              Byte(static_cast<int>(entry), 3, 2), 0};
}

inline void Fill(FIBITMAP* dib) {
    // Each case pairs the image type with its sample type and the number of samples per pixel; the
    // two must agree with FreeImage's layout. A complex pixel is two doubles. Standard bitmaps
    // reach the default, where the depth decides instead of the type.
    switch (FreeImage_GetImageType(dib)) {
    case FIT_UINT16:
        return FillSamples<WORD>(dib, 1, Word);
    case FIT_INT16:
        return FillSamples<short>(dib, 1, SignedWord);
    case FIT_UINT32:
        return FillSamples<DWORD>(dib, 1, Long);
    case FIT_INT32:
        return FillSamples<LONG>(dib, 1, SignedLong);
    case FIT_FLOAT:
        return FillSamples<float>(dib, 1, Float);
    case FIT_DOUBLE:
        return FillSamples<double>(dib, 1, Double);
    case FIT_COMPLEX:
        return FillSamples<double>(dib, 2, Double);
    case FIT_RGB16:
        return FillSamples<WORD>(dib, 3, Word);
    case FIT_RGBA16:
        return FillSamples<WORD>(dib, 4, Word);
    case FIT_RGBF:
        return FillSamples<float>(dib, 3, Float);
    case FIT_RGBAF:
        return FillSamples<float>(dib, 4, Float);
    default:
        return FillBitmap(dib);
    }
}

// A grey ramp palette, so that an 8-bit picture is stored as grey.
inline void GreyPalette(FIBITMAP* dib) {
    // Needs an 8-bit bitmap, as 256 entries are written, and must run after Fill, which would put
    // the colour palette back.
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    for (int entry = 0; entry < 256; ++entry)
        palette[entry] = {static_cast<BYTE>(entry), static_cast<BYTE>(entry), static_cast<BYTE>(entry), 0};
}

// Varying alpha in a 32-bit picture.
inline void AlphaRamp(FIBITMAP* dib) {
    // Each row is read as four-byte pixels, so the bitmap must have 32 bits, and the division
    // needs a width of at least 2. Only alpha changes; the colours from Fill stay. At width 37, x
    // = 0, 18 and 36 give 0, 127 and 255.
    const int width = static_cast<int>(FreeImage_GetWidth(dib));
    for (int y = 0; y < static_cast<int>(FreeImage_GetHeight(dib)); ++y) {
        auto* line = reinterpret_cast<RGBQUAD*>(FreeImage_GetScanLine(dib, y));
        for (int x = 0; x < width; ++x)
            line[x].rgbReserved = static_cast<BYTE>(x * 255 / (width - 1));
    }
}

// Alpha rises with the palette index in steps of 17, from 0 for entry 0 to 255 for entry 15.
inline void Transparency(FIBITMAP* dib) {
    BYTE table[16];
    for (int entry = 0; entry < 16; ++entry)
        table[entry] = static_cast<BYTE>(entry * 17);
    // The cap of 4 keeps the count within the table's 16 entries: a 4-bit and an 8-bit bitmap both
    // pass 16, a 1-bit one would pass 2.
    FreeImage_SetTransparencyTable(dib, table, 1 << std::min(4u, FreeImage_GetBPP(dib)));
}

// The three channels differ, so that swapped channels show up; the initialiser's order is blue,
// green, red.
inline void Background(FIBITMAP* dib) {
    RGBQUAD colour{12, 200, 34, 0};
    FreeImage_SetBackgroundColor(dib, &colour);
}

// The smallest ICC profile of an RGB display that libpng accepts: a header and no tags.
inline void IccProfile(FIBITMAP* dib) {
    // 128 bytes of header plus a four-byte tag count, which stays zero.
    std::string profile(132, '\0');
    // ICC numbers are big-endian, so the highest byte goes first: the size 132 is stored as 00 00
    // 00 84.
    const auto put = [&profile](std::size_t at, std::uint32_t value) {
        for (int byte = 0; byte < 4; ++byte)
            profile[at + static_cast<std::size_t>(byte)] = static_cast<char>(value >> (24 - 8 * byte));
    };
    put(0, static_cast<std::uint32_t>(profile.size()));
    put(8, 0x02100000);                                            // version 2.1
    profile.replace(12, 4, "mntr");                                // a display
    profile.replace(16, 4, "RGB ");                                // its colour space
    profile.replace(20, 4, "XYZ ");                                // the connection space
    profile.replace(36, 4, "acsp");                                // the signature
    // Fixed-point numbers with 16 fraction bits: 0xF6D6 / 65536 is about 0.9642, 0x00010000 is 1
    // and 0x0000D32D is about 0.8249.
    put(68, 0x0000F6D6), put(72, 0x00010000), put(76, 0x0000D32D); // D50
    FreeImage_CreateICCProfile(dib, profile.data(), static_cast<long>(profile.size()));
}

// About 96 and 150 dots per inch. The two differ so that exchanged axes are noticed.
inline void Resolution(FIBITMAP* dib) {
    FreeImage_SetDotsPerMeterX(dib, 3780);
    FreeImage_SetDotsPerMeterY(dib, 5906);
}

inline void Comment(FIBITMAP* dib) {
    SetText(dib, FIMD_COMMENTS, "Comment", "A picture made by the tests");
}

inline void Everything(FIBITMAP* dib) {
    Background(dib);
    IccProfile(dib);
    Resolution(dib);
    Comment(dib);
    SetText(dib, FIMD_XMP, "XMLPacket", kPhotoXmp);
}

// Carries the same Exif and IPTC values as SavePhoto; the XMP packet comes from Everything.
inline void Photo(FIBITMAP* dib) {
    SetExifBlock(dib, {{ExifAscii(0x010F, "Glance Camera"), ExifShort(0x0112, 1)},
                       {ExifRational(0x829A, 1, 100)},
                       {ExifBytes(0x0000, std::string("\x02\x03\x00\x00", 4)), ExifAscii(0x0001, "N")}});
    SetText(dib, FIMD_IPTC, "Keywords", "cat;dog");
    SetText(dib, FIMD_IPTC, "Caption-Abstract", "A caption");
    Everything(dib);
}

// While it lives, the leak checker of a build with AddressSanitizer leaves out what is allocated.
struct TLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer counts disable calls per thread, so guards may nest, but each must end on the
    // thread that made it.
    TLeaksIgnored() {
        __lsan_disable();
    }
    ~TLeaksIgnored() {
        __lsan_enable();
    }
#else
    TLeaksIgnored() = default;
#endif
    // A copy would call the enabling function a second time for a single disabling call.
    TLeaksIgnored(const TLeaksIgnored&) = delete;
    TLeaksIgnored& operator=(const TLeaksIgnored&) = delete;
};

// Joins several steps into one Decorate function, run from left to right. The steps are captured
// by value, so the result can outlive this call, as it must in the static table.
template <typename... TSteps> std::function<void(FIBITMAP*)> All(TSteps... steps) {
    return [=](FIBITMAP* dib) { (steps(dib), ...); };
}

} // namespace sound

// Every case, grouped by format. This FreeImage writes JPEG XR too, but fails on every picture, and it
// cannot read back its own RLE-compressed BMP or 8-bit PSD files: those are left out.
inline const std::vector<TSoundPicture>& SoundPictures() {
    using namespace sound;
    // Built once, at the first call; the returned reference stays valid until the program's static
    // objects are destroyed.
    static const std::vector<TSoundPicture> cases = {
        {"Bmp1", FIF_BMP, "bmp", FIT_BITMAP, 1},
        {"Bmp4", FIF_BMP, "bmp", FIT_BITMAP, 4, 0, Resolution},
        {"Bmp8", FIF_BMP, "bmp", FIT_BITMAP, 8},
        {"Bmp16", FIF_BMP, "bmp", FIT_BITMAP, 16},
        {"Bmp24", FIF_BMP, "bmp", FIT_BITMAP, 24},
        {"Bmp32", FIF_BMP, "bmp", FIT_BITMAP, 32, 0, AlphaRamp},
        // Icons are square.
        {"Ico8", FIF_ICO, "ico", FIT_BITMAP, 8, 0, nullptr, 32, 32},
        {"Ico24", FIF_ICO, "ico", FIT_BITMAP, 24, 0, nullptr, 48, 48},
        {"Ico32", FIF_ICO, "ico", FIT_BITMAP, 32, 0, AlphaRamp, 32, 32},
        {"JpegPhoto", FIF_JPEG, "jpg", FIT_BITMAP, 24, JPEG_QUALITYGOOD, Photo},
        {"JpegGrey", FIF_JPEG, "jpg", FIT_BITMAP, 8, 0, GreyPalette},
        {"Jng24", FIF_JNG, "jng", FIT_BITMAP, 24},
        {"Jng32", FIF_JNG, "jng", FIT_BITMAP, 32, 0, AlphaRamp},
        {"Pbm", FIF_PBM, "pbm", FIT_BITMAP, 1},
        {"PbmRaw", FIF_PBMRAW, "pbm", FIT_BITMAP, 1},
        {"Pgm", FIF_PGM, "pgm", FIT_BITMAP, 8, 0, GreyPalette},
        {"PgmRaw16", FIF_PGMRAW, "pgm", FIT_UINT16, 16},
        {"Ppm", FIF_PPM, "ppm", FIT_BITMAP, 24},
        {"PpmRaw16", FIF_PPMRAW, "ppm", FIT_RGB16, 48},
        {"Png1", FIF_PNG, "png", FIT_BITMAP, 1},
        {"Png4Transparent", FIF_PNG, "png", FIT_BITMAP, 4, 0, Transparency},
        {"Png8Transparent", FIF_PNG, "png", FIT_BITMAP, 8, 0, All(Transparency, Background)},
        {"Png24Everything", FIF_PNG, "png", FIT_BITMAP, 24, 0, Everything},
        {"Png32", FIF_PNG, "png", FIT_BITMAP, 32, 0, AlphaRamp},
        {"PngUint16", FIF_PNG, "png", FIT_UINT16, 16},
        {"PngRgb16", FIF_PNG, "png", FIT_RGB16, 48},
        {"PngRgba16", FIF_PNG, "png", FIT_RGBA16, 64},
        {"Targa8", FIF_TARGA, "tga", FIT_BITMAP, 8},
        {"Targa16", FIF_TARGA, "tga", FIT_BITMAP, 16},
        {"Targa24Rle", FIF_TARGA, "tga", FIT_BITMAP, 24, TARGA_SAVE_RLE},
        {"Targa32", FIF_TARGA, "tga", FIT_BITMAP, 32, 0, AlphaRamp},
        {"Tiff1", FIF_TIFF, "tif", FIT_BITMAP, 1, TIFF_CCITTFAX4},
        {"Tiff4", FIF_TIFF, "tif", FIT_BITMAP, 4},
        {"Tiff8Transparent", FIF_TIFF, "tif", FIT_BITMAP, 8, 0, Transparency},
        {"Tiff24Photo", FIF_TIFF, "tif", FIT_BITMAP, 24, TIFF_LZW, Photo},
        {"Tiff32", FIF_TIFF, "tif", FIT_BITMAP, 32, 0, AlphaRamp},
        {"TiffCmyk", FIF_TIFF, "tif", FIT_BITMAP, 32, TIFF_CMYK},
        {"TiffUint16", FIF_TIFF, "tif", FIT_UINT16, 16},
        {"TiffInt16", FIF_TIFF, "tif", FIT_INT16, 16},
        {"TiffUint32", FIF_TIFF, "tif", FIT_UINT32, 32},
        {"TiffInt32", FIF_TIFF, "tif", FIT_INT32, 32},
        {"TiffFloat", FIF_TIFF, "tif", FIT_FLOAT, 32},
        {"TiffDouble", FIF_TIFF, "tif", FIT_DOUBLE, 64},
        {"TiffComplex", FIF_TIFF, "tif", FIT_COMPLEX, 128},
        {"TiffRgb16", FIF_TIFF, "tif", FIT_RGB16, 48},
        {"TiffRgba16", FIF_TIFF, "tif", FIT_RGBA16, 64},
        {"TiffRgbf", FIF_TIFF, "tif", FIT_RGBF, 96},
        {"TiffRgbaf", FIF_TIFF, "tif", FIT_RGBAF, 128},
        {"Wbmp", FIF_WBMP, "wbmp", FIT_BITMAP, 1},
        {"Psd24", FIF_PSD, "psd", FIT_BITMAP, 24, 0, IccProfile},
        {"Psd32", FIF_PSD, "psd", FIT_BITMAP, 32, 0, AlphaRamp},
        {"PsdRgb16", FIF_PSD, "psd", FIT_RGB16, 48},
        {"PsdRgbaf", FIF_PSD, "psd", FIT_RGBAF, 128},
        {"Xpm8", FIF_XPM, "xpm", FIT_BITMAP, 8},
        {"Xpm24", FIF_XPM, "xpm", FIT_BITMAP, 24},
        {"Gif1", FIF_GIF, "gif", FIT_BITMAP, 1},
        {"Gif8Transparent", FIF_GIF, "gif", FIT_BITMAP, 8, 0, Transparency},
        {"Hdr", FIF_HDR, "hdr", FIT_RGBF, 96},
        {"ExrFloat", FIF_EXR, "exr", FIT_FLOAT, 32},
        {"ExrRgbf", FIF_EXR, "exr", FIT_RGBF, 96, EXR_PIZ},
        {"ExrRgbaf", FIF_EXR, "exr", FIT_RGBAF, 128},
        // JPEG 2000 wants room for its resolution levels.
        {"J2k8", FIF_J2K, "j2k", FIT_BITMAP, 8, 0, GreyPalette, 65, 47},
        {"J2k24", FIF_J2K, "j2k", FIT_BITMAP, 24, 0, nullptr, 65, 47},
        {"J2kRgb16", FIF_J2K, "j2k", FIT_RGB16, 48, 0, nullptr, 65, 47},
        {"Jp2Rgba16", FIF_JP2, "jp2", FIT_RGBA16, 64, 0, nullptr, 65, 47},
        {"Jp232", FIF_JP2, "jp2", FIT_BITMAP, 32, 0, AlphaRamp, 65, 47},
        {"PfmFloat", FIF_PFM, "pfm", FIT_FLOAT, 32},
        {"PfmRgbf", FIF_PFM, "pfm", FIT_RGBF, 96},
        {"WebP24", FIF_WEBP, "webp", FIT_BITMAP, 24, WEBP_LOSSLESS},
        {"WebP32", FIF_WEBP, "webp", FIT_BITMAP, 32, 0, AlphaRamp},
    };
    return cases;
}

// Saves the case as folder/NAME.EXTENSION and returns the path; throws when FreeImage refuses.
inline std::filesystem::path SaveSoundPicture(const TSoundPicture& picture,
                                              const std::filesystem::path& folder) {
    const TDib dib = Allocate(picture.Type, picture.Width, picture.Height, picture.Bpp);
    // Must precede Decorate: AlphaRamp and GreyPalette replace parts of what Fill writes.
    sound::Fill(dib.get());
    if (picture.Decorate)
        picture.Decorate(dib.get());
    const std::filesystem::path path = folder / (std::string(picture.Name) + "." + picture.Extension);
    [[maybe_unused]] const sound::TLeaksIgnored
        ignored; // FreeImage's PSD writer leaks a few hundred bytes a file
    // The folder must already exist, since FreeImage only opens the file. The leak guard above is
    // made just before this call, so leaks from the filling and decorating steps are still
    // reported.
    if (!FreeImage_Save(picture.Format, dib.get(), path.c_str(), picture.SaveFlags))
        throw std::runtime_error("FreeImage could not save " + path.string());
    return path;
}

} // namespace glance::test
