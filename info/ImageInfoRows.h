#pragma once

// The rows of one Image Info fill, built without Qt over FreeImage's C API, so that the window and
// glance-inspect show the same thing. The window only renders the result: it adds the groups that the
// fill reached, sets their hidden marks, adds the rows and, on a failure, the exception row.

#include "base/TInfoRow.h"

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FIBITMAP;

namespace glance {

// Groups of the Image Info list; a group's number is its ID and its position.
inline constexpr int kImageInfoFileGroup = 0;  // file name and folder; the exception row
inline constexpr int kImageInfoImageGroup = 1; // size, types, palette
inline constexpr int kImageInfoLayoutGroupCount = 3;
// FreeImage's metadata models 0 to 11; model m fills group m + 2.
inline constexpr int kMetadataModelCount = 12;
inline constexpr int kImageInfoGroupCount = kMetadataModelCount + 2;

constexpr int MetadataGroup(int model) {
    return model + 2;
}

// The header of an Image Info group: "File", "Image", "Metadata" (the group of model 0), then the
// names of the models 1 to 11. Empty for a number outside 0 to 13.
std::u16string_view ImageInfoGroupHeader(int group);

// The names that FreeImage's numbers stand for. A number outside its table gives kUnknownName.
inline constexpr std::u16string_view kUnknownName = u"unknown";
std::u16string_view ImageTypeName(int type);
std::u16string_view ColorTypeName(int type);
std::u16string_view TagTypeName(int type);

// What one fill produced.
struct TImageInfoFill {
    // The rows in the order they were made, each naming its group; the exception row is not among them.
    std::vector<TInfoRow> Rows;
    // The metadata models 0 to ModelsReached - 1 were reached: their groups must exist, and each one's
    // hidden mark is set anew to !ModelHasTags[m].
    int ModelsReached = 0;
    std::array<bool, kMetadataModelCount> ModelHasTags{};
    // The exception that ended the image and metadata part early; the rows made before it stay.
    std::exception_ptr Failure;
    // The stop test said stop before a model: the fill ends without sizing the columns.
    bool Stopped = false;
};

// Answers, before each metadata model, whether the calling thread was asked to stop.
using TStopTest = std::function<bool()>;

// The rows of one fill for the picture loaded from filename; dib is the picture's bitmap, null when the
// picture holds none (then only the two "File" rows are made). The "File" rows are not guarded: an
// exception there leaves this function. Everything after them is: an exception there (the stop test's
// included) is caught into Failure. The bitmap's tags are read in place and nothing of them is kept but
// copies of their texts; every metadata search is closed on every path. FreeImage's tag texts come
// from one static buffer, so call this on the main thread only.
TImageInfoFill BuildImageInfoRows(std::u16string_view filename, FIBITMAP* dib,
                                  const TStopTest& stopRequested);

} // namespace glance
