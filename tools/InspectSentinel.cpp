// glance-inspect sentinel FILE...: reads each FILE in turn as the content of one sentinel file, the way
// Glance reads the host's, and prints what each read gave and the rows Sentinel Info would show then.

#include "base/ExceptionReport.h"
#include "base/Text.h"
#include "sentinel/SentinelRows.h"
#include "sentinel/U_VaneSentinel2.h"
#include "tools/Inspect.h"
#include "tools/InspectCell.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace glance::inspect {

namespace {

// A private folder of the temporary folder holding the working file, removed with everything in it
// when this object goes.
class TWorkingFolder {
public:
    TWorkingFolder() {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern =
            std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/glance-inspect-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a working folder under " + pattern + ": " +
                                     std::strerror(errno));
        FPath = pattern;
    }
    ~TWorkingFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// The whole file, or none with the system's reason.
std::optional<std::string> ReadBytes(const std::string& path, std::string& reason) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                                  &std::fclose);
    std::string bytes;
    if (file) {
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
            bytes.append(chunk, got);
        if (!std::ferror(file.get()))
            return bytes;
    }
    reason = std::strerror(errno);
    return std::nullopt;
}

// Replaces the content in place: the reader keeps the file open, as Glance keeps the host's.
void WriteInPlace(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the working file " + path.string());
}

void PrintRows(const std::vector<TInfoRow>& rows) {
    for (const TInfoRow& row : rows)
        std::printf("%s\t%s\t%s\n", InspectCell(row.Texts[0]).c_str(), InspectCell(row.Texts[1]).c_str(),
                    InspectCell(row.Texts[2]).c_str());
}

std::string Outcome(TVaneSentinelFile& sentinel) {
    try {
        return sentinel.Refresh() ? "true" : "false";
    } catch (...) {
        const TExceptionInfo info = DescribeException(std::current_exception());
        return "error " + Utf16ToUtf8(info.ClassName) + ": " + Utf16ToUtf8(info.Message);
    }
}

} // namespace

// Characters of the 8-bit fields are shown in the character set of the user's locale, as Glance does.
int InspectSentinel(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs("usage: glance-inspect sentinel FILE...\n", stderr);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    try {
        const TWorkingFolder folder;
        const std::filesystem::path working = folder.Path() / "qbar.dat";
        WriteInPlace(working, {});
        TVaneSentinelFile sentinel(Utf8ToUtf16(working.string()));
        for (std::size_t index = 0; index < args.size(); ++index) {
            std::string reason;
            const std::optional<std::string> bytes = ReadBytes(args[index], reason);
            if (!bytes) {
                std::fflush(stdout);
                std::fprintf(stderr, "glance-inspect: cannot read %s: %s\n", args[index].c_str(),
                             reason.c_str());
                return 2;
            }
            WriteInPlace(working, *bytes);
            std::printf("== read %zu: %s\n", index + 1, Outcome(sentinel).c_str());
            PrintRows(SentinelFieldRows(sentinel));
            PrintRows(SentinelProblemRows(sentinel));
        }
    } catch (const std::exception&) {
        return ReportFatalError();
    }
    return 0;
}

} // namespace glance::inspect
