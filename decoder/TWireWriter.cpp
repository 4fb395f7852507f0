/*
 * Appends raw bytes and length-prefixed texts to one growing message.
 */
#include "decoder/TWireWriter.h"

#include <limits>
#include <stdexcept>

namespace glance::decode {

void TWireWriter::Text(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long for the decoder's channel");
    U32(static_cast<std::uint32_t>(text.size()));
    Raw(text.data(), text.size());
}

void TWireWriter::Raw(const void* data, std::size_t count) {
    // Callers may pass a null pointer with a count of 0; append never sees it.
    if (count != 0)
        FData.append(static_cast<const char*>(data), count);
}

} // namespace glance::decode
