/*
 * Creates one temporary folder per process on first use, points TMPDIR at it and hands out
 * sub-folders by name. The helpers read and write whole files as raw bytes.
 */
#include "TestSandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace glance::test {

namespace {

std::filesystem::path CreateSandbox() {
    const char* parent = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp then replaces the six X in this string itself.
    std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/glance-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test sandbox under " + pattern);
    setenv("TMPDIR", pattern.c_str(), 1);
    // Symbolic links are resolved, so the folder compares equal to paths that programs report in
    // resolved form.
    return std::filesystem::canonical(pattern);
}

struct TSandbox {
    std::filesystem::path Folder = CreateSandbox();
    ~TSandbox() {
        // With an error code remove_all reports failure without throwing, which would end the
        // process inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

} // namespace

const std::filesystem::path& SandboxFolder() {
    static TSandbox sandbox;
    return sandbox.Folder;
}

std::filesystem::path MakeTestFolder(const std::string& name) {
    auto folder = SandboxFolder() / name;
    // A second call with the same name starts empty again.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace glance::test
