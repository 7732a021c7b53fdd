/*
 * Draws the program's icons from vector paths on a 24-unit grid. make picks pen and brush for a
 * shape and scales the grid to the requested size. It renders the result through draw into pixmaps
 * for two pixel densities, collected in one QIcon. Shapes fall into three groups: solid ones
 * filled without outline, line ones only outlined, and the rest outlined and also filled when
 * asked.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace talvo::ui {

namespace {
// Every shape is drawn on a 24 × 24 grid.
QPainterPath pathFor(Icons::Shape shape)
{
    QPainterPath path;
    switch (shape) {
    case Icons::Shape::warning:
        // Under the odd-even rule the bar and dot inside the triangle count as outside it, so they
        // show as holes when the shape is filled.
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(12, 2);
        path.lineTo(23, 21.5);
        path.lineTo(1, 21.5);
        path.closeSubpath();
        path.addRoundedRect(10.9, 8, 2.2, 7.5, 1, 1);
        path.addEllipse(QPointF(12, 18.2), 1.3, 1.3);
        break;
    case Icons::Shape::savedData:
        // The inner bar and dot are cut out of the filled body the same way.
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(2, 6, 20, 12, 2.5, 2.5);
        path.addRect(5, 11, 8, 2);
        path.addEllipse(QPointF(17.5, 12), 1.5, 1.5);
        break;
    case Icons::Shape::home:
        path.moveTo(3, 11);
        path.lineTo(12, 3);
        path.lineTo(21, 11);
        path.lineTo(19, 11);
        path.lineTo(19, 21);
        path.lineTo(14, 21);
        path.lineTo(14, 15);
        path.lineTo(10, 15);
        path.lineTo(10, 21);
        path.lineTo(5, 21);
        path.lineTo(5, 11);
        path.closeSubpath();
        break;
    case Icons::Shape::inventory:
        // Under the path's default odd-even rule the small bar inside the box is left unfilled
        // when the shape is filled.
        path.addRect(3, 8, 18, 13);
        path.moveTo(2, 4);
        path.lineTo(22, 4);
        path.lineTo(22, 8);
        path.lineTo(2, 8);
        path.closeSubpath();
        path.addRect(9, 11, 6, 2);
        break;
    case Icons::Shape::orders:
        path.addRoundedRect(4, 2, 16, 20, 2, 2);
        path.addRect(8, 7, 8, 1.5);
        path.addRect(8, 11, 8, 1.5);
        path.addRect(8, 15, 5, 1.5);
        break;
    case Icons::Shape::returns:
        path.moveTo(9, 4);
        path.lineTo(3, 9);
        path.lineTo(9, 14);
        path.lineTo(9, 11);
        path.cubicTo(15, 11, 19, 13, 20, 20);
        path.cubicTo(20, 12, 16, 7, 9, 7);
        path.closeSubpath();
        break;
    case Icons::Shape::account:
        path.addEllipse(QPointF(12, 8), 4.5, 4.5);
        path.moveTo(3, 21);
        path.cubicTo(3, 15, 7, 13.5, 12, 13.5);
        path.cubicTo(17, 13.5, 21, 15, 21, 21);
        path.closeSubpath();
        break;
    case Icons::Shape::bell:
        path.moveTo(12, 3);
        path.cubicTo(7, 3, 6, 7, 6, 10);
        path.lineTo(6, 15);
        path.lineTo(4, 18);
        path.lineTo(20, 18);
        path.lineTo(18, 15);
        path.lineTo(18, 10);
        path.cubicTo(18, 7, 17, 3, 12, 3);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 20.5), 2, 1.5);
        break;
    case Icons::Shape::barcode:
        // Seven bars of varying width spanning x 3 to x 21, each 14 units tall from y 5.
        for (const auto& [x, w] : {std::pair{3.0, 1.5}, {6.0, 1.0}, {8.5, 2.0}, {12.0, 1.0}, {14.5, 1.5}, {17.5, 1.0},
                                   {19.5, 1.5}}) {
            path.addRect(x, 5, w, 14);
        }
        break;
    case Icons::Shape::signOut:
        path.moveTo(10, 3);
        path.lineTo(3, 3);
        path.lineTo(3, 21);
        path.lineTo(10, 21);
        // Three open strokes; as a line shape signOut is only outlined, so no brush joins their
        // ends into areas.
        path.moveTo(9, 12);
        path.lineTo(21, 12);
        path.moveTo(17, 8);
        path.lineTo(21, 12);
        path.lineTo(17, 16);
        break;
    case Icons::Shape::refresh:
        // The arc starts at 30 degrees and sweeps 300, leaving a 60-degree gap at the right where
        // the arrowhead from (19, 3) to (19, 8.5) to (13.5, 8.5) sits.
        path.arcMoveTo(4, 4, 16, 16, 30);
        path.arcTo(4, 4, 16, 16, 30, 300);
        path.moveTo(19, 3);
        path.lineTo(19, 8.5);
        path.lineTo(13.5, 8.5);
        break;
    case Icons::Shape::verified:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(7.5, 12);
        path.lineTo(10.5, 15);
        path.lineTo(16.5, 9);
        break;
    case Icons::Shape::waiting:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(12, 6.5);
        path.lineTo(12, 12);
        path.lineTo(16, 14);
        break;
    case Icons::Shape::eye:
    case Icons::Shape::eyeOff:
        path.moveTo(2, 12);
        path.cubicTo(5, 6, 9, 5, 12, 5);
        path.cubicTo(15, 5, 19, 6, 22, 12);
        path.cubicTo(19, 18, 15, 19, 12, 19);
        path.cubicTo(9, 19, 5, 18, 2, 12);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 12), 3, 3);
        // eyeOff adds a diagonal slash as an open stroke; both eyes are line shapes, so only their
        // outlines are drawn.
        if (shape == Icons::Shape::eyeOff) {
            path.moveTo(4, 3);
            path.lineTo(20, 21);
        }
        break;
    case Icons::Shape::lock:
        path.addRoundedRect(4, 10, 16, 11, 2, 2);
        // The shackle is an open subpath that ends on the body's top edge.
        path.moveTo(8, 10);
        path.lineTo(8, 7);
        path.cubicTo(8, 3, 16, 3, 16, 7);
        path.lineTo(16, 10);
        path.addEllipse(QPointF(12, 15.5), 1.5, 1.5);
        break;
    case Icons::Shape::devices:
        path.addRoundedRect(2, 4, 14, 10, 1.5, 1.5);
        path.moveTo(6, 18);
        path.lineTo(12, 18);
        path.moveTo(9, 14);
        path.lineTo(9, 18);
        path.addRoundedRect(16, 8, 6, 12, 1.5, 1.5);
        break;
    case Icons::Shape::personAdd:
        path.addEllipse(QPointF(10, 8), 4, 4);
        path.moveTo(2, 21);
        path.cubicTo(2, 15.5, 6, 14, 10, 14);
        path.cubicTo(14, 14, 18, 15.5, 18, 21);
        path.moveTo(19, 5);
        path.lineTo(19, 11);
        path.moveTo(16, 8);
        path.lineTo(22, 8);
        break;
    case Icons::Shape::more:
        path.addEllipse(QPointF(12, 5), 1.8, 1.8);
        path.addEllipse(QPointF(12, 12), 1.8, 1.8);
        path.addEllipse(QPointF(12, 19), 1.8, 1.8);
        break;
    }
    return path;
}

bool isSolidShape(Icons::Shape shape)
{
    // These three are always filled and never outlined, whatever make's filled argument says.
    return shape == Icons::Shape::barcode || shape == Icons::Shape::warning || shape == Icons::Shape::savedData;
}

bool isLineShape(Icons::Shape shape)
{
    // Never filled: several of these hold open strokes, such as the check mark, the clock hands
    // and the arrow, that a brush would close into areas.
    return shape == Icons::Shape::signOut || shape == Icons::Shape::refresh || shape == Icons::Shape::verified ||
           shape == Icons::Shape::waiting || shape == Icons::Shape::eye || shape == Icons::Shape::eyeOff ||
           shape == Icons::Shape::lock || shape == Icons::Shape::devices || shape == Icons::Shape::personAdd;
}
} // namespace

QIcon Icons::make(Shape shape, const QColor& color, bool filled, int size)
{
    QIcon icon;
    // Ratios 1 and 2 give pixmaps for normal and double-density screens; QIcon picks the one
    // matching the screen it is shown on.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(draw(size, ratio, [&](QPainter& painter) {
            // Maps the 24-unit grid onto size logical pixels, e.g. size 20 scales by 0.833, so the
            // 1.8 pen becomes 1.5 pixels.
            painter.scale(size / 24.0, size / 24.0);
            QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            // Bars and cut-out marks drawn with an outline would run into each other.
            painter.setPen(isSolidShape(shape) ? QPen(Qt::NoPen) : pen);
            // E.g. home with filled true is outlined and filled, lock with filled true stays an
            // outline, and barcode is filled either way.
            const bool fill = (filled && !isLineShape(shape)) || isSolidShape(shape);
            painter.setBrush(fill ? QBrush(color) : Qt::NoBrush);
            painter.drawPath(pathFor(shape));
        }));
    }
    return icon;
}

QPixmap Icons::draw(int size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    // For size 20 and ratio 2 the pixmap holds 40 × 40 device pixels but reports 20 × 20 to
    // layouts and to the painter.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared to transparent before anything is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Ends painting so the pixmap is complete when it is returned.
    painter.end();
    return pixmap;
}

} // namespace talvo::ui
