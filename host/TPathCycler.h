#pragma once

#include "host/TEventLoop.h"
#include "host/TPamphletPublisher.h"

#include <chrono>
#include <string>
#include <vector>

namespace glance::host {

// Names each path in turn, round and round: the first at once, the next one every interval. Holds the
// loop and the publisher by reference; they must outlive it. Owns its timer descriptor.
class TPathCycler {
public:
    // paths must not be empty. Throws std::system_error when the timer cannot be made or the first
    // pamphlet cannot be written.
    TPathCycler(TEventLoop& loop, TPamphletPublisher& publisher, std::vector<std::string> paths,
                std::chrono::milliseconds interval);
    ~TPathCycler();
    TPathCycler(const TPathCycler&) = delete;
    TPathCycler& operator=(const TPathCycler&) = delete;

private:
    void OnTimer();
    void ShowNext();

    TEventLoop& FLoop;
    TPamphletPublisher& FPublisher;
    std::vector<std::string> FPaths;
    std::size_t FNext = 0;
    int FTimer;
};

} // namespace glance::host
