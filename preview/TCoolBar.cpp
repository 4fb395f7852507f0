/*
 * Lines toolbars up from the left in a row of fixed height, ahead of a stretch that takes the
 * spare width.
 */
#include "preview/TCoolBar.h"

#include <QHBoxLayout>
#include <QToolBar>

namespace glance {

namespace {
constexpr int kHeight = 33;
}

TCoolBar::TCoolBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    setFixedHeight(kHeight);
}

void TCoolBar::AddBand(QToolBar* toolbar, int width, int minHeight) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    toolbar->setFixedWidth(width);
    toolbar->setMinimumHeight(minHeight);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The stretch stays last: with one band in, count() is 2 and the next goes to index 1.
    row->insertWidget(row->count() - 1, toolbar);
}

} // namespace glance
