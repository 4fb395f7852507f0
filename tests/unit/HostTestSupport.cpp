/*
 * Prepares folders and program copies on disk for the tests and reads back which candidate files a
 * folder holds. The folder functions create what they return, so a caller can use the path at
 * once. Failures of the file system surface as exceptions.
 */
#include "HostTestSupport.h"

#include "TestSandbox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

namespace glance::test {

std::filesystem::path ThisTestFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain "/", which would make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    return MakeTestFolder(name);
}

std::filesystem::path CopyProgram(const std::filesystem::path& program, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / program.filename();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::filesystem::path FolderForPathLength(const std::filesystem::path& base, const std::string& fileName,
                                          std::size_t length) {
    // Each sub-folder adds a separator and its name; names stay well below the 255 bytes a name may have.
    const std::size_t fixed = base.string().size() + 1 + fileName.size();
    // The smallest sub-folder costs two characters, a separator and one letter. A length that base
    // alone would already meet is refused as well.
    if (length < fixed + 2)
        throw std::invalid_argument("the base folder is too long for a path of that length");
    std::size_t missing = length - fixed;
    std::filesystem::path folder = base;
    while (missing > 0) {
        // A full step is one separator and 200 letters.
        std::size_t step = std::min<std::size_t>(missing, 201);
        // A remainder of 1 would leave a separator without a name. With 202 missing, the steps are
        // therefore 200 and 2 instead of 201 and 1.
        if (missing - step == 1)
            --step;
        folder /= std::string(step - 1, 'd');
        missing -= step;
    }
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> CandidateNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::string prefix = name.substr(0, 4);
        // std::toupper is undefined for negative values, hence the cast to unsigned char.
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (prefix == "QTMP")
            names.push_back(std::move(name));
    }
    return names;
}

std::string Hex(pid_t pid, bool upper) {
    char text[16];
    std::snprintf(text, sizeof text, upper ? "%X" : "%x", static_cast<unsigned>(pid));
    return text;
}

} // namespace glance::test
