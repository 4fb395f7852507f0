#pragma once

// Pictures with metadata for tests and benchmarks, made with FreeImage. FreeImage's JPEG writer stores
// comments, IPTC and XMP from their tags, but Exif only from the raw block of model 11, so the Exif
// block (a little-endian TIFF structure) is built here.

#include "tests/unit/PictureFiles.h"

#include <FreeImage.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glance::test {

// One entry of an Exif directory: the value's bytes as they are stored, little-endian.
struct TExifEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::string Value;
};

inline std::string LittleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
    return out;
}

inline TExifEntry ExifAscii(std::uint16_t tag, const std::string& text) {
    return {tag, FIDT_ASCII, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
}
inline TExifEntry ExifShort(std::uint16_t tag, std::uint16_t value) {
    return {tag, FIDT_SHORT, 1, LittleEndian(value, 2)};
}
inline TExifEntry ExifLong(std::uint16_t tag, std::uint32_t value) {
    return {tag, FIDT_LONG, 1, LittleEndian(value, 4)};
}
inline TExifEntry ExifRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    return {tag, FIDT_RATIONAL, 1, LittleEndian(numerator, 4) + LittleEndian(denominator, 4)};
}
inline TExifEntry ExifBytes(std::uint16_t tag, const std::string& bytes) {
    return {tag, FIDT_BYTE, static_cast<std::uint32_t>(bytes.size()), bytes};
}

// The directories of an Exif block: IFD0 (FreeImage's model 1), the Exif directory (model 2) and the
// GPS directory (model 3). The pointers to the last two are added to IFD0 when they have entries.
struct TExifDirectories {
    std::vector<TExifEntry> Main;
    std::vector<TExifEntry> Exif;
    std::vector<TExifEntry> Gps;
};

// The directory at offset (from the TIFF header): count, entries, no next directory, then the values
// longer than four bytes, each at an even offset.
inline std::string ExifDirectory(std::uint32_t offset, const std::vector<TExifEntry>& entries) {
    std::string head = LittleEndian(static_cast<std::uint32_t>(entries.size()), 2);
    std::string values;
    const auto valuesOffset = static_cast<std::uint32_t>(offset + 2 + 12 * entries.size() + 4);
    for (const TExifEntry& entry : entries) {
        head += LittleEndian(entry.Tag, 2) + LittleEndian(entry.Type, 2) + LittleEndian(entry.Count, 4);
        if (entry.Value.size() <= 4) {
            head += entry.Value + std::string(4 - entry.Value.size(), '\0');
        } else {
            head += LittleEndian(valuesOffset + static_cast<std::uint32_t>(values.size()), 4);
            values += entry.Value;
            if (values.size() % 2 != 0)
                values.push_back('\0');
        }
    }
    return head + LittleEndian(0, 4) + values;
}

// The Exif block as a JPEG's APP1 segment carries it: "Exif\0\0" and the TIFF structure.
inline std::string ExifBlock(const TExifDirectories& directories) {
    constexpr std::uint32_t kFirstDirectory = 8;
    std::vector<TExifEntry> main = directories.Main;
    // The pointers take four bytes each whatever their value, so the sizes are known before the values.
    if (!directories.Exif.empty())
        main.push_back(ExifLong(0x8769, 0));
    if (!directories.Gps.empty())
        main.push_back(ExifLong(0x8825, 0));
    const auto exifOffset = static_cast<std::uint32_t>(kFirstDirectory + ExifDirectory(0, main).size());
    const auto gpsOffset = static_cast<std::uint32_t>(exifOffset + ExifDirectory(0, directories.Exif).size());
    for (TExifEntry& entry : main) {
        if (entry.Tag == 0x8769)
            entry.Value = LittleEndian(exifOffset, 4);
        if (entry.Tag == 0x8825)
            entry.Value = LittleEndian(directories.Exif.empty() ? exifOffset : gpsOffset, 4);
    }
    std::string tiff = "II" + LittleEndian(42, 2) + LittleEndian(kFirstDirectory, 4);
    tiff += ExifDirectory(kFirstDirectory, main);
    if (!directories.Exif.empty())
        tiff += ExifDirectory(exifOffset, directories.Exif);
    if (!directories.Gps.empty())
        tiff += ExifDirectory(directories.Exif.empty() ? exifOffset : gpsOffset, directories.Gps);
    return std::string("Exif\0\0", 6) + tiff;
}

// Sets a tag of FreeImage's own making on dib; the bitmap keeps a copy.
inline void SetTag(FIBITMAP* dib, FREE_IMAGE_MDMODEL model, const std::string& key, FREE_IMAGE_MDTYPE type,
                   std::uint32_t count, const std::string& value) {
    const std::unique_ptr<FITAG, decltype(&FreeImage_DeleteTag)> tag(FreeImage_CreateTag(),
                                                                     &FreeImage_DeleteTag);
    const bool made = tag && FreeImage_SetTagKey(tag.get(), key.c_str()) &&
                      FreeImage_SetTagType(tag.get(), type) && FreeImage_SetTagCount(tag.get(), count) &&
                      FreeImage_SetTagLength(tag.get(), static_cast<DWORD>(value.size())) &&
                      FreeImage_SetTagValue(tag.get(), value.data()) &&
                      FreeImage_SetMetadata(model, dib, key.c_str(), tag.get());
    if (!made)
        throw std::runtime_error("FreeImage refused the tag " + key);
}

inline void SetExifBlock(FIBITMAP* dib, const TExifDirectories& directories) {
    const std::string block = ExifBlock(directories);
    SetTag(dib, FIMD_EXIF_RAW, "ExifRaw", FIDT_BYTE, static_cast<std::uint32_t>(block.size()), block);
}

inline void SetText(FIBITMAP* dib, FREE_IMAGE_MDMODEL model, const std::string& key,
                    const std::string& text) {
    if (!FreeImage_SetMetadataKeyValue(model, dib, key.c_str(), text.c_str()))
        throw std::runtime_error("FreeImage refused the text " + key);
}

inline constexpr const char* kPhotoXmp =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>"
    "</x:xmpmeta>";

// A small photograph as a camera and a picture editor leave it: Exif with an IFD0 (Make, Orientation
// 1), an Exif directory (ExposureTime 1/100) and a GPS directory (GPSVersionID 2.3.0.0,
// GPSLatitudeRef "N"); IPTC keywords and caption; an XMP packet. Saved as a JPEG at path.
inline std::filesystem::path SavePhoto(const std::filesystem::path& path) {
    const TDib dib = Allocate(FIT_BITMAP, 32, 24, 24);
    SetExifBlock(dib.get(),
                 {{ExifAscii(0x010F, "Glance Camera"), ExifShort(0x0112, 1)},
                  {ExifRational(0x829A, 1, 100)},
                  {ExifBytes(0x0000, std::string("\x02\x03\x00\x00", 4)), ExifAscii(0x0001, "N")}});
    SetText(dib.get(), FIMD_IPTC, "Keywords", "cat;dog");
    SetText(dib.get(), FIMD_IPTC, "Caption-Abstract", "A caption");
    SetText(dib.get(), FIMD_XMP, "XMLPacket", kPhotoXmp);
    return Save(dib, FIF_JPEG, path);
}

} // namespace glance::test
