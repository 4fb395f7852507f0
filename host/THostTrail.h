#pragma once

#include <filesystem>

namespace glance::host {

// The trail by which Glance finds this host: a fresh folder "QTMP..." in the temporary folder holding
// "qln.pid" with this process's id in upper-case hexadecimal and nothing else. The folder is this
// object's: it is removed, with whatever it holds, when the object is destroyed.
class THostTrail {
public:
    // Throws std::system_error when the folder or the file cannot be made; nothing is left behind then.
    THostTrail();
    ~THostTrail();
    THostTrail(const THostTrail&) = delete;
    THostTrail& operator=(const THostTrail&) = delete;

    const std::filesystem::path& Folder() const { return FFolder; }

private:
    std::filesystem::path FFolder;
};

} // namespace glance::host
