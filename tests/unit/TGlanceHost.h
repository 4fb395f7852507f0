#pragma once

#include "TChildProcess.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glance::test {

// A running glance-host started from a copy of the program in a folder of its own, so that its
// sentinel file is that folder's "qbar.dat", with TMPDIR set to tempFolder, where it lays its trail.
// The process is killed when the object goes, if it still runs.
class TGlanceHost {
public:
    // Copies the program into binFolder (made if missing), starts it with args and waits for its ready
    // line. Throws std::runtime_error when it does not get ready.
    TGlanceHost(const std::filesystem::path& binFolder, const std::filesystem::path& tempFolder,
                const std::vector<std::string>& args = {"--stdin"},
                std::map<std::string, std::string> env = {});

    // The sentinel path from the ready line.
    const std::filesystem::path& SentinelPath() const { return FSentinelPath; }
    const std::filesystem::path& Executable() const { return FExecutable; }
    pid_t Pid() const { return FProcess->Pid(); }
    TChildProcess& Process() { return *FProcess; }
    // Sends one command line and returns the answer line (empty when none came).
    std::string Send(const std::string& line);

private:
    std::filesystem::path FExecutable;
    std::unique_ptr<TChildProcess> FProcess;
    std::filesystem::path FSentinelPath;
};

} // namespace glance::test
