/*
 * Serialises a FreeImage bitmap, except for its pixel rows, into a TWireWriter. The stream has no
 * field markers, so the order of the writes here is the format itself: ReadDibDescription consumes
 * the same sequence, and a change on one side needs its match on the other. Shape and info header
 * go first because the reader builds the bitmap from the shape and fills in the rest afterwards.
 */
#include "decoder/DibWire.h"

#include <FreeImage.h>
#include <vector>

namespace glance::decode {

namespace {

// The reader works out the same number from its rebuilt bitmap and refuses a different one. Depth
// 4 gives 16 and depth 8 gives 256; depth 24, or a bitmap without a palette, gives 0.
unsigned PaletteEntries(FIBITMAP* dib) {
    const unsigned bpp = FreeImage_GetBPP(dib);
    return FreeImage_GetPalette(dib) && bpp <= 8 ? 1u << bpp : 0u;
}

// The flag travels beside the table because a bitmap can keep its table while transparency is
// switched off; the reader sets the table first and then corrects the flag.
void WriteTransparency(TWireWriter& out, FIBITMAP* dib) {
    const unsigned count = FreeImage_GetTransparencyCount(dib);
    out.U32(count);
    // The flag of a 32-bit picture is never read (its alpha decides), and asking for it reads every
    // pixel.
    const bool flagged = FreeImage_GetBPP(dib) != 32 && FreeImage_IsTransparent(dib);
    out.U8(flagged ? 1 : 0);
    out.Bytes(FreeImage_GetTransparencyTable(dib), count);
}

void WriteBackground(TWireWriter& out, FIBITMAP* dib) {
    RGBQUAD colour{};
    const bool present = FreeImage_GetBackgroundColor(dib, &colour);
    out.U8(present ? 1 : 0);
    if (present) {
        out.U8(colour.rgbRed);
        out.U8(colour.rgbGreen);
        out.U8(colour.rgbBlue);
    }
}

void WriteIccProfile(TWireWriter& out, FIBITMAP* dib) {
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(dib);
    out.U16(profile->flags);
    const bool present = profile->data && profile->size > 0;
    out.U32(present ? static_cast<std::uint32_t>(profile->size) : 0);
    if (present)
        out.Bytes(profile->data, static_cast<std::size_t>(profile->size));
}

// Null and empty stay distinct: null goes out as flag 0, empty as flag 1, both followed by a
// length of 0.
void WriteOptionalText(TWireWriter& out, const char* text) {
    out.U8(text ? 1 : 0);
    out.Text(text ? text : "");
}

void WriteTag(TWireWriter& out, FITAG* tag) {
    out.U16(FreeImage_GetTagID(tag));
    out.U16(static_cast<std::uint16_t>(FreeImage_GetTagType(tag)));
    out.U32(FreeImage_GetTagCount(tag));
    // Length is in bytes while the count is in elements: three 16-bit numbers have count 3 and
    // length 6.
    const DWORD length = FreeImage_GetTagLength(tag);
    out.U32(length);
    const void* value = FreeImage_GetTagValue(tag);
    out.U8(value ? 1 : 0);
    out.Text(FreeImage_GetTagKey(tag) ? FreeImage_GetTagKey(tag) : "");
    WriteOptionalText(out, FreeImage_GetTagDescription(tag));
    if (value)
        out.Bytes(value, length);
}

// The tags of one model in the search's order. A model whose tags were all removed must not be
// searched (the search then delivers garbage), so the count is asked first.
std::vector<FITAG*> ModelTags(FIBITMAP* dib, int model) {
    std::vector<FITAG*> tags;
    const auto metadataModel = static_cast<FREE_IMAGE_MDMODEL>(model);
    if (FreeImage_GetMetadataCount(metadataModel, dib) == 0)
        return tags;
    FITAG* tag = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(metadataModel, dib, &tag);
    if (!search)
        return tags;
    // FindFirst has already delivered a tag, so the body runs before the first FindNext.
    do {
        if (tag)
            tags.push_back(tag);
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    return tags;
}

} // namespace

std::uint64_t PixelBytes(FIBITMAP* dib) {
    if (!FreeImage_HasPixels(dib))
        return 0;
    // Widened before multiplying: a pitch of 200,000 and a height of 30,000 give 6,000,000,000,
    // beyond 32 bits.
    return std::uint64_t{FreeImage_GetPitch(dib)} * FreeImage_GetHeight(dib);
}

void WriteDibDescription(TWireWriter& out, FIBITMAP* dib) {
    out.U32(static_cast<std::uint32_t>(FreeImage_GetImageType(dib)));
    out.U32(FreeImage_GetBPP(dib));
    out.U32(FreeImage_GetWidth(dib));
    out.U32(FreeImage_GetHeight(dib));
    out.U32(FreeImage_GetPitch(dib));
    out.U32(FreeImage_GetRedMask(dib));
    out.U32(FreeImage_GetGreenMask(dib));
    out.U32(FreeImage_GetBlueMask(dib));
    out.U8(FreeImage_HasPixels(dib) ? 1 : 0);
    // Sent as the raw struct, so both processes must agree on its layout.
    out.Bytes(FreeImage_GetInfoHeader(dib), sizeof(BITMAPINFOHEADER));

    const unsigned entries = PaletteEntries(dib);
    out.U32(entries);
    out.Bytes(FreeImage_GetPalette(dib), entries * sizeof(RGBQUAD));

    WriteTransparency(out, dib);
    WriteBackground(out, dib);
    WriteIccProfile(out, dib);
    for (int model = 0; model < kMetadataModels; ++model) {
        // Collected first because the count precedes the tags; a model without tags still writes
        // its 0.
        const std::vector<FITAG*> tags = ModelTags(dib, model);
        out.U32(static_cast<std::uint32_t>(tags.size()));
        for (FITAG* tag : tags)
            WriteTag(out, tag);
    }
}

} // namespace glance::decode
