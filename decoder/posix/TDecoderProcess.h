#pragma once

#include "decoder/posix/Channel.h"
#include "decoder/posix/TUniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace glance::decode {

// One run of the decoder program: started with its channel, its limits set before it reads a request,
// and reaped on every path (the destructor kills a decoder that still runs and waits for it).
class TDecoderProcess {
public:
    // How the process ended.
    struct TEnd {
        bool Signalled = false;
        int Status = 0; // the signal when Signalled, else the exit status
    };

    // Starts program with the socket as its descriptor kChannel, standard input and output leading to
    // /dev/null and no other descriptor; addressLimit caps its address space (none when 0). Throws
    // std::system_error when it cannot be started.
    TDecoderProcess(const std::string& program, std::uint64_t addressLimit);
    ~TDecoderProcess();
    TDecoderProcess(const TDecoderProcess&) = delete;
    TDecoderProcess& operator=(const TDecoderProcess&) = delete;

    int Channel() const { return FChannel.Get(); }
    pid_t Pid() const { return FPid; }

    // Waits for the process to end until deadline; none if it still runs then.
    std::optional<TEnd> WaitUntil(TDeadline deadline);
    // Kills the process (if it still runs) and waits for its end.
    TEnd Kill();

private:
    // Waits for the ended (or killed) process and records how it ended.
    void Reap();

    pid_t FPid = -1;
    TUniqueFd FChannel;
    TUniqueFd FPidFd; // becomes readable when the process ends
    std::optional<TEnd> FEnd;
};

} // namespace glance::decode
