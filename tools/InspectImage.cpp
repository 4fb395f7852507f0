// glance-inspect image FILE: loads FILE as Glance loads the host's current file and prints how the load
// ended and the rows Image Info would show then.

#include "base/ExceptionReport.h"
#include "base/Text.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tools/Inspect.h"
#include "tools/InspectCell.h"

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace glance::inspect {

namespace {

// The rows as the window shows them: group by group in their order, the exception row in group 0 after
// the others, hidden metadata groups left out (no rows ever land in them).
std::vector<TInfoRow> ShownRows(const TImageInfoFill& fill) {
    std::vector<TInfoRow> rows = fill.Rows;
    if (fill.Failure)
        rows.push_back(
            {kImageInfoFileGroup, {u"", u"", ExceptionReportText(DescribeException(fill.Failure))}});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TInfoRow& left, const TInfoRow& right) { return left.Group < right.Group; });
    return rows;
}

void PrintRows(const std::vector<TInfoRow>& rows) {
    for (const TInfoRow& row : rows)
        std::printf("%s\t%s\t%s\t%s\n", InspectCell(std::u16string(ImageInfoGroupHeader(row.Group))).c_str(),
                    InspectCell(row.Texts[0]).c_str(), InspectCell(row.Texts[1]).c_str(),
                    InspectCell(row.Texts[2]).c_str());
}

} // namespace

// Keys and tag texts are converted from the character set of the user's locale, as Glance does. After a
// failed load Glance empties the list, so no rows follow "failed"; after a load that raised, the picture
// holds no bitmap and only the "File" rows follow.
int InspectImage(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fputs("usage: glance-inspect image FILE\n", stderr);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    const std::u16string path = Utf8ToUtf16(args[0]);
    TFreeWinBitmap picture;
    try {
        if (!picture.LoadU(path)) {
            std::puts("== load: failed");
            return 0;
        }
        std::puts("== load: ok");
    } catch (...) {
        const TExceptionInfo info = DescribeException(std::current_exception());
        std::printf("== load: error %s: %s\n", InspectCell(info.ClassName).c_str(),
                    InspectCell(info.Message).c_str());
    }
    try {
        PrintRows(ShownRows(BuildImageInfoRows(path, picture.Dib(), nullptr)));
    } catch (...) {
        return ReportFatalError();
    }
    return 0;
}

} // namespace glance::inspect
