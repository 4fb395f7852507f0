#include "decoder/DibWire.h"

#include <FreeImage.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

// FreeImage 3.18 exports the header allocations, but the FreeImage.h that Debian ships leaves out their
// declarations.
extern "C" {
FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type, int width,
                                                 int height, int bpp, unsigned red_mask, unsigned green_mask,
                                                 unsigned blue_mask);
FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeaderForBits(BYTE* ext_bits, unsigned ext_pitch,
                                                       FREE_IMAGE_TYPE type, int width, int height, int bpp,
                                                       unsigned red_mask, unsigned green_mask,
                                                       unsigned blue_mask);
}

namespace glance::decode {

namespace {

using TReader = TWireReader;

// The fewest bytes a tag takes in a description, for bounding a model's tag count before reading.
constexpr std::size_t kMinTagBytes = 2 + 2 + 4 + 4 + 1 + 4 + 1 + 4;

struct TShape {
    std::uint32_t Type, Bpp, Width, Height, Pitch, Red, Green, Blue;
    bool HasPixels;
};

TShape ReadShape(TReader& in) {
    TShape shape{};
    shape.Type = in.U32();
    shape.Bpp = in.U32();
    shape.Width = in.U32();
    shape.Height = in.U32();
    shape.Pitch = in.U32();
    shape.Red = in.U32();
    shape.Green = in.U32();
    shape.Blue = in.U32();
    const std::uint8_t hasPixels = in.U8();
    TReader::Require(hasPixels <= 1);
    shape.HasPixels = hasPixels == 1;
    TReader::Require(shape.Type >= FIT_BITMAP && shape.Type <= FIT_RGBAF);
    TReader::Require(shape.Width >= 1 && shape.Width <= INT_MAX && shape.Height >= 1 &&
                     shape.Height <= INT_MAX);
    // FreeImage counts a row's bits in 32 bits.
    TReader::Require(std::uint64_t{shape.Width} * shape.Bpp + 7 <= UINT_MAX);
    return shape;
}

// A header for the shape, wrapping pixels when it has them.
TDib Allocate(const TShape& shape, const TPixelMemory& pixels) {
    const auto type = static_cast<FREE_IMAGE_TYPE>(shape.Type);
    const auto width = static_cast<int>(shape.Width);
    const auto height = static_cast<int>(shape.Height);
    const auto bpp = static_cast<int>(shape.Bpp);
    TReader::Require(shape.HasPixels == (pixels.Bits != nullptr));
    TDib dib;
    if (shape.HasPixels) {
        const std::uint64_t line = (std::uint64_t{shape.Width} * shape.Bpp + 7) / 8;
        TReader::Require(shape.Pitch >= line && std::uint64_t{shape.Pitch} * shape.Height <= pixels.Size);
        dib = TDib(FreeImage_AllocateHeaderForBits(pixels.Bits, shape.Pitch, type, width, height, bpp,
                                                   shape.Red, shape.Green, shape.Blue),
                   TDibDeleter{pixels.Owner});
    } else {
        dib = TDib(
            FreeImage_AllocateHeaderT(TRUE, type, width, height, bpp, shape.Red, shape.Green, shape.Blue));
    }
    // FreeImage fits the depth to the type: a depth it changes is one no bitmap of that type has.
    TReader::Require(
        dib && FreeImage_GetBPP(dib.get()) == shape.Bpp && FreeImage_GetPitch(dib.get()) == shape.Pitch &&
        FreeImage_GetRedMask(dib.get()) == shape.Red && FreeImage_GetGreenMask(dib.get()) == shape.Green &&
        FreeImage_GetBlueMask(dib.get()) == shape.Blue);
    return dib;
}

// The fields that follow from the shape must be the ones FreeImage gave the new header; the others
// are taken over. Fewer colours than the palette holds are allowed, more are not.
void ReadInfoHeader(TReader& in, FIBITMAP* dib) {
    BITMAPINFOHEADER sent;
    std::memcpy(&sent, in.Bytes(sizeof sent).data(), sizeof sent);
    BITMAPINFOHEADER* info = FreeImage_GetInfoHeader(dib);
    TReader::Require(sent.biSize == info->biSize && sent.biWidth == info->biWidth &&
                     sent.biHeight == info->biHeight && sent.biPlanes == info->biPlanes &&
                     sent.biBitCount == info->biBitCount && sent.biCompression == info->biCompression &&
                     sent.biClrUsed <= info->biClrUsed);
    info->biSizeImage = sent.biSizeImage;
    info->biClrUsed = sent.biClrUsed;
    info->biClrImportant = sent.biClrImportant;
    FreeImage_SetDotsPerMeterX(dib, static_cast<unsigned>(sent.biXPelsPerMeter));
    FreeImage_SetDotsPerMeterY(dib, static_cast<unsigned>(sent.biYPelsPerMeter));
}

void ReadPalette(TReader& in, FIBITMAP* dib) {
    const unsigned bpp = FreeImage_GetBPP(dib);
    const std::uint32_t expected = FreeImage_GetPalette(dib) && bpp <= 8 ? 1u << bpp : 0u;
    TReader::Require(in.U32() == expected);
    const std::string_view entries = in.Bytes(std::uint64_t{expected} * sizeof(RGBQUAD));
    if (expected != 0)
        std::memcpy(FreeImage_GetPalette(dib), entries.data(), entries.size());
}

void ReadTransparency(TReader& in, FIBITMAP* dib) {
    const std::uint32_t count = in.U32();
    const std::uint8_t flagged = in.U8();
    const unsigned bpp = FreeImage_GetBPP(dib);
    TReader::Require(count <= 256 && flagged <= 1 && (bpp <= 8 || count == 0));
    const std::string_view table = in.Bytes(count);
    BYTE copy[256] = {};
    std::copy(table.begin(), table.end(), copy);
    FreeImage_SetTransparencyTable(dib, copy, static_cast<int>(count));
    if (bpp != 32 && FreeImage_IsTransparent(dib) != (flagged == 1)) {
        FreeImage_SetTransparent(dib, flagged);
        TReader::Require(FreeImage_IsTransparent(dib) == (flagged == 1));
    }
}

void ReadBackground(TReader& in, FIBITMAP* dib) {
    const std::uint8_t present = in.U8();
    TReader::Require(present <= 1);
    if (present == 0)
        return;
    RGBQUAD colour{};
    colour.rgbRed = in.U8();
    colour.rgbGreen = in.U8();
    colour.rgbBlue = in.U8();
    FreeImage_SetBackgroundColor(dib, &colour);
}

void ReadIccProfile(TReader& in, FIBITMAP* dib) {
    const std::uint16_t flags = in.U16();
    const std::uint32_t size = in.U32();
    const std::string_view data = in.Bytes(size);
    if (size != 0) {
        const FIICCPROFILE* made =
            FreeImage_CreateICCProfile(dib, const_cast<char*>(data.data()), static_cast<long>(size));
        TReader::Require(made && made->size == static_cast<long>(size));
    }
    FreeImage_GetICCProfile(dib)->flags = flags;
}

// A text that FreeImage keeps as a C string: no zero byte inside.
std::string CText(std::string_view text) {
    TReader::Require(text.find('\0') == std::string_view::npos);
    return std::string(text);
}

using TTag = std::unique_ptr<FITAG, decltype(&FreeImage_DeleteTag)>;

// Adds one tag to model. FreeImage checks that count, type and length agree when the value is set and
// when the tag is added; it gives an IPTC tag the number its key stands for, so the tag's own number
// is set again on the copy the bitmap keeps.
void ReadTag(TReader& in, FIBITMAP* dib, FREE_IMAGE_MDMODEL model) {
    const std::uint16_t id = in.U16();
    const std::uint16_t type = in.U16();
    const std::uint32_t count = in.U32();
    const std::uint32_t length = in.U32();
    const std::uint8_t hasValue = in.U8();
    const std::string key = CText(in.Text());
    const std::uint8_t hasDescription = in.U8();
    const std::string description = CText(in.Text());
    TReader::Require(hasValue <= 1 && hasDescription <= 1 && (hasValue == 1 || length == 0));
    const std::string_view value = hasValue ? in.Bytes(length) : std::string_view();

    const TTag tag(FreeImage_CreateTag(), &FreeImage_DeleteTag);
    TReader::Require(tag != nullptr);
    FITAG* made = tag.get();
    TReader::Require(FreeImage_SetTagKey(made, key.c_str()) &&
                     (!hasDescription || FreeImage_SetTagDescription(made, description.c_str())) &&
                     FreeImage_SetTagType(made, static_cast<FREE_IMAGE_MDTYPE>(type)) &&
                     FreeImage_SetTagCount(made, count) && FreeImage_SetTagLength(made, length) &&
                     (!hasValue || FreeImage_SetTagValue(made, value.data())) &&
                     FreeImage_SetMetadata(model, dib, key.c_str(), made));
    FITAG* kept = nullptr;
    TReader::Require(FreeImage_GetMetadata(model, dib, key.c_str(), &kept) && kept);
    FreeImage_SetTagID(kept, id);
}

void ReadMetadata(TReader& in, FIBITMAP* dib) {
    for (int index = 0; index < kMetadataModels; ++index) {
        const auto model = static_cast<FREE_IMAGE_MDMODEL>(index);
        const std::uint32_t tags = in.U32();
        TReader::Require(tags <= in.Left() / kMinTagBytes);
        for (std::uint32_t tag = 0; tag < tags; ++tag)
            ReadTag(in, dib, model);
        // Two tags with one key would leave one: no bitmap holds that.
        TReader::Require(FreeImage_GetMetadataCount(model, dib) == tags);
    }
}

} // namespace

TDib ReadDibDescription(TWireReader& in, TPixelMemory pixels) {
    const TShape shape = ReadShape(in);
    TDib dib = Allocate(shape, pixels);
    ReadInfoHeader(in, dib.get());
    ReadPalette(in, dib.get());
    ReadTransparency(in, dib.get());
    ReadBackground(in, dib.get());
    ReadIccProfile(in, dib.get());
    ReadMetadata(in, dib.get());
    TReader::Require(in.Left() == 0);
    return dib;
}

} // namespace glance::decode
