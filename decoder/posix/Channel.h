#pragma once

// The two messages of the decoder's channel (DecodeProtocol.h) on a stream socket, both ends.

#include "decoder/DecodeProtocol.h"
#include "decoder/posix/TUniqueFd.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace glance::decode {

using TDeadline = std::chrono::steady_clock::time_point;

// Waits until fd reports events (or an error or hang-up); false once deadline has passed.
bool WaitReady(int fd, short events, TDeadline deadline);

struct TRequest {
    std::u16string Path;
    int Flag = 0;
};

// In the parent. False when the request could not be sent before deadline (the decoder is gone or does
// not read); how the decoder ended then tells why.
bool WriteRequest(int channel, const TRequest& request, TDeadline deadline);

// In the decoder: blocks for the parent's request. None when the channel ends first or the request is
// malformed.
std::optional<TRequest> ReadRequest(int channel);

// In the decoder: the answer with its body and, for a bitmap with pixels, the pixel file (-1 for none).
// False when the parent is gone.
bool WriteAnswer(int channel, TOutcome outcome, std::string_view body, int pixelFile);

struct TAnswer {
    enum class TEnd {
        Complete, // head and whole body arrived
        Closed,   // the decoder closed the channel before that
        TimedOut, // deadline passed before that
        Broken,   // what arrived cannot be an answer
    };
    TEnd End = TEnd::Closed;
    TOutcome Outcome = TOutcome::NoBitmap;
    std::string Body;
    TUniqueFd PixelFile; // the one descriptor that came with the answer, if any
};

// In the parent: reads one answer until it is complete, the channel closes or deadline passes. Never
// holds more than the bytes that arrived, and at most kMaxBodyBytes of body; a second descriptor
// makes the answer broken.
TAnswer ReadAnswer(int channel, TDeadline deadline);

} // namespace glance::decode
