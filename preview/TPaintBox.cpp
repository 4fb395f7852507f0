#include "preview/TPaintBox.h"

#include <QPainter>

namespace glance {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        try {
            if (OnPaint)
                OnPaint(painter);
        } catch (...) {
            // A failed draw is not reported: what it drew stays, and no exception may reach the event
            // loop.
        }
    }
    emit Painted();
}

} // namespace glance
