#pragma once

#include "host/TEventLoop.h"
#include "host/TPamphletPublisher.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace glance::host {

// Reads one command a line from input and answers each on output with "ok SEQUENCE" (the Sequence of
// the pamphlet now in the file) or "error MESSAGE":
//   show PATH    a pamphlet naming PATH
//   command C    the current path with the remote command letter C
//   raw HEX      these bytes (hexadecimal, blanks between them allowed) become the whole sentinel file
//   quit         ends the host
// End of input ends the host too. New commands join the table in the constructor. Holds the loop, the
// publisher and the streams by reference; they must outlive it.
class TCommandReader {
public:
    TCommandReader(TEventLoop& loop, TPamphletPublisher& publisher, int input, std::FILE* output);
    ~TCommandReader();
    TCommandReader(const TCommandReader&) = delete;
    TCommandReader& operator=(const TCommandReader&) = delete;

private:
    // A command takes the text after its name and its blank; it throws std::invalid_argument for
    // arguments it cannot take, std::exception for what failed, and returns the Sequence to answer.
    using TCommand = std::function<std::uint16_t(std::string_view argument)>;

    void OnReadable();
    void Execute(std::string_view line);
    void Answer(const std::string& line);
    void End();

    TEventLoop& FLoop;
    TPamphletPublisher& FPublisher;
    int FInput;
    std::FILE* FOutput;
    std::map<std::string, TCommand, std::less<>> FCommands;
    std::string FPending; // input after the last complete line
    bool FEnded = false;
};

} // namespace glance::host
