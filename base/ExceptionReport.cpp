#include "base/ExceptionReport.h"

#include "base/EError.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace glance {

namespace {

constexpr std::size_t kReportLimit = 1024;
constexpr std::uintptr_t kImageBaseGap = 0x1000;

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The readable name of a type ("std::runtime_error"); the raw name when it cannot be demangled.
std::u16string TypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return Widen(status == 0 && readable ? readable.get() : type.name());
}

// At least eight upper-case hexadecimal digits, more when the value needs them.
std::u16string Hex8(std::uintptr_t value) {
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string digits;
    while (value != 0 || digits.size() < 8) {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    }
    return digits;
}

// The report adds a period to a message that has text and does not end in one.
std::u16string_view PeriodFor(std::u16string_view message) {
    return message.empty() || message.back() == u'.' ? u"" : u".";
}

} // namespace

TExceptionInfo DescribeException(const std::exception_ptr& exception) {
    TExceptionInfo info;
    info.ClassName = u"Exception";
    if (!exception)
        return info;
    try {
        std::rethrow_exception(exception);
    } catch (const EError& error) {
        info.ClassName = Widen(error.ClassName());
        info.Message = error.Message();
        info.Address = error.Address();
        info.HasMessage = true;
    } catch (const std::exception& error) {
        info.ClassName = TypeName(typeid(error));
        info.Message = Utf8ToUtf16(error.what());
        info.HasMessage = true;
    } catch (...) {
    }
    return info;
}

std::u16string ExceptionReportText(const TExceptionInfo& info) {
    const auto raw = reinterpret_cast<std::uintptr_t>(info.Address);
    std::u16string moduleName;
    std::uintptr_t offset = 0;
    if (const auto module = platform::ModuleOfAddress(info.Address)) {
        moduleName = module->FileName;
        offset = raw - reinterpret_cast<std::uintptr_t>(module->Base);
    } else {
        moduleName = platform::ProgramFileName();
        offset = raw == 0 ? 0 : raw - kImageBaseGap;
    }

    std::u16string text = u"Exception " + info.ClassName + u" in module " + moduleName + u" at " +
                          Hex8(offset) + u".\r\n" + info.Message + std::u16string(PeriodFor(info.Message)) +
                          u"\r\n";
    if (text.size() > kReportLimit) {
        text.resize(kReportLimit);
        // Never leave half of a surrogate pair at the end of the cut.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    return text;
}

std::u16string DefaultHandlerText(std::u16string_view message) {
    std::u16string text(message);
    if (!text.empty() && text.back() > u'.')
        text.push_back(u'.');
    return text;
}

} // namespace glance
