#pragma once

#include "info/TInfoWindow.h"

class QAction;

namespace glance {

class TVaneSentinelFile;

// Sentinel Info: a translucent stay-on-top tool window listing every field of the last pamphlet and the
// problems of the last read. Owns nothing but its list; created hidden, owned by the main window.
class TfrmInfoSentinel : public TInfoWindow {
    Q_OBJECT
public:
    // viewAction is the main window's actViewSentinel, whose check follows this window's visibility.
    TfrmInfoSentinel(QWidget* owner, QAction* viewAction);

    // Replaces the rows by the fields and problems of the last read; group 0 is headed by the sentinel
    // file's name. An exception while the rows are added becomes a row of group 1; one in clearing or
    // sizing goes on to the caller.
    void Populate(const TVaneSentinelFile& Sentinel);
    // Appends the problems of the last read, after removing all rows when ClearFirst is true. Without
    // problems it marks group 1 hidden instead. Exceptions go on to the caller.
    void PopulateProblems(const TVaneSentinelFile& Sentinel, bool ClearFirst);
};

} // namespace glance
