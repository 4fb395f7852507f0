/*
 * Shows a picture's properties in two steps: BuildImageInfoRows turns the bitmap into plain rows
 * and marks, then ShowFill brings the list into line with them. Groups have to exist before rows
 * that name them are added, so ShowFill handles the groups first.
 */
#include "info/F_Info_FreeImage.h"

#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"

#include <QThread>

namespace glance {

namespace {

QString GroupHeader(int group) {
    const std::u16string_view header = ImageInfoGroupHeader(group);
    return QString::fromUtf16(header.data(), static_cast<qsizetype>(header.size()));
}

// A fill stops early only on a thread that Qt started and was asked to stop; the main thread never is.
bool CurrentThreadAskedToStop() {
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

TfrmInfoFreeImage::TfrmInfoFreeImage(QWidget* owner, QAction* viewAction)
    : TInfoWindow(owner, viewAction, QStringLiteral("Image Info"),
                  {{{QStringLiteral("Field"), Qt::AlignLeft, 50},
                    {QStringLiteral("Type"), Qt::AlignRight, 50},
                    {QStringLiteral("Value"), Qt::AlignLeft, 250}}},
                  {GroupHeader(0), GroupHeader(1), GroupHeader(2)}) {}

void TfrmInfoFreeImage::Populate(const std::u16string& Filename, const TFreeWinBitmap& FIB) {
    TInfoList& list = *lvwFields();
    // Holds back repainting until the fill is over, also when an exception leaves early.
    const TInfoList::TUpdate update(list);
    list.ClearRows();
    ShowFill(BuildImageInfoRows(Filename, FIB.Dib(), CurrentThreadAskedToStop));
}

void TfrmInfoFreeImage::ShowFill(const TImageInfoFill& fill) {
    TInfoList& list = *lvwFields();
    for (int model = 0; model < fill.ModelsReached; ++model) {
        const int group = MetadataGroup(model);
        // Models come in rising order, so one new group is enough. Model 1 needs group 3: the
        // constructor made 0 to 2, the count is 3, and one is added.
        if (list.GroupCount() <= group)
            list.AddGroup(GroupHeader(group));
        // Clearing rows leaves the mark of the previous picture in place, so it is set both ways
        // here.
        list.SetGroupHidden(group, !fill.ModelHasTags[static_cast<std::size_t>(model)]);
    }
    list.AddRows(fill.Rows);
    if (fill.Failure)
        list.AddExceptionRow(kImageInfoFileGroup, fill.Failure);
    if (!fill.Stopped)
        list.SizeColumns();
}

void TfrmInfoFreeImage::ClearRows() {
    lvwFields()->ClearRows();
}

} // namespace glance
