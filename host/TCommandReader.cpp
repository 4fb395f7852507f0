/*
 * Turns readable input into commands and answers. The loop calls OnReadable, which gathers bytes
 * in FPending and hands complete lines to Execute; that splits off the name, looks it up in
 * FCommands and answers with the Sequence the command returns or the text of its exception. A
 * failed command therefore costs one error line and the host goes on. FEnded, set by quit or by
 * the end of input, keeps the lines after it from being run.
 */
#include "host/TCommandReader.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <unistd.h>

namespace glance::host {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Pairs of hexadecimal digits, blanks allowed between the pairs.
std::string DecodeHex(std::string_view text) {
    std::string bytes;
    // A pair may not be split: "41 42" gives the two bytes 0x41 and 0x42, while "4 1" fails
    // because the blank after 4 is no digit. A lone last digit gets -1 for low and fails the same
    // way.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const int high = HexValue(text[i]);
        const int low = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        if (high < 0 || low < 0)
            throw std::invalid_argument("raw needs pairs of hexadecimal digits");
        bytes.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    return bytes;
}

} // namespace

TCommandReader::TCommandReader(TEventLoop& loop, TPamphletPublisher& publisher, int input, std::FILE* output)
    : FLoop(loop), FPublisher(publisher), FInput(input), FOutput(output) {
    FCommands.emplace("show", [this](std::string_view path) {
        if (path.empty())
            throw std::invalid_argument("show needs a PATH");
        return FPublisher.Show(std::string(path));
    });
    FCommands.emplace("command", [this](std::string_view letter) {
        if (letter.size() != 1)
            throw std::invalid_argument("command needs one character");
        return FPublisher.Command(letter[0]);
    });
    FCommands.emplace("raw", [this](std::string_view hex) { return FPublisher.Raw(DecodeHex(hex)); });
    // Stop takes effect only when the running handler returns, so the ok answer to quit still goes
    // out.
    FCommands.emplace("quit", [this](std::string_view) {
        End();
        return FPublisher.LastSequence();
    });
    FLoop.Watch(FInput, [this] { OnReadable(); });
}

TCommandReader::~TCommandReader() {
    FLoop.Unwatch(FInput);
}

void TCommandReader::OnReadable() {
    std::array<char, 65536> chunk{};
    const ssize_t count = read(FInput, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR)
        return;
    if (count > 0)
        FPending.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    // The views point into FPending, so finished lines are erased in one go after the loop, not
    // inside it.
    for (std::size_t end; !FEnded && (end = FPending.find('\n', start)) != std::string::npos; start = end + 1)
        Execute(std::string_view(FPending).substr(start, end - start));
    FPending.erase(0, start);
    if (count <= 0 && !FEnded) {
        // End of input (or a failed read): a last line without its line end still counts.
        if (!FPending.empty())
            Execute(FPending);
        End();
    }
}

void TCommandReader::Execute(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // Only the first blank separates, so "show /a b.txt" keeps the path "/a b.txt" whole.
    const std::size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    const auto command = FCommands.find(name);
    if (command == FCommands.end()) {
        Answer("error unknown command '" + std::string(name) + "'");
        return;
    }
    try {
        Answer("ok " + std::to_string(command->second(argument)));
    } catch (const std::exception& error) {
        Answer(std::string("error ") + error.what());
    }
}

void TCommandReader::Answer(const std::string& line) {
    std::fputs(line.c_str(), FOutput);
    std::fputc('\n', FOutput);
    std::fflush(FOutput);
}

void TCommandReader::End() {
    FEnded = true;
    FLoop.Stop();
}

} // namespace glance::host
