// Drawing the satellite's picture for the About window and the window icon.
#include "ui/window/satellite_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>

namespace nimbra::ui {
namespace {

// Drawn in a 300 x 216 unit space; callers scale it.
constexpr double kWidth = 300, kHeight = 216;

const QColor kCellBlue{28, 47, 107};
const QColor kCellLine{92, 128, 196};
const QColor kFrameGrey{176, 180, 186};

void DrawSpace(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(4, 6, 24));
    sky.setColorAt(1, QColor(16, 24, 64));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), sky);

    // Fixed pseudo-random stars, the same on every drawing.
    std::uint32_t seed = 20240611;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = (seed >> 8) % 300;
        seed = seed * 1664525u + 1013904223u;
        const double y = (seed >> 8) % 170;
        const double r = (seed >> 4) % 3 == 0 ? 1.0 : 0.6;
        p.setBrush(QColor(255, 255, 255, 140 + static_cast<int>((seed >> 12) % 115)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // The Earth's limb along the bottom, with a thin bright atmosphere.
    const QPointF centre(150, 520);
    const double radius = 360;
    QRadialGradient earth(centre, radius, QPointF(150, 200));
    earth.setColorAt(0.0, QColor(40, 110, 190));
    earth.setColorAt(0.93, QColor(30, 90, 160));
    earth.setColorAt(1.0, QColor(70, 150, 210));
    p.setBrush(earth);
    p.setPen(QPen(QColor(150, 210, 255, 200), 2));
    p.drawEllipse(centre, radius, radius);
}

// A panel of solar cells: a grey frame around rows x columns of blue cells.
void DrawCells(QPainter& p, const QPolygonF& outline, int rows, int columns) {
    p.setPen(QPen(kFrameGrey, 1.5));
    p.setBrush(kCellBlue);
    p.drawPolygon(outline);
    // Corners 0..3 run around the panel; grid lines join points along opposite edges.
    auto along = [](QPointF a, QPointF b, double t) { return a + (b - a) * t; };
    p.setPen(QPen(kCellLine, 0.8));
    for (int r = 1; r < rows; ++r) {
        const double t = static_cast<double>(r) / rows;
        p.drawLine(along(outline[0], outline[3], t), along(outline[1], outline[2], t));
    }
    for (int c = 1; c < columns; ++c) {
        const double t = static_cast<double>(c) / columns;
        p.drawLine(along(outline[0], outline[1], t), along(outline[3], outline[2], t));
    }
}

void DrawSatellite(QPainter& p) {
    // Antennas first, so the body covers their roots.
    p.setPen(QPen(QColor(220, 220, 225), 1.4));
    p.drawLine(QPointF(156, 84), QPointF(140, 28));
    p.drawLine(QPointF(178, 80), QPointF(222, 42));
    p.setBrush(QColor(240, 200, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(140, 28), 2.5, 2.5);
    p.drawEllipse(QPointF(222, 42), 2.5, 2.5);

    // Solar wings, hinged at the body's sides.
    p.setPen(QPen(kFrameGrey, 2));
    p.drawLine(QPointF(124, 110), QPointF(130, 110));
    p.drawLine(QPointF(188, 102), QPointF(194, 102));
    DrawCells(p, QPolygonF({{48, 92}, {124, 92}, {124, 128}, {48, 128}}), 2, 6);
    DrawCells(p, QPolygonF({{194, 84}, {270, 72}, {270, 108}, {194, 120}}), 2, 6);

    // The cube: front, top and side faces, each a framed solar panel.
    DrawCells(p, QPolygonF({{130, 90}, {170, 90}, {170, 130}, {130, 130}}), 2, 2);
    p.save();
    p.setOpacity(0.85);
    DrawCells(p, QPolygonF({{148, 78}, {188, 78}, {170, 90}, {130, 90}}), 1, 2);
    p.restore();
    p.save();
    p.setOpacity(0.7);
    DrawCells(p, QPolygonF({{170, 90}, {188, 78}, {188, 118}, {170, 130}}), 2, 1);
    p.restore();

    // A camera lens on the front face.
    p.setPen(QPen(QColor(200, 200, 200), 1));
    p.setBrush(QColor(10, 10, 14));
    p.drawEllipse(QPointF(150, 110), 4, 4);
}

}  // namespace

QPixmap SatellitePicture(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / kWidth, size.height() / kHeight);
    DrawSpace(p);
    DrawSatellite(p);
    return pixmap;
}

QImage SatelliteIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Frames the satellite alone: x 44..274, y 24..134 of the picture's space.
    const double scale = size / 230.0;
    p.translate(0, (size - 110 * scale) / 2);
    p.scale(scale, scale);
    p.translate(-44, -24);
    DrawSatellite(p);
    return image;
}

QIcon SatelliteIcon() {
    return QIcon(QPixmap::fromImage(SatelliteIconImage(64)));
}

}  // namespace nimbra::ui
