#pragma once

// The one narrow interface between Glance and the operating system. Everything here is implemented once
// per operating system (platform/posix/ now, platform/win32/ later); callers carry no #ifdef. No type of
// an operating system or of Qt appears in this header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glance::platform {

// ---- Paths ------------------------------------------------------------------------------------------

// The characters that end the folder part of a path ("/" on POSIX; "\\:" on Windows).
std::u16string_view PathDelimiters();
// The separator put between a folder and a name.
char16_t PathSeparator();

// ---- Files ------------------------------------------------------------------------------------------

// A file held open for reading and writing while other processes may read and write it too. Reads are
// positional, so a read never depends on an earlier one.
class TSharedFile {
public:
    // Throws EFileOpenError naming the file and the system's reason when it cannot be opened.
    static std::unique_ptr<TSharedFile> Open(const std::u16string& path);
    virtual ~TSharedFile() = default;
    // Reads up to count bytes at offset; returns how many arrived (0 at the end or on failure).
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    // The file's current size in bytes (0 when it cannot be told).
    virtual std::uint64_t Size() = 0;
};

// True when path names an existing file that is not a folder.
bool FileExists(const std::u16string& path);

// ---- Host discovery ---------------------------------------------------------------------------------

// The current user's temporary folder in its long, canonical form.
std::u16string TempFolder();

// The direct sub-folders of folder whose names start with prefix (compared without regard to case),
// hidden ones included, "." and ".." never, in the order the directory enumeration returns them, as full
// paths. On a shared temporary folder only real folders (no symbolic links) that belong to the current
// user are listed. Throws EFileOpenError when the folder cannot be listed.
std::vector<std::u16string> ListSubfolders(const std::u16string& folder, std::u16string_view prefix);

// True when path names a regular file that the current user owns (a file another user could have laid
// is not to be trusted).
bool IsOwnRegularFile(const std::u16string& path);

// The whole file as text decoded from UTF-8, a byte-order mark at its start skipped. Throws
// EFileOpenError when it cannot be read.
std::u16string ReadTextFileUtf8(const std::u16string& path);

// The full path of the executable of process pid, or none when the process is gone, cannot be asked,
// does not run as the current user, or its path is longer than 260 characters.
std::optional<std::u16string> ProcessExecutablePath(std::uint32_t pid);

// ---- Modules (for the exception report text) ----------------------------------------------------------

struct TModule {
    std::u16string FileName;    // without folder
    const void* Base = nullptr; // where it is loaded
};
// The loaded executable or library whose code holds address, if any.
std::optional<TModule> ModuleOfAddress(const void* address);
// The program's own file name, without folder.
std::u16string ProgramFileName();

// ---- Text -------------------------------------------------------------------------------------------

// Text in the system's 8-bit code page (on POSIX the locale's character set) as UTF-16. Bytes that the
// code page gives no character for give nothing.
std::u16string AnsiToUtf16(std::string_view text);

} // namespace glance::platform
