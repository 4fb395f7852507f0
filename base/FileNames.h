#pragma once

#include <string>
#include <string_view>

namespace glance {

// The part of a path after its last delimiter of this platform (all of it when it has none).
std::u16string ExtractFileName(std::u16string_view path);

// The part of a path up to and including its last delimiter (empty when it has none).
std::u16string ExtractFilePath(std::u16string_view path);

// folder + name, with the platform's separator between them unless the folder already ends with a
// delimiter (or is empty).
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

} // namespace glance
