#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glance::host {

// A command line that glance-host does not understand; main prints the usage and exits with 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What glance-host is asked to do; see kHostUsage.
enum class THostMode {
    Cycle,    // names each PATH in turn
    Commands, // --stdin: one command a line
    Serve,    // serve: keeps the trail and names nothing until a sender writes
    Send,     // send: one pamphlet into the running host's sentinel file
    Soak,     // soak: a flood of pamphlets, sound and faulty, then one last sound one
};

// What the command line asks for. The first argument chooses the mode when it is "serve", "send" or
// "soak"; a PATH of that name can be given after "--".
struct THostOptions {
    THostMode Mode = THostMode::Cycle;
    bool ShowWindow = false; // --window
    std::chrono::milliseconds Interval{2000};
    std::vector<std::string> Paths;    // as given, UTF-8
    std::optional<char> Command;       // send --command C
    unsigned Rate = 500;               // soak --rate: pamphlets a second
    std::chrono::seconds Duration{15}; // soak --seconds

    // Throws EUsageError naming what is wrong.
    static THostOptions Parse(const std::vector<std::string>& args);
};

inline constexpr const char* kHostUsage = "usage: glance-host [--window] [--interval MS] PATH...\n"
                                          "       glance-host --stdin [--window]\n"
                                          "       glance-host serve [--window]\n"
                                          "       glance-host send [--command C] PATH\n"
                                          "       glance-host soak [--rate N] [--seconds S] PATH...\n";

} // namespace glance::host
