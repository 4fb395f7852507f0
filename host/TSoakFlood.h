#pragma once

#include "host/TEventLoop.h"
#include "host/TPamphletPublisher.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glance::host {

// glance-host soak: rewrites the sentinel file at rate pamphlets a second for duration, naming the
// paths in turn, with the faults a reader must survive mixed in by a fixed pattern: of every eight
// pamphlets four are sound, two torn (written in two pieces with a pause between), one cut short and
// one with a wrong checksum. Then it writes one last sound pamphlet, prints its figures and
// "last PATH" (the path that pamphlet names) on output, and stops the loop. Holds the loop, the
// publisher and output by reference; they must outlive it. Owns its timer descriptor.
class TSoakFlood {
public:
    // paths must not be empty; rate is at least 1. Throws std::system_error when the timer cannot be
    // made.
    TSoakFlood(TEventLoop& loop, TPamphletPublisher& publisher, std::vector<std::string> paths, unsigned rate,
               std::chrono::seconds duration, std::FILE* output);
    ~TSoakFlood();
    TSoakFlood(const TSoakFlood&) = delete;
    TSoakFlood& operator=(const TSoakFlood&) = delete;

private:
    enum class TKind { Sound, Torn, Cut, BadChecksum };
    static constexpr std::size_t kKinds = 4;
    using TClock = std::chrono::steady_clock;

    void OnTimer();
    void WriteOne(TKind kind);
    void Finish();
    std::uint64_t& Count(TKind kind) { return FCounts[static_cast<std::size_t>(kind)]; }

    TEventLoop& FLoop;
    TPamphletPublisher& FPublisher;
    std::vector<std::string> FPaths;
    unsigned FRate;
    std::FILE* FOutput;
    TClock::time_point FStart;
    TClock::time_point FEnd;
    std::uint64_t FWritten = 0;
    std::array<std::uint64_t, kKinds> FCounts{};
    int FTimer;
};

} // namespace glance::host
