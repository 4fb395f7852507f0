#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace glance::host {

// A command line that glance-host does not understand; main prints the usage and exits with 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the command line asks for:
//   glance-host [--window] [--interval MS] PATH...   cycles through the paths
//   glance-host --stdin [--window]                   reads one command a line
struct THostOptions {
    bool ReadCommands = false; // --stdin
    bool ShowWindow = false;   // --window
    std::chrono::milliseconds Interval{2000};
    std::vector<std::string> Paths; // as given, UTF-8

    // Throws EUsageError naming what is wrong.
    static THostOptions Parse(const std::vector<std::string>& args);
};

inline constexpr const char* kHostUsage = "usage: glance-host [--window] [--interval MS] PATH...\n"
                                          "       glance-host --stdin [--window]\n";

} // namespace glance::host
