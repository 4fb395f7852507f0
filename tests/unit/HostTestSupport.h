#pragma once

// Helpers of the tests that lay host trails and run host processes.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace glance::test {

// The user that the tests of the ownership rules hand files and processes to ("nobody").
inline constexpr uid_t kOtherUser = 65534;

// A fresh folder of the sandbox named after the running test.
std::filesystem::path ThisTestFolder();

// A copy of program in folder (made if missing), executable; returns the copy's path.
std::filesystem::path CopyProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

// A folder under base, made here, in which a file called fileName has a full path of exactly length
// characters.
std::filesystem::path FolderForPathLength(const std::filesystem::path& base, const std::string& fileName,
                                          std::size_t length);

// The entries of folder whose names start with "QTMP" in any case, in the order of its enumeration.
std::vector<std::string> CandidateNames(const std::filesystem::path& folder);

// pid in hexadecimal digits, upper or lower case.
std::string Hex(pid_t pid, bool upper = true);

} // namespace glance::test
