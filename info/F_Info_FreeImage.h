#pragma once

#include "info/TInfoWindow.h"

#include <string>

class QAction;

namespace glance {

class TFreeWinBitmap;
struct TImageInfoFill;

// Image Info: a translucent stay-on-top tool window listing the picture's file, size, types, palette
// and metadata by model. Owns nothing but its list; created hidden, owned by the main window. Its
// groups only grow: "File", "Image" and "Metadata" from the start, one group for each of the metadata
// models 1 to 11 added the first time a fill reaches that model.
class TfrmInfoFreeImage : public TInfoWindow {
    Q_OBJECT
public:
    // viewAction is the main window's actViewImageInfo, whose check follows this window's visibility.
    TfrmInfoFreeImage(QWidget* owner, QAction* viewAction);

    // Fills the list for the picture loaded from Filename; FIB may hold no bitmap. Keeps nothing of it.
    // An exception while the image and metadata rows are added becomes a row of group 0; one in
    // clearing, in the "File" rows or in sizing goes on to the caller. Main thread only.
    void Populate(const std::u16string& Filename, const TFreeWinBitmap& FIB);
    // Empties the list (rows only; groups and columns stay), as after a failed load.
    void ClearRows();

    // Populate's second half, after the rows are cleared and built: adds the groups the fill reached,
    // sets their hidden marks anew, adds the rows and the exception row, and sizes the columns unless
    // the fill was stopped. Public so that tests can show a fill of their own making.
    void ShowFill(const TImageInfoFill& fill);
};

} // namespace glance
