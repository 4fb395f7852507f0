// Draws Glance's pictures into the folder given as the only argument: the three 16 x 16 toolbar pictures
// (refresh.png, autorefresh.png, quillon.png) and the application icon in 16, 32 and 48 pixels
// (glance-16.png, glance-32.png, glance-48.png). The PNG files in resources/ are its output; run it again
// after changing a drawing (cmake --build BUILD --target glance-draw-icons, then BUILD/.../glance-draw-icons
// resources).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QColor kDarkGrey(0x36, 0x36, 0x36);
const QColor kHourglass(0x24, 0x24, 0x24);
const QColor kCyan(0x19, 0xb8, 0xd8);
const QColor kCyanEdge(0x0b, 0x7c, 0x94);

// Every drawing is made in a 16 x 16 (toolbar) or 48 x 48 (icon) design grid and scaled to the size.
using TDrawing = std::function<void(QPainter&)>;

bool Save(const QString& path, int size, double designSize, const TDrawing& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / designSize, size / designSize);
    draw(painter);
    painter.end();
    return image.save(path);
}

QPointF OnCircle(QPointF centre, double radius, double degrees) {
    const double radians = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

// A clockwise arc (screen angles, y down) from one angle to the other with an arrow head at its end
// that points along the way round.
void ArrowArc(QPainter& painter, QPointF centre, double radius, double from, double to, double width,
              double head) {
    QPainterPath arc;
    arc.moveTo(OnCircle(centre, radius, from));
    // Qt counts angles anticlockwise with y up; negate for the screen's clockwise ones.
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -from, -(to - from));
    painter.setPen(QPen(kDarkGrey, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);

    const double radians = to * M_PI / 180.0;
    const QPointF along(-std::sin(radians), std::cos(radians));
    const QPointF outward(std::cos(radians), std::sin(radians));
    const QPointF end = OnCircle(centre, radius, to);
    const QPointF tip = end + along * (head * 0.8);
    const QPointF base = end - along * (head * 0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDarkGrey);
    painter.drawPolygon(QPolygonF({tip, base + outward * (head * 0.55), base - outward * (head * 0.55)}));
}

void DrawRefresh(QPainter& painter) {
    ArrowArc(painter, QPointF(7.5, 8.5), 5.0, 5, 290, 2.0, 5.0);
}

void DrawAutorefresh(QPainter& painter) {
    ArrowArc(painter, QPointF(8, 8), 5.2, 195, 320, 1.8, 4.6);
    ArrowArc(painter, QPointF(8, 8), 5.2, 15, 140, 1.8, 4.6);
}

void DrawQuillon(QPainter& painter) {
    painter.setPen(QPen(kCyanEdge, 0.8));
    painter.setBrush(kCyan);
    painter.drawRoundedRect(QRectF(2.5, 1.0, 11, 2.6), 0.6, 0.6);
    painter.drawRoundedRect(QRectF(2.5, 12.4, 11, 2.6), 0.6, 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHourglass);
    painter.drawPolygon(QPolygonF({QPointF(4, 3.6), QPointF(12, 3.6), QPointF(8.9, 8), QPointF(12, 12.4),
                                   QPointF(4, 12.4), QPointF(7.1, 8)}));
}

// A landscape, sky, sun and two hills, seen through a round lens in a dark blue ring.
void DrawApplicationIcon(QPainter& painter) {
    const QPointF centre(24, 24);
    const double lens = 18.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4f, 0x86));
    painter.drawEllipse(centre, 23, 23);
    QPainterPath clip;
    clip.addEllipse(centre, lens, lens);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, 48, 48), QColor(0x9f, 0xd6, 0xf7));
    painter.setBrush(QColor(0xff, 0xd2, 0x3f));
    painter.drawEllipse(QPointF(30, 16), 5, 5);
    QPainterPath farHill(QPointF(0, 33));
    farHill.cubicTo(QPointF(12, 20), QPointF(24, 24), QPointF(48, 34));
    farHill.lineTo(48, 48);
    farHill.lineTo(0, 48);
    painter.fillPath(farHill, QColor(0x45, 0xa8, 0x45));
    QPainterPath nearHill(QPointF(0, 40));
    nearHill.cubicTo(QPointF(14, 32), QPointF(30, 34), QPointF(48, 40));
    nearHill.lineTo(48, 48);
    nearHill.lineTo(0, 48);
    painter.fillPath(nearHill, QColor(0x2a, 0x7a, 0x2e));
    painter.setClipping(false);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, lens, lens);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: glance-draw-icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool saved = Save(folder.filePath("refresh.png"), 16, 16, DrawRefresh) &&
                 Save(folder.filePath("autorefresh.png"), 16, 16, DrawAutorefresh) &&
                 Save(folder.filePath("quillon.png"), 16, 16, DrawQuillon);
    for (const int size : {16, 32, 48})
        saved = saved && Save(folder.filePath(QStringLiteral("glance-%1.png").arg(size)), size, 48,
                              DrawApplicationIcon);
    if (!saved) {
        std::fprintf(stderr, "glance-draw-icons: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
