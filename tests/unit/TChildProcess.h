#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace glance::test {

// A program the tests run as a separate process, with pipes to its standard input and output. The process is
// killed and reaped when the object goes, if it still runs, and dies with the test process.
class TChildProcess {
public:
    enum class TErrors { Inherit, Capture, Discard }; // standard error: the test's, kept, or dropped

    struct TOptions {
        std::map<std::string, std::string> Environment = {}; // set on top of the test's own
        std::optional<uid_t> User = {};                      // run as this user and its group (needs root)
        TErrors Errors = TErrors::Inherit;                   // Capture keeps it for ErrorOutput
    };

    // args[0] is the program's path. Throws std::system_error when it cannot be started.
    TChildProcess(const std::vector<std::string>& args, const TOptions& options);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    void Write(std::string_view text);
    void CloseInput();
    // The next line of standard output without its line end; none at its end or after timeout.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void Signal(int signal);
    // The exit status, or 128 + the signal that ended it; -1 when it did not end within timeout.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // What it wrote on standard error; complete once Wait has returned.
    std::string ErrorOutput();

    // Runs args to its end with standard error captured; returns the exit status.
    static int Run(const std::vector<std::string>& args, std::map<std::string, std::string> environment,
                   std::string* output = nullptr, std::string* errors = nullptr);

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    int FErrors = -1;
    std::string FOutputPending;
    std::optional<int> FStatus;
};

} // namespace glance::test
