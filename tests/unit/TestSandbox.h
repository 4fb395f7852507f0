#pragma once

#include <filesystem>
#include <string>

namespace glance::test {

// The private temporary folder of this test process: TMPDIR points at it for the whole run and it is
// removed when the process ends.
const std::filesystem::path& SandboxFolder();

// A fresh, empty sub-folder of the sandbox for one test.
std::filesystem::path MakeTestFolder(const std::string& name);

// Whole-file helpers for fixtures.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace glance::test
