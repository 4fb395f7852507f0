#pragma once

// The description of a bitmap that the decoder hands to the parent: everything FreeImage keeps of it
// but its pixels, which travel in shared memory. In order:
//
//   u32 image type, u32 bits per pixel, u32 width, u32 height, u32 pitch, u32 red, green and blue
//   masks, u8 has pixels; the BITMAPINFOHEADER as FreeImage holds it;
//   palette: u32 entries (2^bpp up to 8 bits per pixel, else 0), 4 bytes an entry;
//   transparency: u32 count, u8 transparent flag, count bytes of the table;
//   background: u8 present, then (when present) red, green, blue;
//   ICC profile: u16 flags, u32 size, its bytes;
//   for each metadata model 0 to 11: u32 tags, each tag as u16 id, u16 type, u32 count, u32 length,
//   u8 has value, text key, u8 has description, text description, then its value (length bytes)
//   when it has one; the tags in the order FreeImage's search delivers them.

#include "decoder/TWireReader.h"
#include "decoder/TWireWriter.h"
#include "preview/PictureDecoder.h"

#include <cstdint>
#include <memory>

struct FIBITMAP;

namespace glance::decode {

// FreeImage's metadata models 0 to 11.
inline constexpr int kMetadataModels = 12;

// The bytes of dib's pixel rows, pitch times height; 0 for a bitmap without pixels.
std::uint64_t PixelBytes(FIBITMAP* dib);

// Appends the description of dib.
void WriteDibDescription(TWireWriter& out, FIBITMAP* dib);

// Pixel rows in memory that the parent mapped, and what keeps them mapped.
struct TPixelMemory {
    unsigned char* Bits = nullptr; // null for a bitmap without pixels
    std::uint64_t Size = 0;
    std::shared_ptr<void> Owner;
};

// Rebuilds the bitmap that in describes, its pixels wrapped in place (FreeImage_AllocateHeaderForBits);
// the result keeps pixels.Owner until it is unloaded. Checks every number against what FreeImage
// itself would allow and against the pixel memory; throws EBrokenMessage for a description that no
// bitmap has, or that does not fit the pixels, without reading or allocating beyond what in holds.
TDib ReadDibDescription(TWireReader& in, TPixelMemory pixels);

} // namespace glance::decode
