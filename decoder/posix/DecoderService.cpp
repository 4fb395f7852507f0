#include "decoder/posix/DecoderService.h"

#include "decoder/DecoderMemory.h"
#include "decoder/DibWire.h"
#include "decoder/posix/Channel.h"
#include "decoder/posix/PixelFile.h"
#include "decoder/posix/SystemMemory.h"

#include <FreeImage.h>
#include <csignal>
#include <cstdlib>
#include <new>
#include <sys/prctl.h>
#include <unistd.h>

namespace glance::decode {

bool FollowParent(const char* parentArg) {
    char* end = nullptr;
    const long parent = std::strtol(parentArg, &end, 10);
    if (end == parentArg || *end != '\0')
        return false;
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

bool Answer(int channel, FIBITMAP* dib, bool outOfMemory) {
    const TOutcome none = outOfMemory ? TOutcome::OutOfMemory : TOutcome::NoBitmap;
    if (!dib)
        return WriteAnswer(channel, none, {}, -1);
    // The pixels lie in a shared block when the bitmap was decoded into one; else they are copied into
    // a new memory file (small bitmaps, builds with a sanitizer). A memory file fails for want of
    // memory.
    const std::uint64_t size = PixelBytes(dib);
    std::optional<TSharedBytes> shared;
    TUniqueFd copy;
    if (size != 0) {
        shared = SharedBytesAt(FreeImage_GetBits(dib), static_cast<std::size_t>(size));
        if (!shared || !SealPixelFile(shared->File)) {
            copy = MakePixelFile(FreeImage_GetBits(dib), size);
            if (!copy)
                return WriteAnswer(channel, TOutcome::OutOfMemory, {}, -1);
            shared = TSharedBytes{copy.Get(), 0};
        }
    }
    TWireWriter body;
    try {
        body.U64(shared ? shared->Offset : 0);
        WriteDibDescription(body, dib);
    } catch (const std::bad_alloc&) {
        return WriteAnswer(channel, TOutcome::OutOfMemory, {}, -1);
    }
    return WriteAnswer(channel, TOutcome::Bitmap, body.Data(), shared ? shared->File : -1);
}

namespace {

// Whether a decode that gave no bitmap failed for the memory limit: an allocation failed that the
// system could have granted a process without the limit. A damaged file that asks for more memory than
// the system has gives no bitmap in any process: that is the quiet failure.
bool LimitReached() {
    const std::uint64_t failed = SmallestFailedAllocation();
    return failed != 0 && failed <= AvailableMemory().value_or(0);
}

} // namespace

int ServeRequest(int channel, const TPictureDecoder& decode) {
    const std::optional<TRequest> request = ReadRequest(channel);
    if (!request)
        return kExitBadRequest;
    TDib dib;
    try {
        dib = decode(request->Path, request->Flag);
    } catch (const std::bad_alloc&) {
        // No bitmap, told apart as any other.
    }
    const bool answered = Answer(channel, dib.get(), !dib && LimitReached());
    // The process ends now: releasing the bitmap would only unmap memory that goes with the process.
    static_cast<void>(dib.release());
    return answered ? 0 : kExitBadRequest;
}

} // namespace glance::decode
