/*
 * Runs a program in a forked child and talks to it over pipes. All that the child needs is
 * prepared before the fork, and a further pipe tells the constructor whether the program could be
 * executed. After that callers write lines, close the input, read lines and wait. ReadLine keeps
 * what it read beyond a line in FOutputPending, and Wait keeps the exit status in FStatus, from
 * which the destructor knows whether a process is left to kill and reap.
 */
#include "TChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace glance::test {

namespace {

// Takes the reason from errno, so a caller that makes other calls after the failure must save
// errno and put it back first, as the constructor does.
[[noreturn]] void ThrowSystemError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Holds both ends without owning them: no destructor closes them, so the constructor closes the
// ends it does not need and hands the others to the fields.
struct TPipe {
    int Read = -1;
    int Write = -1;
    TPipe() {
        int fds[2];
        // With O_CLOEXEC the program inherits just the copies made by dup2. Otherwise it would
        // hold the write end of its own input and would not see that input end.
        if (pipe2(fds, O_CLOEXEC) != 0)
            ThrowSystemError("pipe");
        Read = fds[0];
        Write = fds[1];
    }
};

// Collects the variables by name, so that an override replaces the inherited value instead of
// standing beside it.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        // The first equals sign divides the entry, so "A=b=c" becomes A with the value "b=c"; an
        // entry without one is dropped.
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos)
            merged.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    for (const auto& [name, value] : overrides)
        merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used. The null
// at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: reports errno on started and ends.
[[noreturn]] void FailChild(int started) {
    const int error = errno;
    [[maybe_unused]] const ssize_t reported = write(started, &error, sizeof error);
    // _exit skips the exit handlers and does not flush the stream buffers copied from the test
    // process, which would otherwise be written twice.
    _exit(127);
}

// In the forked child: only system calls from here on. A failure is reported as its errno on
// started, which closes without a word once the program runs.
[[noreturn]] void ExecChild(const TPipe& input, const TPipe& output, int errors, int started, int program,
                            const std::optional<uid_t>& user, char** argv, char** envp) {
    dup2(input.Read, STDIN_FILENO);
    dup2(output.Write, STDOUT_FILENO);
    if (errors >= 0)
        dup2(errors, STDERR_FILENO);
    // Leave the test's groups and user behind; the program is executed from a descriptor opened
    // before, so the other user needs no access to the test's folders.
    if (user && (setgroups(0, nullptr) != 0 || setresgid(*user, *user, *user) != 0 ||
                 setresuid(*user, *user, *user) != 0))
        FailChild(started);
    // This comes after the change of user because Linux clears the setting when a process changes
    // its effective user. Groups go before the user, as a process that is no longer root may not
    // change them.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    fexecve(program, argv, envp);
    FailChild(started);
}

} // namespace

// The lists are built before the fork because the child of a process with several threads may not
// safely allocate memory. An empty args ends in std::out_of_range from at(0).
TChildProcess::TChildProcess(const std::vector<std::string>& args, const TOptions& options) {
    std::vector<std::string> argTexts = args;
    std::vector<std::string> envTexts = MergedEnvironment(options.Environment);
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<char*> envp = Pointers(envTexts);
    // As this descriptor closes on exec, the program must be a binary: the interpreter of a "#!"
    // script could no longer open it.
    const int program = open(args.at(0).c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0)
        ThrowSystemError("cannot open " + args[0]);
    const TPipe input, output, started;
    std::optional<TPipe> errors;
    if (options.Errors == TErrors::Capture)
        errors.emplace();
    const int discard = options.Errors == TErrors::Discard ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    FPid = fork();
    if (FPid == 0)
        ExecChild(input, output, errors ? errors->Write : discard, started.Write, program, options.User,
                  argv.data(), envp.data());
    // The close calls below may change errno, so the fork's error is kept for the throw.
    const int forkError = errno;
    // The parent's copy of the write end must go first, or the read below would wait forever for
    // the end of the pipe.
    close(started.Write);
    // Once this returns the child runs the program (or has failed), so /proc shows the program.
    int execError = 0;
    // A started program closes the pipe and the read returns 0; a failed start delivers a whole
    // int with the child's errno.
    const bool execFailed = FPid > 0 && read(started.Read, &execError, sizeof execError) == sizeof execError;
    close(started.Read);
    close(program);
    if (discard >= 0)
        close(discard);
    close(input.Read);
    close(output.Write);
    FInput = input.Write;
    FOutput = output.Read;
    if (errors) {
        close(errors->Write);
        FErrors = errors->Read;
    }
    if (FPid < 0) {
        errno = forkError;
        ThrowSystemError("fork");
    }
    if (execFailed) {
        // The destructor does not run when a constructor throws, so the ended child is reaped
        // here. errno is set afterwards because Wait makes system calls too.
        Wait();
        errno = execError;
        ThrowSystemError("cannot run " + args[0]);
    }
}

TChildProcess::~TChildProcess() {
    // Once FStatus is set the process has been reaped and its number may belong to another one, so
    // it must not be signalled.
    if (FPid > 0 && !FStatus) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    for (const int fd : {FInput, FOutput, FErrors})
        if (fd >= 0)
            close(fd);
}

void TChildProcess::Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(FInput, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ThrowSystemError("write to child");
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TChildProcess::CloseInput() {
    close(FInput);
    // The -1 keeps the destructor from closing a descriptor number that may have been given out
    // again.
    FInput = -1;
}

std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already read are served first, even when the time is up. If one read brings
        // "a\nb\nc", the next call returns b without reading, and c waits for its line feed.
        const std::size_t end = FOutputPending.find('\n');
        if (end != std::string::npos) {
            std::string line = FOutputPending.substr(0, end);
            FOutputPending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{FOutput, POLLIN, 0};
        // The test for zero or less also keeps a negative time from poll, which would take it as
        // no limit.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t count = read(FOutput, chunk, sizeof chunk);
        if (count <= 0)
            return std::nullopt;
        FOutputPending.append(chunk, static_cast<std::size_t>(count));
    }
}

void TChildProcess::Signal(int signal) {
    kill(FPid, signal);
}

int TChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!FStatus) {
        int status = 0;
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        // A child can be reaped just once, so the result is kept for later calls. Exit code 3
        // gives 3, and an end by SIGKILL, which is 9, gives 137.
        if (done == FPid)
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() > deadline)
            return -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return *FStatus;
}

std::string TChildProcess::ErrorOutput() {
    std::string text;
    char chunk[4096];
    ssize_t count = 0;
    // Reads until every holder of the write end has closed it. Without capture FErrors is -1 and
    // the text is empty.
    while (FErrors >= 0 && (count = read(FErrors, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(count));
    return text;
}

int TChildProcess::Run(const std::vector<std::string>& args, std::map<std::string, std::string> environment,
                       std::string* output, std::string* errors) {
    TChildProcess child(args, {.Environment = std::move(environment), .Errors = TErrors::Capture});
    // A program that reads its standard input to the end would otherwise wait for more and not
    // finish.
    child.CloseInput();
    std::string lines;
    while (const std::optional<std::string> line = child.ReadLine())
        lines += *line + "\n";
    const int status = child.Wait();
    if (output)
        *output = lines;
    if (errors)
        *errors = child.ErrorOutput();
    return status;
}

} // namespace glance::test
