#pragma once

#include <filesystem>
#include <string_view>

namespace glance::host {

// The host's sentinel file "qbar.dat", held open for the host's whole run and rewritten in place: Glance
// keeps the file open, so it must never be replaced by another file. The file stays when the host ends.
class TSentinelWriter {
public:
    // The sentinel path of this process: "qbar.dat" in the folder of its own executable.
    static std::filesystem::path BesideExecutable();

    // Opens path for writing, creating it when missing, without truncating it. Throws std::system_error.
    explicit TSentinelWriter(std::filesystem::path path);
    ~TSentinelWriter();
    TSentinelWriter(const TSentinelWriter&) = delete;
    TSentinelWriter& operator=(const TSentinelWriter&) = delete;

    // Makes bytes the whole content of the file. Everything after the 16-bit sequence number at the
    // start is written first, then the file is cut to its new length, and the sequence number comes
    // last, so a reader that sees the new number finds the rest of the pamphlet already in place.
    // Throws std::system_error.
    void Write(std::string_view bytes);

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    int FFd;
};

} // namespace glance::host
