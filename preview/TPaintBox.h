#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace glance {

// A drawing surface that paints nothing of its own: no background, so the area its handler leaves
// untouched shows the widget behind it. Its handler paints on the main thread.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent);

    // The paint handler; the painter draws in the paint box's own coordinates, clipped to it.
    std::function<void(QPainter&)> OnPaint;

signals:
    // After each paint, whether or not the handler drew anything.
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace glance
