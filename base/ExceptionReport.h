#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace glance {

// What is known of an exception for showing it: its kind's name, its message (empty when it carries
// none) and the address that raised it (null when unknown).
struct TExceptionInfo {
    std::u16string ClassName;
    std::u16string Message;
    const void* Address = nullptr;
    bool HasMessage = false;
};

// Describes any exception: Glance's own errors in full, other std::exceptions by their demangled type
// and what(), anything else as "Exception" without a message.
TExceptionInfo DescribeException(const std::exception_ptr& exception);

// "Exception %s in module %s at %p.\r\n%s%s\r\n": the class name; the file name, without folder, of the
// module holding the address; its offset in that module as 8 upper-case hexadecimal digits; the message;
// "." when the message is not empty and does not end in one. When the address lies in no module, the
// program's own file name and the raw address less 0x1000 (a null address stays 0). At most 1024
// characters.
std::u16string ExceptionReportText(const TExceptionInfo& info);

// The message as the application's default handler shows it: a full stop added when the last
// character's code is above that of the full stop (46).
std::u16string DefaultHandlerText(std::u16string_view message);

} // namespace glance
