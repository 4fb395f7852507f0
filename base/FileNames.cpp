#include "base/FileNames.h"

#include "platform/platform.h"

namespace glance {

namespace {

// The length of the folder part: up to and including the last delimiter, 0 when there is none.
std::size_t FolderLength(std::u16string_view path) {
    const std::size_t last = path.find_last_of(platform::PathDelimiters());
    return last == std::u16string_view::npos ? 0 : last + 1;
}

} // namespace

std::u16string ExtractFileName(std::u16string_view path) {
    return std::u16string(path.substr(FolderLength(path)));
}

std::u16string ExtractFilePath(std::u16string_view path) {
    return std::u16string(path.substr(0, FolderLength(path)));
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string joined(folder);
    if (!folder.empty() && platform::PathDelimiters().find(folder.back()) == std::u16string_view::npos)
        joined.push_back(platform::PathSeparator());
    joined.append(name);
    return joined;
}

} // namespace glance
