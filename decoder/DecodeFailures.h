#pragma once

// The errors of a decode that the decoder process did not answer, in words a user understands. file
// is the name of the picture file being read.

#include "base/EError.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace glance::decode {

EDecodeError NotStartedError(std::u16string_view file, std::u16string_view program,
                             std::u16string_view reason);
// Ended by signal, which this program did not send.
EDecodeError CrashedError(std::u16string_view file, int signal);
EDecodeError TimedOutError(std::u16string_view file, std::chrono::milliseconds limit);
// limit: the address space it had, 0 for none.
EDecodeError OutOfMemoryError(std::u16string_view file, std::uint64_t limit);
// Exited with status without a complete answer.
EDecodeError EndedEarlyError(std::u16string_view file, int status);
EDecodeError BrokenAnswerError(std::u16string_view file);

} // namespace glance::decode
