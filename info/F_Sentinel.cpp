/*
 * Lists the fields of a sentinel file and, below them, the problems found in it. Populate does the
 * whole refill and calls PopulateProblems for the second group; that method can also be called
 * alone, to append or to replace.
 */
#include "info/F_Sentinel.h"

#include "sentinel/SentinelRows.h"
#include "sentinel/U_VaneSentinel2.h"

namespace glance {

namespace {

// The place the window was designed at, as the position of its frame.
constexpr int kDesignedLeft = 794;
constexpr int kDesignedTop = 372;

} // namespace

TfrmInfoSentinel::TfrmInfoSentinel(QWidget* owner, QAction* viewAction)
    : TInfoWindow(owner, viewAction, QStringLiteral("Sentinel Info"),
                  {{{QStringLiteral("Field"), Qt::AlignLeft, 50},
                    {QStringLiteral("Value"), Qt::AlignRight, 50},
                    {QStringLiteral("Character(s)"), Qt::AlignLeft, 250}}},
                  {QStringLiteral("File"), QStringLiteral("Problems")}) {
    move(kDesignedLeft, kDesignedTop);
}

void TfrmInfoSentinel::Populate(const TVaneSentinelFile& Sentinel) {
    TInfoList& list = *lvwFields();
    const TInfoList::TUpdate update(list);
    list.ClearRows();
    list.SetGroupHeader(kSentinelFieldsGroup, QString::fromStdU16String(Sentinel.Filename()));
    list.RunGuarded(kSentinelProblemsGroup, [&] {
        list.AddRows(SentinelFieldRows(Sentinel));
        // Passing false matters: the rows are already cleared, and true would wipe out the field
        // rows just added.
        if (Sentinel.HasProblem())
            PopulateProblems(Sentinel, false);
    });
    list.SizeColumns();
}

void TfrmInfoSentinel::PopulateProblems(const TVaneSentinelFile& Sentinel, bool ClearFirst) {
    TInfoList& list = *lvwFields();
    if (ClearFirst)
        list.ClearRows();
    if (!Sentinel.HasProblem()) {
        list.SetGroupHidden(kSentinelProblemsGroup, true);
        return;
    }
    // An earlier call without problems may have left the mark set, and the new rows would then
    // stay invisible.
    list.SetGroupHidden(kSentinelProblemsGroup, false);
    list.AddRows(SentinelProblemRows(Sentinel));
}

} // namespace glance
