/*
 * Compares two bitmaps step by step and returns at the first difference, as a gtest failure that
 * names it. The single-value properties go first, because the later memory comparisons take their
 * sizes from the expected bitmap alone and rely on the actual one having the same depth, width and
 * height. Metadata is turned into text by the helpers in the nested namespace, so that a failure
 * can print both sides. Both bitmaps stay owned by the caller.
 */
#pragma once

// Whether two FreeImage bitmaps are the same in everything FreeImage tells of them: shape, header,
// palette, pixels, transparency, background colour, ICC profile and every tag of every model.

#include <FreeImage.h>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace glance::test {

namespace comparison {

// Copies the text at once, since FreeImage returns a static buffer that a later conversion
// overwrites.
inline std::string TagText(FITAG* tag, int model) {
    const char* text = FreeImage_TagToString(static_cast<FREE_IMAGE_MDMODEL>(model), tag, nullptr);
    return text ? text : "(none)";
}

// The quotes keep an empty string, shown as "", apart from a null pointer, shown as (none).
inline std::string Text(const char* text) {
    return text ? std::string("\"") + text + "\"" : "(none)";
}

// A line for each tag of model in the search's order: every field and its text form.
inline std::string Tags(FIBITMAP* dib, int model) {
    std::ostringstream out;
    const auto metadataModel = static_cast<FREE_IMAGE_MDMODEL>(model);
    if (FreeImage_GetMetadataCount(metadataModel, dib) == 0)
        return "";
    FITAG* tag = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(metadataModel, dib, &tag);
    if (!search)
        return "";
    // The search call has already filled tag with the first entry, so the body must run before the
    // first step onwards.
    do {
        const auto* value = static_cast<const unsigned char*>(FreeImage_GetTagValue(tag));
        out << Text(FreeImage_GetTagKey(tag)) << " id " << FreeImage_GetTagID(tag) << " type "
            << FreeImage_GetTagType(tag) << " count " << FreeImage_GetTagCount(tag) << " length "
            << FreeImage_GetTagLength(tag) << " description " << Text(FreeImage_GetTagDescription(tag))
            << " value ";
        // The cast to int prints each byte as a number: 0x00 and 0x1f give "0 1f ". std::dec is
        // restored because the next tag's id, count and length go to the same stream.
        if (value)
            for (DWORD index = 0; index < FreeImage_GetTagLength(tag); ++index)
                out << std::hex << static_cast<int>(value[index]) << std::dec << ' ';
        else
            out << "(none)";
        out << " text " << TagText(tag, model) << "\n";
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    return out.str();
}

// Takes the size explicitly, so zero bytes inside the data count too; null data gives an empty
// string.
inline std::string Bytes(const void* data, std::size_t size) {
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

} // namespace comparison

inline testing::AssertionResult SameBitmap(FIBITMAP* expected, FIBITMAP* actual) {
    using namespace comparison;
    // Two null bitmaps count as equal; a single null fails here, before FreeImage is asked about
    // it.
    if (!expected || !actual)
        return expected == actual ? testing::AssertionSuccess()
                                  : testing::AssertionFailure() << "one bitmap is missing";
// Expands to an if that returns from the enclosing function, and #what puts the getter's name into
// the message. It relies on the parameter names expected and actual, and the semicolon comes from
// the place of use.
#define GLANCE_SAME(what)                                                                                    \
    if ((what(expected)) != (what(actual)))                                                                  \
    return testing::AssertionFailure() << #what << ": " << (what(expected)) << " against " << (what(actual))
    GLANCE_SAME(FreeImage_GetImageType);
    GLANCE_SAME(FreeImage_GetBPP);
    GLANCE_SAME(FreeImage_GetWidth);
    GLANCE_SAME(FreeImage_GetHeight);
    GLANCE_SAME(FreeImage_GetPitch);
    GLANCE_SAME(FreeImage_GetRedMask);
    GLANCE_SAME(FreeImage_GetGreenMask);
    GLANCE_SAME(FreeImage_GetBlueMask);
    GLANCE_SAME(FreeImage_HasPixels);
    GLANCE_SAME(FreeImage_GetColorsUsed);
    GLANCE_SAME(FreeImage_GetColorType);
    GLANCE_SAME(FreeImage_GetDotsPerMeterX);
    GLANCE_SAME(FreeImage_GetDotsPerMeterY);
    GLANCE_SAME(FreeImage_IsTransparent);
    GLANCE_SAME(FreeImage_GetTransparencyCount);
    GLANCE_SAME(FreeImage_GetTransparentIndex);
    GLANCE_SAME(FreeImage_HasBackgroundColor);
#undef GLANCE_SAME
    if (std::memcmp(FreeImage_GetInfoHeader(expected), FreeImage_GetInfoHeader(actual),
                    sizeof(BITMAPINFOHEADER)))
        return testing::AssertionFailure() << "the BITMAPINFOHEADERs differ";
    const unsigned bpp = FreeImage_GetBPP(expected);
    // The size follows from the depth: 4 bits give 16 entries of 4 bytes, 64 bytes in all.
    if (FreeImage_GetPalette(expected) && bpp <= 8 &&
        std::memcmp(FreeImage_GetPalette(expected), FreeImage_GetPalette(actual),
                    (1u << bpp) * sizeof(RGBQUAD)))
        return testing::AssertionFailure() << "the palettes differ";
    if (std::memcmp(FreeImage_GetTransparencyTable(expected), FreeImage_GetTransparencyTable(actual), 256))
        return testing::AssertionFailure() << "the transparency tables differ";
    // Both start zeroed, so two bitmaps without a background colour compare equal.
    RGBQUAD expectedBackground{}, actualBackground{};
    FreeImage_GetBackgroundColor(expected, &expectedBackground);
    FreeImage_GetBackgroundColor(actual, &actualBackground);
    if (std::memcmp(&expectedBackground, &actualBackground, sizeof(RGBQUAD)))
        return testing::AssertionFailure() << "the background colours differ";
    const FIICCPROFILE* expectedProfile = FreeImage_GetICCProfile(expected);
    const FIICCPROFILE* actualProfile = FreeImage_GetICCProfile(actual);
    if (expectedProfile->flags != actualProfile->flags ||
        Bytes(expectedProfile->data, static_cast<std::size_t>(expectedProfile->size)) !=
            Bytes(actualProfile->data, static_cast<std::size_t>(actualProfile->size)))
        return testing::AssertionFailure() << "the ICC profiles differ";
    // A bitmap loaded as header only has no scan lines to read. FreeImage_GetLine leaves out the
    // row padding: 3 pixels of 24 bits compare 9 bytes of a 12-byte pitch.
    if (FreeImage_HasPixels(expected))
        for (unsigned y = 0; y < FreeImage_GetHeight(expected); ++y)
            if (std::memcmp(FreeImage_GetScanLine(expected, static_cast<int>(y)),
                            FreeImage_GetScanLine(actual, static_cast<int>(y)), FreeImage_GetLine(expected)))
                return testing::AssertionFailure() << "the pixels of row " << y << " differ";
    for (int model = 0; model < 12; ++model) {
        // Comparing the whole text makes the number and order of the tags count as well as their
        // fields.
        const std::string expectedTags = Tags(expected, model), actualTags = Tags(actual, model);
        if (expectedTags != actualTags)
            return testing::AssertionFailure() << "the tags of model " << model << " differ:\n"
                                               << expectedTags << "against\n"
                                               << actualTags;
    }
    return testing::AssertionSuccess();
}

} // namespace glance::test
