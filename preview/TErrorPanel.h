#pragma once

#include <QLabel>

namespace glance {

// The error line at the bottom of the main window: a raised panel with its text centred.
class TErrorPanel : public QLabel {
    Q_OBJECT
public:
    explicit TErrorPanel(QWidget* parent);

    void SetFontColor(const QColor& color);
    QColor FontColor() const;

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace glance
