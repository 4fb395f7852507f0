/*
 * Parses the command line in one pass over the arguments, then checks it as a whole. Parse takes
 * the mode from the first word, looks options up in kOptions and lets the Apply of the entry found
 * store the value; the remaining arguments become paths. Since --stdin can still change the mode,
 * the mode bits and the number of paths are checked only at the end. Mistakes leave as
 * EUsageError.
 */
#include "host/THostOptions.h"

#include <array>
#include <charconv>
#include <string_view>

namespace glance::host {

namespace {

using TModes = unsigned; // a set of modes, one bit each

// Serve is the third enumerator, value 2, so its bit is 1 << 2 = 4; --window, with the bits 1, 2
// and 4, has the set 7.
constexpr TModes Bit(THostMode mode) {
    return 1u << static_cast<unsigned>(mode);
}

constexpr std::array<std::pair<std::string_view, THostMode>, 3> kModeNames{{
    {"serve", THostMode::Serve},
    {"send", THostMode::Send},
    {"soak", THostMode::Soak},
}};

std::string_view NameOf(THostMode mode) {
    for (const auto& [name, named] : kModeNames)
        if (named == mode)
            return name;
    return mode == THostMode::Commands ? "--stdin" : "a PATH list";
}

// A whole number from min to max, or EUsageError saying what option needs.
unsigned long ParseNumber(const std::string& text, unsigned long min, unsigned long max, const char* option,
                          const char* unit) {
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes neither leading blanks nor a plus sign and stops at the first character
    // that does not fit, so "12x" is caught by last != end, and a number too large for unsigned
    // long by error.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end || value < min || value > max)
        throw EUsageError(std::string(option) + " needs a number of " + unit + " from " +
                          std::to_string(min) + " to " + std::to_string(max) + ", not '" + text + "'");
    return value;
}

// The longest interval and soak accepted: one day; the fastest soak: 100000 pamphlets a second.
constexpr unsigned long kMaxIntervalMs = 24UL * 60 * 60 * 1000;
constexpr unsigned long kMaxSeconds = 24UL * 60 * 60;
constexpr unsigned long kMaxRate = 100000;

struct TOption {
    std::string_view Name;
    TModes Modes;    // the modes that accept it
    bool TakesValue; // the next argument is its value
    void (*Apply)(THostOptions& options, const std::string& value);
};

const std::array<TOption, 6> kOptions{{
    {"--stdin", Bit(THostMode::Cycle) | Bit(THostMode::Commands), false,
     [](THostOptions& options, const std::string&) {
         // Only Cycle turns into Commands. After "serve" the mode stays Serve, whose bit --stdin
         // lacks, so Parse refuses the pair at the end instead of switching silently.
         if (options.Mode == THostMode::Cycle)
             options.Mode = THostMode::Commands;
     }},
    {"--window", Bit(THostMode::Cycle) | Bit(THostMode::Commands) | Bit(THostMode::Serve), false,
     [](THostOptions& options, const std::string&) { options.ShowWindow = true; }},
    {"--interval", Bit(THostMode::Cycle), true,
     [](THostOptions& options, const std::string& value) {
         options.Interval =
             std::chrono::milliseconds(ParseNumber(value, 1, kMaxIntervalMs, "--interval", "milliseconds"));
     }},
    {"--command", Bit(THostMode::Send), true,
     [](THostOptions& options, const std::string& value) {
         // The size counts bytes, so a character that takes several in UTF-8 is refused.
         if (value.size() != 1)
             throw EUsageError("--command needs one character, not '" + value + "'");
         options.Command = value[0];
     }},
    {"--rate", Bit(THostMode::Soak), true,
     [](THostOptions& options, const std::string& value) {
         options.Rate =
             static_cast<unsigned>(ParseNumber(value, 1, kMaxRate, "--rate", "pamphlets a second"));
     }},
    {"--seconds", Bit(THostMode::Soak), true,
     [](THostOptions& options, const std::string& value) {
         options.Duration = std::chrono::seconds(ParseNumber(value, 1, kMaxSeconds, "--seconds", "seconds"));
     }},
}};

const TOption& FindOption(const std::string& arg) {
    for (const TOption& option : kOptions)
        if (option.Name == arg)
            return option;
    throw EUsageError("unknown option '" + arg + "'");
}

void CheckPathCount(const THostOptions& options) {
    const std::size_t count = options.Paths.size();
    switch (options.Mode) {
    case THostMode::Cycle:
    case THostMode::Soak:
        // TPathCycler and TSoakFlood take their index modulo the number of paths, which must not
        // be zero.
        if (count == 0)
            throw EUsageError("no PATH given");
        break;
    case THostMode::Commands:
    case THostMode::Serve:
        if (count != 0)
            throw EUsageError(std::string(NameOf(options.Mode)) + " takes no PATH");
        break;
    case THostMode::Send:
        if (count != 1 || options.Paths[0].empty())
            throw EUsageError("send needs one PATH");
        break;
    }
}

} // namespace

THostOptions THostOptions::Parse(const std::vector<std::string>& args) {
    THostOptions options;
    std::size_t first = 0;
    for (const auto& [name, mode] : kModeNames)
        if (!args.empty() && args[0] == name) {
            options.Mode = mode;
            first = 1;
        }
    // Remembers the options for the check after the loop: "--interval 5 --stdin" ends in Commands,
    // bit 2, while --interval has only bit 1, so 1 & 2 is 0 and it is refused. The pointers stay
    // valid because they point into the static kOptions.
    std::vector<const TOption*> given;
    bool optionsEnded = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a path, and so does everything after the first "--".
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            options.Paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else {
            const TOption& option = FindOption(arg);
            // The step to the value happens only for options that take one. The value is taken as
            // it stands, even with a leading "-": "--command -" gives the character '-'.
            if (option.TakesValue && ++i == args.size())
                throw EUsageError(std::string(option.Name) + " needs a value");
            option.Apply(options, option.TakesValue ? args[i] : std::string());
            given.push_back(&option);
        }
    }
    // --stdin changes the mode, so an option's mode is checked once all are in.
    for (const TOption* option : given)
        if ((option->Modes & Bit(options.Mode)) == 0)
            throw EUsageError(std::string(option->Name) + " does not go with " +
                              std::string(NameOf(options.Mode)));
    CheckPathCount(options);
    return options;
}

} // namespace glance::host
