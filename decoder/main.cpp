// glance-decode: the process in which Glance decodes one picture (decoder/DecodeProtocol.h). Started by
// the picture object with its channel as descriptor 3 and its parent's process id as argument; serves
// one request and exits.

#include "decoder/DecodeProtocol.h"
#include "decoder/posix/DecoderService.h"
#include "preview/PictureDecoder.h"

#include <cstdlib>

int main(int argc, char** argv) {
    using namespace glance::decode;
    if (argc != 2 || !FollowParent(argv[1]))
        std::_Exit(kExitOrphaned);
    // Nothing is left to tidy once the answer is out, and a damaged file may have corrupted the heap
    // that a normal exit would walk: the process ends at once.
    std::_Exit(ServeRequest(kChannel, glance::DecodeWithFreeImage));
}
