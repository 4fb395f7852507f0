// Feeds arbitrary bytes to TVaneSentinelFile::Refresh through a sequence of reads of one sentinel file.
//
// The input is a series of pieces, each one control byte, a length of two bytes (low byte first, cut
// to what remains) and that many bytes, which become the whole content of the sentinel file before the
// next read. Control bit 0 calls Reset before the read; bit 1 reads through WaitForUpdate(0, 0) instead
// of Refresh. After each read the state is checked and turned into Sentinel Info's rows.

#include "base/EError.h"
#include "base/Text.h"
#include "sentinel/SentinelRows.h"
#include "sentinel/U_VaneSentinel2.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The working file, in a private folder of TMPDIR that goes when the fuzzer ends normally.
class TWorkingFile {
public:
    TWorkingFile() {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern =
            std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/glance-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        FFolder = pattern;
        Replace(nullptr, 0);
    }
    ~TWorkingFile() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    TWorkingFile(const TWorkingFile&) = delete;
    TWorkingFile& operator=(const TWorkingFile&) = delete;

    std::u16string Path() const { return glance::Utf8ToUtf16((FFolder / "qbar.dat").string()); }

    // In place, as a host rewrites it: the reader keeps its descriptor.
    void Replace(const std::uint8_t* data, std::size_t size) const {
        const int descriptor =
            ::open((FFolder / "qbar.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            std::abort();
        while (size > 0) {
            const ssize_t written = ::write(descriptor, data, size);
            if (written <= 0)
                std::abort();
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        ::close(descriptor);
    }

private:
    std::filesystem::path FFolder;
};

bool IsKnownProblem(std::u16string_view message) {
    return message == u"Sentinel file is smaller than pamphlet header size." ||
           message == u"Invalid checksum!" ||
           message == u"Sequence at start and end of pamphlet do not match!" ||
           message == u"Pamphlet incomplete!";
}

// What every read must leave: problems only when HasProblem, each one of the four messages, a read that
// found nothing new with at most the short-header problem.
void Check(const glance::TVaneSentinelFile& sentinel, bool isNew) {
    if (sentinel.HasProblem() == sentinel.Problem().empty())
        std::abort();
    const std::vector<glance::TInfoRow> problems = glance::SentinelProblemRows(sentinel);
    for (const glance::TInfoRow& row : problems)
        if (!IsKnownProblem(row.Texts[2]))
            std::abort();
    if (!isNew && problems.size() > 1)
        std::abort();
    if (glance::SentinelFieldRows(sentinel).size() != 15)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TWorkingFile file;
    file.Replace(nullptr, 0);
    glance::TVaneSentinelFile sentinel(file.Path());
    std::size_t position = 0;
    while (position < size) {
        const std::uint8_t control = data[position++];
        std::size_t length = 0;
        for (int shift = 0; shift < 16 && position < size; shift += 8)
            length |= std::size_t{data[position++]} << shift;
        if (length > size - position)
            length = size - position;
        file.Replace(data + position, length);
        position += length;
        if ((control & 1) != 0)
            sentinel.Reset();
        try {
            const bool isNew = (control & 2) != 0 ? sentinel.WaitForUpdate(0, 0) : sentinel.Refresh();
            Check(sentinel, isNew);
        } catch (const glance::EError&) {
            if (sentinel.HasProblem())
                std::abort();
        }
    }
    return 0;
}
