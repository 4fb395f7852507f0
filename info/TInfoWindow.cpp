#include "info/TInfoWindow.h"

#include <QAction>
#include <QEvent>
#include <QVBoxLayout>

namespace glance {

namespace {

constexpr double kTranslucentOpacity = 192 / 255.0;
constexpr int kClientWidth = 585;
constexpr int kClientHeight = 443;
constexpr int kListMargin = 3;

} // namespace

TInfoWindow::TInfoWindow(QWidget* owner, QAction* viewAction, const QString& caption,
                         const std::array<TInfoColumn, 3>& columns,
                         std::initializer_list<QString> groupHeaders)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FViewAction(viewAction), FList(new TInfoList(this, columns, groupHeaders)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    layout->addWidget(FList);
    resize(kClientWidth, kClientHeight);
    SetTranslucent();
}

void TInfoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShowHide();
}

void TInfoWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormShowHide();
}

void TInfoWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation changes nothing: the window stays translucent while it is active too.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

// Also on hides that the window system makes (the owner minimised): the window then still counts as
// visible, so the check stays.
void TInfoWindow::FormShowHide() {
    if (FViewAction)
        FViewAction->setChecked(isVisible());
    SetTranslucent();
}

void TInfoWindow::FormDeactivate() {
    SetTranslucent();
}

void TInfoWindow::SetTranslucent() {
    setWindowOpacity(kTranslucentOpacity);
}

} // namespace glance
