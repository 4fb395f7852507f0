/*
 * Finds the module behind an address through the dynamic linker, and the program's own name
 * through /proc, which also names a module reported without one.
 */
#include "base/FileNames.h"
#include "base/Text.h"
#include "platform/platform.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace glance::platform {

std::optional<TModule> ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return std::nullopt;
    // The main program may be reported without a name.
    std::u16string name = info.dli_fname != nullptr && *info.dli_fname != '\0'
                              ? ExtractFileName(Utf8ToUtf16(info.dli_fname))
                              : ProgramFileName();
    return TModule{std::move(name), info.dli_fbase};
}

std::u16string ProgramFileName() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts silently, so a length of all 4096 bytes may be a
    // truncated path and gives way to the short name.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer)
        return ExtractFileName(Utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(length))));
    return Utf8ToUtf16(program_invocation_short_name);
}

} // namespace glance::platform
