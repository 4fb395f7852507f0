#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <langinfo.h>

namespace glance::platform {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// One converter from the locale's character set to UTF-16 per thread (an iconv descriptor must not be
// used by two threads at once), opened again when the thread's locale names another set.
class TLocaleConverter {
public:
    TLocaleConverter() = default;
    ~TLocaleConverter() { Close(); }
    TLocaleConverter(const TLocaleConverter&) = delete;
    TLocaleConverter& operator=(const TLocaleConverter&) = delete;

    // The converter for charset, or kNoConverter when iconv does not know it.
    iconv_t For(const char* charset) {
        if (FHandle != kNoConverter && FCharset == charset)
            return FHandle;
        Close();
        FHandle = ::iconv_open("UTF-16LE", charset);
        if (FHandle != kNoConverter)
            FCharset = charset;
        return FHandle;
    }

private:
    void Close() {
        if (FHandle != kNoConverter)
            ::iconv_close(FHandle);
        FHandle = kNoConverter;
        FCharset.clear();
    }

    iconv_t FHandle = kNoConverter;
    std::string FCharset;
};

thread_local TLocaleConverter tConverter;

std::u16string AsciiOnly(std::string_view text) {
    std::u16string out;
    for (const char byte : text)
        if (static_cast<unsigned char>(byte) < 0x80)
            out.push_back(static_cast<char16_t>(byte));
    return out;
}

} // namespace

// A byte that the character set gives no character for (EILSEQ) is skipped, and so is a sequence cut
// off at the end of the text (EINVAL): in a UTF-8 locale a lone byte of 128 or more gives nothing.
std::u16string AnsiToUtf16(std::string_view text) {
    if (text.empty())
        return {};
    const iconv_t converter = tConverter.For(::nl_langinfo(CODESET));
    if (converter == kNoConverter)
        return AsciiOnly(text);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);

    std::u16string out;
    char* input = const_cast<char*>(text.data());
    std::size_t inputLeft = text.size();
    char16_t chunk[256];
    for (;;) {
        char* output = reinterpret_cast<char*>(chunk);
        std::size_t outputLeft = sizeof chunk;
        // Once the input is used up, a call without input flushes what a stateful set still holds.
        const bool flushing = inputLeft == 0;
        const std::size_t result = flushing ? ::iconv(converter, nullptr, nullptr, &output, &outputLeft)
                                            : ::iconv(converter, &input, &inputLeft, &output, &outputLeft);
        const int error = errno;
        out.append(chunk, (sizeof chunk - outputLeft) / sizeof(char16_t));
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
        } else if (error == EILSEQ && !flushing) {
            ++input;
            --inputLeft;
        } else if (error != E2BIG) {
            break;
        }
    }
    return out;
}

} // namespace glance::platform
