// glance-test-decoder: speaks the decoder's protocol like glance-decode and misbehaves as the requested
// file's name tells it:
//   crash, abort       ends by SIGSEGV or SIGABRT
//   hang               writes its process id to FILE.pid, then waits for ever
//   exit-early         exits with status 7 without an answer
//   garbage            sends random bytes and exits
//   half-answer        sends the first half of a bitmap's answer and exits
//   stray-descriptor   answers "no bitmap" with a pixel file attached
//   report-fds         writes its open descriptors to FILE.fds ("NUMBER TARGET" lines), then answers
//                      "no bitmap"
//   out-of-memory      answers that memory ran out
// and answers "no bitmap" to any other name.

#include "base/Text.h"
#include "decoder/DibWire.h"
#include "decoder/posix/Channel.h"
#include "decoder/posix/DecoderService.h"
#include "decoder/posix/PixelFile.h"

#include <FreeImage.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace glance::decode;

void SendRaw(const std::string& bytes) {
    [[maybe_unused]] const ssize_t sent = send(kChannel, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Listed before the report is opened, so that its own descriptor is not among them.
void ReportDescriptors(const std::string& file) {
    std::ostringstream report;
    DIR* folder = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == dirfd(folder))
            continue;
        char target[PATH_MAX] = {};
        [[maybe_unused]] const ssize_t length =
            readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        report << name << ' ' << target << '\n';
    }
    closedir(folder);
    std::ofstream(file) << report.str();
}

std::string HalfAnswer() {
    const glance::TDib dib(FreeImage_Allocate(4, 4, 24));
    TWireWriter body;
    body.U64(0);
    WriteDibDescription(body, dib.get());
    TWireWriter head;
    head.U32(kMagic);
    head.U16(kVersion);
    head.U8(static_cast<std::uint8_t>(TOutcome::Bitmap));
    head.U8(0);
    head.U64(body.Data().size());
    return head.Data() + body.Data().substr(0, body.Data().size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !FollowParent(argv[1]))
        std::_Exit(kExitOrphaned);
    const std::optional<TRequest> request = ReadRequest(kChannel);
    if (!request)
        std::_Exit(kExitBadRequest);
    const std::string path = glance::Utf16ToUtf8(request->Path);
    const std::string command = path.substr(path.rfind('/') + 1);
    if (command == "crash")
        std::raise(SIGSEGV);
    if (command == "abort")
        std::abort();
    if (command == "hang") {
        std::ofstream(path + ".pid") << getpid() << '\n';
        for (;;)
            pause();
    }
    if (command == "exit-early")
        std::_Exit(7);
    if (command == "garbage") {
        std::mt19937 random(8);
        std::string bytes(4096, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        SendRaw(bytes);
    } else if (command == "half-answer") {
        SendRaw(HalfAnswer());
    } else if (command == "stray-descriptor") {
        const char pixels[16] = {};
        WriteAnswer(kChannel, TOutcome::NoBitmap, {}, MakePixelFile(pixels, sizeof pixels).Get());
    } else {
        if (command == "report-fds")
            ReportDescriptors(path + ".fds");
        Answer(kChannel, nullptr, command == "out-of-memory");
    }
    std::_Exit(0);
}
