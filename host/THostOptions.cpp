#include "host/THostOptions.h"

#include <charconv>

namespace glance::host {

namespace {

// The longest interval accepted: one day.
constexpr long kMaxIntervalMs = 24L * 60 * 60 * 1000;

std::chrono::milliseconds ParseInterval(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end || value < 1 || value > kMaxIntervalMs)
        throw EUsageError("--interval needs a number of milliseconds from 1 to " +
                          std::to_string(kMaxIntervalMs) + ", not '" + text + "'");
    return std::chrono::milliseconds(value);
}

} // namespace

THostOptions THostOptions::Parse(const std::vector<std::string>& args) {
    THostOptions options;
    bool intervalGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !arg.starts_with("-")) {
            options.Paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--stdin") {
            options.ReadCommands = true;
        } else if (arg == "--window") {
            options.ShowWindow = true;
        } else if (arg == "--interval") {
            if (++i == args.size())
                throw EUsageError("--interval needs a value");
            options.Interval = ParseInterval(args[i]);
            intervalGiven = true;
        } else {
            throw EUsageError("unknown option '" + arg + "'");
        }
    }
    if (options.ReadCommands && (intervalGiven || !options.Paths.empty()))
        throw EUsageError("--stdin takes no --interval and no PATH");
    if (!options.ReadCommands && options.Paths.empty())
        throw EUsageError("no PATH given");
    return options;
}

} // namespace glance::host
