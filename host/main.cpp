// glance-host: the host's side of the pamphlet protocol as a real program, for tests, benchmarks, the
// demo and file managers. As a host it lays the trail Glance follows (a "QTMP..." folder with qln.pid
// in the temporary folder), keeps qbar.dat beside its own executable, rewrites pamphlets there, prints
// "ready SENTINEL_PATH" once the first one is written, and removes its folder when it ends (quit, end
// of input, the end of a soak, SIGINT, SIGTERM, SIGHUP, or its window closed). As a sender ("send") it
// finds the running host as Glance does and writes one pamphlet into that host's sentinel file.

#include "base/Text.h"
#include "host/SendPamphlet.h"
#include "host/TCommandReader.h"
#include "host/TEventLoop.h"
#include "host/THostOptions.h"
#include "host/THostTrail.h"
#include "host/TPamphletPublisher.h"
#include "host/TPathCycler.h"
#include "host/TSentinelWriter.h"
#include "host/TSoakFlood.h"
#include "host/TX11Window.h"
#include "sentinel/HostSearch.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace glance::host;

// Every mode but Send.
int RunHost(const THostOptions& options) {
    // The loop comes first: from here on an ending signal waits for the loop instead of killing the
    // process, so every path out of this function removes the trail.
    TEventLoop loop;
    std::optional<TX11Window> window;
    if (options.ShowWindow) {
        window.emplace();
        loop.Watch(window->Fd(), [&] {
            if (!window->HandleEvents())
                loop.Stop();
        });
    }
    const THostTrail trail;
    TSentinelWriter writer(TSentinelWriter::BesideExecutable());
    TPamphletPublisher publisher(writer, window ? window->Id() : 0);
    std::optional<TCommandReader> commands;
    std::optional<TPathCycler> cycler;
    std::optional<TSoakFlood> soak;
    switch (options.Mode) {
    case THostMode::Commands:
        publisher.Show("");
        commands.emplace(loop, publisher, STDIN_FILENO, stdout);
        break;
    case THostMode::Serve:
        // Names nothing until a sender writes the next pamphlet.
        publisher.Show("");
        break;
    case THostMode::Soak:
        publisher.Show(options.Paths.front());
        soak.emplace(loop, publisher, options.Paths, options.Rate, options.Duration, stdout);
        break;
    case THostMode::Cycle:
        cycler.emplace(loop, publisher, options.Paths, options.Interval);
        break;
    case THostMode::Send:
        throw std::logic_error("a sender runs no host");
    }
    std::printf("ready %s\n", writer.Path().c_str());
    std::fflush(stdout);
    loop.Run();
    return 0;
}

int RunSend(const THostOptions& options) {
    SendPamphlet(glance::Utf16ToUtf8(glance::FindSentinelFile()), options.Paths.front(), options.Command);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that went away must not kill the host before it has removed its trail.
    std::signal(SIGPIPE, SIG_IGN);
    THostOptions options;
    try {
        options = THostOptions::Parse({argv + 1, argv + argc});
    } catch (const EUsageError& error) {
        std::fprintf(stderr, "glance-host: %s\n%s", error.what(), kHostUsage);
        return 2;
    }
    try {
        return options.Mode == THostMode::Send ? RunSend(options) : RunHost(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glance-host: %s\n", error.what());
        return 1;
    }
}
