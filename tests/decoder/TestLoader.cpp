// glance-test-loader DECODER FILE: loads FILE through the decoder program DECODER as the picture object
// does and prints how the load ended: "picture WIDTH HEIGHT", "no bitmap" or "error MESSAGE".

#include "base/EError.h"
#include "base/Text.h"
#include "decoder/TChildProcessDecoder.h"

#include <FreeImage.h>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: glance-test-loader DECODER FILE\n", stderr);
        return 2;
    }
    const glance::TChildProcessDecoder decoder(glance::Utf8ToUtf16(argv[1]));
    try {
        const glance::TDib dib = decoder(glance::Utf8ToUtf16(argv[2]), 0);
        if (dib)
            std::printf("picture %u %u\n", FreeImage_GetWidth(dib.get()), FreeImage_GetHeight(dib.get()));
        else
            std::puts("no bitmap");
    } catch (const glance::EError& error) {
        std::printf("error %s\n", error.what());
    }
    return 0;
}
