/*
 * A label of fixed height that keeps its text colour in its palette and passes double clicks on as
 * a signal.
 */
#include "preview/TErrorPanel.h"

#include <QMouseEvent>

namespace glance {

namespace {
constexpr int kHeight = 41;
}

TErrorPanel::TErrorPanel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setFixedHeight(kHeight);
}

void TErrorPanel::SetFontColor(const QColor& color) {
    // Works on a copy of the current palette, so the other colour roles keep their values.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

QColor TErrorPanel::FontColor() const {
    return palette().color(QPalette::WindowText);
}

void TErrorPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

} // namespace glance
