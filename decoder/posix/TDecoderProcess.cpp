#include "decoder/posix/TDecoderProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <vector>

extern char** environ;

namespace glance::decode {

namespace {

[[noreturn]] void ThrowSystemError(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// posix_spawn's descriptor and signal settings, released on every path.
class TSpawnSettings {
public:
    explicit TSpawnSettings(int channel) {
        posix_spawn_file_actions_init(&FActions);
        posix_spawnattr_init(&FAttributes);
        // Standard input, output and error lead nowhere: the decoder prints nothing, and a library
        // that writes to them must not meet another file under those numbers.
        posix_spawn_file_actions_addopen(&FActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&FActions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&FActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&FActions, channel, kChannel);
        // Whatever another thread (or a library) left open without close-on-exec stays behind.
        posix_spawn_file_actions_addclosefrom_np(&FActions, kChannel + 1);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&FAttributes, &none);
        posix_spawnattr_setsigdefault(&FAttributes, &all);
        posix_spawnattr_setflags(&FAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~TSpawnSettings() {
        posix_spawnattr_destroy(&FAttributes);
        posix_spawn_file_actions_destroy(&FActions);
    }
    TSpawnSettings(const TSpawnSettings&) = delete;
    TSpawnSettings& operator=(const TSpawnSettings&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &FActions; }
    const posix_spawnattr_t* Attributes() const { return &FAttributes; }

private:
    posix_spawn_file_actions_t FActions;
    posix_spawnattr_t FAttributes;
};

} // namespace

TDecoderProcess::TDecoderProcess(const std::string& program, std::uint64_t addressLimit) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        ThrowSystemError(errno, "socketpair");
    FChannel = TUniqueFd(ends[0]);
    TUniqueFd decoderEnd(ends[1]);
    // Duplicating a descriptor onto its own number would keep its close-on-exec flag.
    if (decoderEnd.Get() == kChannel)
        decoderEnd = TUniqueFd(fcntl(kChannel, F_DUPFD_CLOEXEC, kChannel + 1));
    if (!decoderEnd)
        ThrowSystemError(errno, "fcntl");

    // The decoder checks that its parent is still the process that started it.
    std::string programArg = program;
    std::string parentArg = std::to_string(getpid());
    std::vector<char*> argv{programArg.data(), parentArg.data(), nullptr};
    const TSpawnSettings settings(decoderEnd.Get());
    const int error =
        posix_spawn(&FPid, program.c_str(), settings.Actions(), settings.Attributes(), argv.data(), environ);
    if (error != 0) {
        FPid = -1;
        ThrowSystemError(error, "posix_spawn");
    }
    // The decoder waits for its request, so it decodes nothing before its limits are in place.
    try {
        // Called directly: the declaration in glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
        FPidFd = TUniqueFd(static_cast<int>(syscall(SYS_pidfd_open, FPid, 0)));
        if (!FPidFd)
            ThrowSystemError(errno, "pidfd_open");
        // A crash leaves no core file behind.
        const rlimit noCore{0, 0};
        const rlimit space{addressLimit, addressLimit};
        if (prlimit(FPid, RLIMIT_CORE, &noCore, nullptr) != 0 ||
            (addressLimit != 0 && prlimit(FPid, RLIMIT_AS, &space, nullptr) != 0))
            ThrowSystemError(errno, "prlimit");
    } catch (...) {
        Kill();
        throw;
    }
}

TDecoderProcess::~TDecoderProcess() {
    if (FPid > 0 && !FEnd)
        Kill();
}

std::optional<TDecoderProcess::TEnd> TDecoderProcess::WaitUntil(TDeadline deadline) {
    if (!FEnd) {
        if (!WaitReady(FPidFd.Get(), POLLIN, deadline))
            return std::nullopt;
        Reap();
    }
    return FEnd;
}

TDecoderProcess::TEnd TDecoderProcess::Kill() {
    if (!FEnd) {
        kill(FPid, SIGKILL); // the process is not reaped yet, so its number is still its own
        Reap();
    }
    return *FEnd;
}

void TDecoderProcess::Reap() {
    int status = 0;
    pid_t reaped;
    do
        reaped = waitpid(FPid, &status, 0);
    while (reaped < 0 && errno == EINTR);
    if (reaped != FPid) {
        // Reaped by someone else (SIGCHLD ignored): the end is unknown.
        FEnd = TEnd{false, -1};
        return;
    }
    FEnd = WIFSIGNALED(status) ? TEnd{true, WTERMSIG(status)} : TEnd{false, WEXITSTATUS(status)};
}

} // namespace glance::decode
