/*
 * Turns each way a decode can fail outside the picture itself into an EDecodeError, which pairs a
 * kind that code can test with a sentence for the user. The public functions pick the kind and
 * assemble the sentence; the helpers above them only format its parts, such as a signal, a time
 * limit or a memory size. Nothing here keeps state or looks at a process: the caller has already
 * found out what happened and passes it in.
 */
#include "decoder/DecodeFailures.h"

#include <csignal>
#include <string_view>

namespace glance::decode {

namespace {

// Widens byte by byte, which is right for ASCII only: a UTF-8 letter of two bytes would become two
// wrong units. File names therefore arrive as UTF-16 and do not pass through here.
std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Decimal(std::uint64_t value) {
    return Ascii(std::to_string(value));
}

// Starts with its own space, so callers append it directly to the last word or bracket.
std::u16string WhileReading(std::u16string_view file) {
    return u" while reading " + std::u16string(file);
}

// A signal's name in the words of the message: the usual crashes by name, others by number.
std::u16string SignalName(int signal) {
    // SIGKILL has no case because CrashedError handles it before calling this.
    switch (signal) {
    case SIGSEGV:
        return u"segmentation fault";
    case SIGBUS:
        return u"bus error";
    case SIGFPE:
        return u"arithmetic error";
    case SIGILL:
        return u"illegal instruction";
    case SIGABRT:
        return u"aborted";
    case SIGTRAP:
        return u"trap";
    case SIGSYS:
        return u"bad system call";
    case SIGTERM:
        return u"terminated";
    default:
        return u"signal " + Decimal(static_cast<std::uint64_t>(signal));
    }
}

// 30000 ms as "30 seconds", 1000 as "1 second", 500 as "0.5 seconds".
std::u16string Seconds(std::chrono::milliseconds limit) {
    // Adding 50 rounds to the nearest tenth: 1250 ms gives 13 tenths, "1.3 seconds". A negative
    // limit counts as 0, since the cast to unsigned would make it huge.
    const auto tenths = static_cast<std::uint64_t>(limit.count() < 0 ? 0 : (limit.count() + 50) / 100);
    std::u16string text = Decimal(tenths / 10);
    if (tenths % 10 != 0)
        text += u"." + Decimal(tenths % 10);
    // The singular follows the rounded value, so 960 ms also reads "1 second".
    return text + (tenths == 10 ? u" second" : u" seconds");
}

// A size as whole GiB or MiB where it is one, else in bytes.
std::u16string Size(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20, kGiB = std::uint64_t{1} << 30;
    // GiB must be tried first, because each multiple of it is also a multiple of a MiB: 2 GiB
    // would read "2048 MiB". 1.5 GiB falls through to "1536 MiB".
    if (bytes % kGiB == 0)
        return Decimal(bytes / kGiB) + u" GiB";
    if (bytes % kMiB == 0)
        return Decimal(bytes / kMiB) + u" MiB";
    return Decimal(bytes) + u" bytes";
}

} // namespace

EDecodeError NotStartedError(std::u16string_view file, std::u16string_view program,
                             std::u16string_view reason) {
    return EDecodeError(EDecodeError::TKind::NotStarted, u"The picture decoder " + std::u16string(program) +
                                                             u" could not be started to read " +
                                                             std::u16string(file) + u": " +
                                                             std::u16string(reason));
}

EDecodeError CrashedError(std::u16string_view file, int signal) {
    // A kill comes from outside the decoder's own code, so the sentence does not speak of a crash,
    // though the kind stays Crashed.
    if (signal == SIGKILL)
        return EDecodeError(EDecodeError::TKind::Crashed,
                            u"The picture decoder was killed" + WhileReading(file));
    return EDecodeError(EDecodeError::TKind::Crashed,
                        u"The picture decoder crashed (" + SignalName(signal) + u")" + WhileReading(file));
}

EDecodeError TimedOutError(std::u16string_view file, std::chrono::milliseconds limit) {
    return EDecodeError(EDecodeError::TKind::TimedOut,
                        u"The picture decoder was stopped after " + Seconds(limit) + WhileReading(file));
}

EDecodeError OutOfMemoryError(std::u16string_view file, std::uint64_t limit) {
    // A limit of 0 means none was set; without this test Size would print it as "0 GiB".
    const std::u16string allowed = limit == 0 ? u"" : u" (" + Size(limit) + u")";
    return EDecodeError(EDecodeError::TKind::OutOfMemory,
                        u"The picture decoder ran out of memory" + allowed + WhileReading(file));
}

EDecodeError EndedEarlyError(std::u16string_view file, int status) {
    return EDecodeError(EDecodeError::TKind::EndedEarly,
                        u"The picture decoder stopped without an answer (exit status " +
                            Ascii(std::to_string(status)) + u")" + WhileReading(file));
}

EDecodeError BrokenAnswerError(std::u16string_view file) {
    return EDecodeError(EDecodeError::TKind::BrokenAnswer,
                        u"The picture decoder sent a damaged answer" + WhileReading(file));
}

} // namespace glance::decode
