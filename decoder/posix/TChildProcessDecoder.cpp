#include "decoder/TChildProcessDecoder.h"

#include "base/FileNames.h"
#include "base/Text.h"
#include "decoder/DecodeFailures.h"
#include "decoder/SanitizerBuild.h"
#include "decoder/posix/Channel.h"
#include "decoder/posix/PixelFile.h"
#include "decoder/posix/SystemMemory.h"
#include "decoder/posix/TDecoderProcess.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace glance {

namespace {

using namespace decode;

constexpr std::uint64_t kMostMemory = std::uint64_t{2} << 30;

std::u16string DecoderBesideExecutable() {
    std::string executable(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", executable.data(), executable.size());
    executable.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return JoinPath(ExtractFilePath(Utf8ToUtf16(executable)), u"glance-decode");
}

std::uint64_t AddressLimit(std::uint64_t chosen) {
#ifdef GLANCE_SANITIZER_BUILD
    static_cast<void>(chosen);
    return 0;
#else
    // Enough for the decoder to start and decode small pictures even when the machine is short of
    // memory.
    constexpr std::uint64_t kLeastMemory = std::uint64_t{256} << 20;
    if (chosen != 0)
        return chosen;
    return std::clamp(AvailableMemory().value_or(kMostMemory), kLeastMemory, kMostMemory);
#endif
}

// The bitmap of a complete answer with a bitmap; EBrokenMessage when it is none.
TDib Rebuild(TAnswer& answer, std::uint64_t addressLimit) {
    TWireReader body(answer.Body);
    const std::uint64_t offset = body.U64();
    TPixelMemory pixels;
    if (answer.PixelFile)
        pixels =
            MapPixelFile(std::move(answer.PixelFile), offset, addressLimit != 0 ? addressLimit : kMostMemory);
    return ReadDibDescription(body, std::move(pixels));
}

// The error for a decoder that gave no usable answer, after it has ended (or been stopped).
EDecodeError Failure(TDecoderProcess& process, const TAnswer& answer, std::u16string_view file,
                     const TDecodeLimits& limits, TDeadline deadline) {
    // A decoder that closed its channel is on its way out: wait for its end as long as the time allows.
    std::optional<TDecoderProcess::TEnd> end =
        process.WaitUntil(answer.End == TAnswer::TEnd::Closed ? deadline : std::chrono::steady_clock::now());
    if (!end) {
        process.Kill();
        if (answer.End == TAnswer::TEnd::Broken)
            return BrokenAnswerError(file);
        return TimedOutError(file, limits.Time);
    }
    if (end->Signalled)
        return CrashedError(file, end->Status);
    if (answer.End == TAnswer::TEnd::Closed && end->Status != 0)
        return EndedEarlyError(file, end->Status);
    return BrokenAnswerError(file);
}

} // namespace

TChildProcessDecoder::TChildProcessDecoder() : TChildProcessDecoder(DecoderBesideExecutable()) {}

TChildProcessDecoder::TChildProcessDecoder(std::u16string program, TDecodeLimits limits)
    : FProgram(std::move(program)), FLimits(limits) {}

TDib TChildProcessDecoder::operator()(const std::u16string& path, int flag) const {
    const TDeadline deadline = std::chrono::steady_clock::now() + FLimits.Time;
    const std::u16string file = ExtractFileName(path);
    const std::uint64_t addressLimit = AddressLimit(FLimits.Memory);
    std::optional<TDecoderProcess> process;
    try {
        process.emplace(Utf16ToUtf8(FProgram), addressLimit);
    } catch (const std::system_error& error) {
        throw NotStartedError(file, FProgram, Utf8ToUtf16(error.code().message()));
    }
    // A request that cannot be delivered shows in the answer: the decoder is gone or stuck.
    WriteRequest(process->Channel(), TRequest{path, flag}, deadline);
    TAnswer answer = ReadAnswer(process->Channel(), deadline);
    if (answer.End != TAnswer::TEnd::Complete)
        throw Failure(*process, answer, file, FLimits, deadline);

    // Only a bitmap comes with a pixel file.
    if (answer.PixelFile && answer.Outcome != TOutcome::Bitmap)
        throw BrokenAnswerError(file);
    TDib dib;
    switch (answer.Outcome) {
    case TOutcome::NoBitmap:
        break;
    case TOutcome::OutOfMemory:
        throw OutOfMemoryError(file, addressLimit);
    case TOutcome::Bitmap:
        try {
            dib = Rebuild(answer, addressLimit);
        } catch (const EBrokenMessage&) {
            throw BrokenAnswerError(file);
        }
        break;
    }
    // The decoder exits as soon as it has answered; one that does not is stopped.
    if (!process->WaitUntil(deadline))
        process->Kill();
    return dib;
}

} // namespace glance
