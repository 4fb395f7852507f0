#pragma once

#include <QWidget>

class QToolBar;

namespace glance {

// The cool bar: the bands of the main window's toolbars side by side in one row at the top, their band
// texts not shown. Hidden as a whole in full screen.
class TCoolBar : public QWidget {
    Q_OBJECT
public:
    explicit TCoolBar(QWidget* parent);

    // Appends a band of the given width holding toolbar, at least minHeight high. Room that the bands
    // leave stays empty at the right.
    void AddBand(QToolBar* toolbar, int width, int minHeight);
};

} // namespace glance
