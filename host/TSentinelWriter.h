#pragma once

#include <chrono>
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
    // Makes bytes the whole content of the file the careless way: the first half (the new sequence
    // number included) is written, then after pause the second half, then the file is cut to its new
    // length. A reader in the pause meets the new header before the rest of its pamphlet. Throws
    // std::system_error.
    void WriteTorn(std::string_view bytes, std::chrono::microseconds pause);

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    int FFd;
};

} // namespace glance::host
