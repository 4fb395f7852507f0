/*
 * Starts the copied program as a child process and holds back until its first output line says it
 * is ready, which also yields the sentinel path. After that each Send writes one line and takes
 * the next output line as the answer, so answers must come one per command.
 */
#include "TGlanceHost.h"

#include "HostTestSupport.h"

#include <stdexcept>

namespace glance::test {

TGlanceHost::TGlanceHost(const std::filesystem::path& binFolder, const std::filesystem::path& tempFolder,
                         const std::vector<std::string>& args, std::map<std::string, std::string> env)
    : FExecutable(CopyProgram(GLANCE_HOST_EXE, binFolder)) {
    std::vector<std::string> command{FExecutable.string()};
    command.insert(command.end(), args.begin(), args.end());
    // Replaces any TMPDIR that the caller put in env.
    env["TMPDIR"] = tempFolder.string();
    FProcess =
        std::make_unique<TChildProcess>(command, TChildProcess::TOptions{.Environment = std::move(env)});
    const std::optional<std::string> ready = FProcess->ReadLine();
    if (!ready || !ready->starts_with("ready "))
        throw std::runtime_error("glance-host did not get ready: " + ready.value_or("(no line)"));
    FSentinelPath = ready->substr(6);
}

std::string TGlanceHost::Send(const std::string& line) {
    FProcess->Write(line + "\n");
    return FProcess->ReadLine().value_or("");
}

} // namespace glance::test
