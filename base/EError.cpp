/*
 * Builds the errors: each kind's constructor passes the base a fixed kind name, a message and its
 * own return address.
 */
#include "base/EError.h"

#include "base/Text.h"

// Gives the raising code only while expanded directly in a constructor that is not inlined.
#define GLANCE_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

namespace glance {

// FWhat is converted from FMessage because the parameter has already been moved from; FMessage
// must therefore stay declared before FWhat.
EError::EError(const char* className, std::u16string message, const void* address)
    : FClassName(className), FMessage(std::move(message)), FWhat(Utf16ToUtf8(FMessage)), FAddress(address) {}

[[gnu::noinline]] EFileOpenError::EFileOpenError(std::u16string message)
    : EError("EFileOpenError", std::move(message), GLANCE_CALLER) {}

[[gnu::noinline]] ERangeError::ERangeError() : EError("ERangeError", u"Range check error", GLANCE_CALLER) {}

[[gnu::noinline]] EReadError::EReadError() : EError("EReadError", u"Stream read error", GLANCE_CALLER) {}

[[gnu::noinline]] EConvertError::EConvertError(std::u16string message)
    : EError("EConvertError", std::move(message), GLANCE_CALLER) {}

[[gnu::noinline]] EHostNotFoundError::EHostNotFoundError(std::u16string message)
    : EError("EHostNotFoundError", std::move(message), GLANCE_CALLER) {}

[[gnu::noinline]] EDecodeError::EDecodeError(TKind kind, std::u16string message)
    : EError("EDecodeError", std::move(message), GLANCE_CALLER), FKind(kind) {}

} // namespace glance
