#pragma once

// What a decoder process does with its channel: one request, one answer. glance-decode is these calls
// around DecodeWithFreeImage; the tests' misbehaving decoder is built from them too.

#include "decoder/DecodeProtocol.h"
#include "preview/PictureDecoder.h"

struct FIBITMAP;

namespace glance::decode {

// Sets this process to die with its parent and checks that the parent is still the process whose id
// parentArg gives (it may have ended before the setting took). False when it is not.
bool FollowParent(const char* parentArg);

// Sends dib (its pixels in a sealed memory file, its description in the body), or the answer for no
// bitmap when dib is null: TOutcome::OutOfMemory when memory ran out, else TOutcome::NoBitmap. False
// when the parent is gone.
bool Answer(int channel, FIBITMAP* dib, bool outOfMemory);

// Reads the request, decodes it with decode and answers. Returns the exit status for the process: 0
// once answered, kExitBadRequest for a malformed request or a parent that left. The decoded bitmap is
// left as it is: the process must end then.
int ServeRequest(int channel, const TPictureDecoder& decode);

} // namespace glance::decode
