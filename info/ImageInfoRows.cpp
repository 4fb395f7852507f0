/*
 * Turns a FreeImage bitmap and its file name into rows of three texts, without any window.
 * BuildImageInfoRows makes the file rows, then the image rows, then walks the metadata models, all
 * through one TRowSink that stamps the current group on what it appends to the result. Progress is
 * written into the result as it goes, so a stop or an exception leaves a usable partial fill.
 * FreeImage's numbers become words through tables indexed by those numbers.
 */
#include "info/ImageInfoRows.h"

#include "base/FileNames.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <FreeImage.h>
#include <cstdint>
#include <memory>
#include <span>

namespace glance {

namespace {

// The position is the group number, so the order has to follow the models from index 2 on: model 3
// gives group 5, "Exif GPS metadata".
constexpr std::array<std::u16string_view, kImageInfoGroupCount> kGroupHeaders = {
    u"File",
    u"Image",
    u"Metadata",
    u"Exif-TIFF metadata",
    u"Exif-specific metadata",
    u"Exif GPS metadata",
    u"Exif maker note metadata",
    u"Exif interoperability metadata",
    u"IPTC/NAA metadata",
    u"Adobe XMP metadata",
    u"GeoTIFF metadata (to be implemented)",
    u"Animation metadata",
    u"Used to attach other metadata types to a dib",
    u"Exif metadata as a raw buffer",
};

// Indexed by FreeImage's own image type number, so an entry put in the middle would rename all
// those after it.
constexpr std::array<std::u16string_view, 13> kImageTypeNames = {
    u"UNKNOWN", u"BITMAP",  u"UINT16", u"INT16",  u"UINT32", u"INT32", u"FLOAT",
    u"DOUBLE",  u"COMPLEX", u"RGB16",  u"RGBA16", u"RGBF",   u"RGBAF",
};

constexpr std::array<std::u16string_view, 6> kColorTypeNames = {
    u"min value is white",
    u"min value is black",
    u"RGB color model",
    u"color map indexed",
    u"RGB color model with alpha channel",
    u"CMYK color model",
};

// 15 has no type of its own.
constexpr std::array<std::u16string_view, 19> kTagTypeNames = {
    u"NOTYPE",    u"BYTE",   u"ASCII", u"SHORT",     u"LONG",  u"RATIONAL", u"SBYTE",
    u"UNDEFINED", u"SSHORT", u"SLONG", u"SRATIONAL", u"FLOAT", u"DOUBLE",   u"IFD",
    u"PALETTE",   u"?",      u"LONG8", u"SLONG8",    u"IFD8",
};

// Checks the range before indexing: of the six color type names, 5 gives the CMYK one and 6 gives
// kUnknownName.
std::u16string_view NameOf(std::span<const std::u16string_view> names, int number) {
    if (number < 0 || static_cast<std::size_t>(number) >= names.size())
        return kUnknownName;
    return names[static_cast<std::size_t>(number)];
}

template <typename TNumber> std::u16string Decimal(TNumber number) {
    return Utf8ToUtf16(std::to_string(number));
}

// FreeImage's 8-bit texts; a missing text is empty.
std::u16string FromAnsi(const char* text) {
    return text ? platform::AnsiToUtf16(text) : std::u16string();
}

// Closes a metadata search when it goes out of scope.
struct TSearchCloser {
    void operator()(FIMETADATA* search) const { FreeImage_FindCloseMetadata(search); }
};
using TMetadataSearch = std::unique_ptr<FIMETADATA, TSearchCloser>;

// Adds the rows of the current group, one shape at a time.
class TRowSink {
public:
    explicit TRowSink(std::vector<TInfoRow>& rows) : FRows(rows) {}

    // Holds for all rows added until the next call.
    void SetGroup(int group) { FGroup = group; }
    void Plain(std::u16string field, std::u16string type, std::u16string value) {
        FRows.push_back({FGroup, {std::move(field), std::move(type), std::move(value)}});
    }
    void Number(std::u16string field, unsigned number) { Plain(std::move(field), {}, Decimal(number)); }
    void TextWithLength(std::u16string field, std::u16string text) {
        // Made before text is moved away below. It counts UTF-16 units, so "cat.png" gives "(7)".
        std::u16string length = u"(" + Decimal(text.size()) + u")";
        Plain(std::move(field), std::move(length), std::move(text));
    }
    // The number goes into the type column and its name into the value column, so an unknown
    // number can still be read.
    void NamedNumber(std::u16string field, int number, std::span<const std::u16string_view> names) {
        Plain(std::move(field), Decimal(number), std::u16string(NameOf(names, number)));
    }

private:
    std::vector<TInfoRow>& FRows;
    int FGroup = kImageInfoFileGroup;
};

void AddImageRows(TRowSink& sink, FIBITMAP* dib) {
    sink.SetGroup(kImageInfoImageGroup);
    sink.Plain(u"Width", u"px", Decimal(FreeImage_GetWidth(dib)));
    sink.Plain(u"Height", u"px", Decimal(FreeImage_GetHeight(dib)));
    sink.NamedNumber(u"Image type", static_cast<int>(FreeImage_GetImageType(dib)), kImageTypeNames);
    sink.NamedNumber(u"Color type", static_cast<int>(FreeImage_GetColorType(dib)), kColorTypeNames);
    const unsigned colorsUsed = FreeImage_GetColorsUsed(dib);
    // A bitmap without a palette reports 0 colors and gets neither row.
    if (colorsUsed > 0) {
        // In bytes, at four per palette entry: 256 colors give 1024.
        sink.Number(u"Palette size", 4 * colorsUsed);
        sink.Number(u"Colors used", colorsUsed);
    }
}

// The tag rows of one model. hasTags turns true as soon as the search finds the model's tags, before
// their rows are made. A model whose tags were all removed is not searched at all: FreeImage's search
// on it delivers garbage.
void AddModelRows(TRowSink& sink, FIBITMAP* dib, int model, bool& hasTags) {
    const auto mdModel = static_cast<FREE_IMAGE_MDMODEL>(model);
    if (FreeImage_GetMetadataCount(mdModel, dib) == 0)
        return;
    FITAG* tag = nullptr;
    // The call also delivers the first tag, which is why the loop below tests at its end. A null
    // search holds nothing to close.
    const TMetadataSearch search(FreeImage_FindFirstMetadata(mdModel, dib, &tag));
    if (!search)
        return;
    hasTags = true;
    do {
        // In a do-while loop, continue jumps to the condition, so the search still moves on to the
        // next tag.
        if (!tag)
            continue;
        const auto count = static_cast<std::int32_t>(FreeImage_GetTagCount(tag));
        const int type = static_cast<int>(FreeImage_GetTagType(tag));
        std::u16string key = FromAnsi(FreeImage_GetTagKey(tag));
        // A single value of type 3 reads "1x SHORT".
        std::u16string typeText = Decimal(count) + u"x " + std::u16string(TagTypeName(type));
        // The text lives in FreeImage's one static buffer until its next call: copied here at once.
        std::u16string text = FromAnsi(FreeImage_TagToString(mdModel, tag, nullptr));
        sink.Plain(std::move(key), std::move(typeText), std::move(text));
    } while (FreeImage_FindNextMetadata(search.get(), &tag));
}

} // namespace

std::u16string_view ImageInfoGroupHeader(int group) {
    if (group < 0 || group >= kImageInfoGroupCount)
        return {};
    return kGroupHeaders[static_cast<std::size_t>(group)];
}

std::u16string_view ImageTypeName(int type) {
    return NameOf(kImageTypeNames, type);
}

std::u16string_view ColorTypeName(int type) {
    return NameOf(kColorTypeNames, type);
}

std::u16string_view TagTypeName(int type) {
    return NameOf(kTagTypeNames, type);
}

TImageInfoFill BuildImageInfoRows(std::u16string_view filename, FIBITMAP* dib,
                                  const TStopTest& stopRequested) {
    TImageInfoFill fill;
    // The sink writes straight into fill.Rows, so rows made before an exception are already in the
    // result.
    TRowSink sink(fill.Rows);
    sink.TextWithLength(u"File name", ExtractFileName(filename));
    sink.TextWithLength(u"File path", ExtractFilePath(filename));
    if (!dib)
        return fill;
    try {
        AddImageRows(sink, dib);
        for (int model = 0; model < kMetadataModelCount; ++model) {
            // An empty stop test is allowed and means no stopping; calling it would throw.
            if (stopRequested && stopRequested()) {
                fill.Stopped = true;
                return fill;
            }
            sink.SetGroup(MetadataGroup(model));
            // Set before the model's rows are made. If model 4 throws halfway, ModelsReached is
            // already 5, so the group that its finished rows name will be created. The tag flag is
            // passed by reference for the same reason.
            fill.ModelsReached = model + 1;
            AddModelRows(sink, dib, model, fill.ModelHasTags[static_cast<std::size_t>(model)]);
        }
    } catch (...) {
        fill.Failure = std::current_exception();
    }
    return fill;
}

} // namespace glance
