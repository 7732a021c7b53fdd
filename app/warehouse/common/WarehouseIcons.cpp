/*
 * Paints the warehouse glyphs into pixmaps and icons through ui::Icons::draw. badge places a glyph
 * on a rounded square of its pale tint; icon draws the glyph alone at a fixed 2× ratio. Both end
 * in paintGlyph, which lays out every shape in fractions of the glyph box, so one drawing scales
 * to any size. orderRowGlyph picks a glyph from an order's status and packing state, and paleTint
 * gives the opaque tint that badges and chips use behind their colour.
 */
#include "WarehouseIcons.h"

#include "ui/Icons.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace talvo {

QColor WarehouseIcons::paleTint(const QColor& color, int alpha)
{
    // Blended over white rather than transparent, so that the tint looks the same on cards and on the window.
    const double a = alpha / 255.0;
    // Each channel is mixed with white by a. Example: alpha 36 gives a ≈ 0.141, so a channel of 0
    // becomes about 0.859 and a channel of 1 stays 1.
    return QColor::fromRgbF(float(1.0 - a + a * color.redF()), float(1.0 - a + a * color.greenF()),
                            float(1.0 - a + a * color.blueF()));
}

WarehouseIcons::Glyph WarehouseIcons::orderRowGlyph(const OrderSummary& order)
{
    // The order of the checks decides ties: a submitted order shows review even when packed, and
    // ready wins over preparing.
    if (order.status == OrderStatus::submitted) {
        return Glyph::review;
    }
    if (order.packingStatus == PackingStatus::ready) {
        return Glyph::ready;
    }
    if (order.status == OrderStatus::preparing) {
        return Glyph::preparing;
    }
    return Glyph::order;
}

QPixmap WarehouseIcons::badge(Glyph glyph, const QColor& color, int size)
{
    // Uses the application's device pixel ratio when a QGuiApplication exists, else 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return ui::Icons::draw(size, ratio, [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paleTint(color));
        // Corner radius is 30% of the side, so the badge reads as a rounded square.
        painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.3, size * 0.3);
        // A quarter inset on each side leaves the glyph the middle half of the badge.
        const qreal inset = size * 0.25;
        paintGlyph(painter, glyph, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), color);
    });
}

QIcon WarehouseIcons::icon(Glyph glyph, const QColor& color, int size)
{
    // The ratio is fixed at 2, and the 1 px margin keeps the outer strokes inside the pixmap.
    return QIcon(ui::Icons::draw(
        size, 2.0, [&](QPainter& painter) { paintGlyph(painter, glyph, QRectF(1, 1, size - 2, size - 2), color); }));
}

void WarehouseIcons::paintGlyph(QPainter& painter, Glyph glyph, const QRectF& b, const QColor& color)
{
    painter.save();
    // The stroke scales with the box but is never thinner than 1.5; for example, a 22 px box gives
    // 2.0.
    QPen pen(color, qMax(1.5, b.width() / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal w = b.width();
    const qreal h = b.height();
    // Maps fractions of the box to points: (0, 0) is the top left corner and (1, 1) the bottom
    // right.
    const auto at = [&b, w, h](qreal x, qreal y) { return QPointF(b.left() + x * w, b.top() + y * h); };
    switch (glyph) {
    case Glyph::order:
        painter.drawRoundedRect(QRectF(at(0.18, 0.05), at(0.82, 0.95)), w * 0.08, w * 0.08);
        painter.drawLine(at(0.32, 0.32), at(0.68, 0.32));
        painter.drawLine(at(0.32, 0.52), at(0.68, 0.52));
        painter.drawLine(at(0.32, 0.72), at(0.55, 0.72));
        break;
    case Glyph::review:
        painter.drawRoundedRect(QRectF(at(0.15, 0.12), at(0.85, 0.97)), w * 0.08, w * 0.08);
        painter.drawRect(QRectF(at(0.35, 0.02), at(0.65, 0.2)));
        painter.drawPolyline(QPolygonF({at(0.32, 0.58), at(0.46, 0.72), at(0.7, 0.44)}));
        break;
    case Glyph::preparing:
        painter.drawPolygon(
            QPolygonF({at(0.5, 0.05), at(0.95, 0.27), at(0.95, 0.75), at(0.5, 0.97), at(0.05, 0.75), at(0.05, 0.27)}));
        painter.drawPolyline(QPolygonF({at(0.05, 0.27), at(0.5, 0.5), at(0.95, 0.27)}));
        painter.drawLine(at(0.5, 0.5), at(0.5, 0.97));
        break;
    case Glyph::ready:
        painter.drawRect(QRectF(at(0.02, 0.22), at(0.62, 0.72)));
        painter.drawPolyline(
            QPolygonF({at(0.62, 0.35), at(0.82, 0.35), at(0.98, 0.55), at(0.98, 0.72), at(0.62, 0.72)}));
        // The solid brush fills the two wheels; the restore at the end resets it for later calls.
        painter.setBrush(color);
        painter.drawEllipse(at(0.24, 0.8), w * 0.09, w * 0.09);
        painter.drawEllipse(at(0.78, 0.8), w * 0.09, w * 0.09);
        break;
    case Glyph::product: {
        // The capsule is drawn about the box centre, turned 45 degrees; the final restore undoes
        // this transform.
        painter.translate(b.center());
        painter.rotate(-45);
        const QRectF capsule(-w * 0.48, -h * 0.2, w * 0.96, h * 0.4);
        painter.drawRoundedRect(capsule, h * 0.2, h * 0.2);
        painter.drawLine(QPointF(0, -h * 0.2), QPointF(0, h * 0.2));
        break;
    }
    case Glyph::matched:
        painter.drawEllipse(b.adjusted(w * 0.03, h * 0.03, -w * 0.03, -h * 0.03));
        painter.drawPolyline(QPolygonF({at(0.28, 0.52), at(0.44, 0.68), at(0.74, 0.36)}));
        break;
    case Glyph::lowStock:
        painter.drawPolygon(QPolygonF({at(0.5, 0.05), at(0.97, 0.92), at(0.03, 0.92)}));
        painter.drawLine(at(0.5, 0.38), at(0.5, 0.62));
        painter.drawPoint(at(0.5, 0.78));
        break;
    case Glyph::sales:
        painter.drawRoundedRect(QRectF(at(0.02, 0.2), at(0.98, 0.8)), w * 0.06, w * 0.06);
        painter.drawEllipse(b.center(), w * 0.14, w * 0.14);
        painter.drawPoint(at(0.17, 0.5));
        painter.drawPoint(at(0.83, 0.5));
        break;
    case Glyph::empty:
        painter.drawPolyline(QPolygonF({at(0.02, 0.55), at(0.22, 0.15), at(0.78, 0.15), at(0.98, 0.55)}));
        painter.drawPolygon(QPolygonF({at(0.02, 0.55), at(0.34, 0.55), at(0.4, 0.68), at(0.6, 0.68), at(0.66, 0.55),
                                       at(0.98, 0.55), at(0.98, 0.9), at(0.02, 0.9)}));
        break;
    case Glyph::error:
        painter.drawEllipse(b.adjusted(w * 0.03, h * 0.03, -w * 0.03, -h * 0.03));
        painter.drawLine(at(0.5, 0.25), at(0.5, 0.58));
        painter.drawPoint(at(0.5, 0.75));
        break;
    case Glyph::refresh: {
        const QRectF arc = b.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1);
        // Qt measures arcs in sixteenths of a degree: the arc starts at 60° and runs 290°, leaving
        // a gap at the top right where the arrowhead is filled in.
        painter.drawArc(arc, 60 * 16, 290 * 16);
        painter.setBrush(color);
        painter.drawPolygon(QPolygonF({at(0.62, 0.0), at(0.9, 0.16), at(0.62, 0.34)}));
        break;
    }
    case Glyph::warehouse:
        painter.drawPolyline(
            QPolygonF({at(0.05, 0.95), at(0.05, 0.35), at(0.5, 0.05), at(0.95, 0.35), at(0.95, 0.95)}));
        painter.drawRect(QRectF(at(0.3, 0.55), at(0.7, 0.95)));
        painter.drawLine(at(0.3, 0.75), at(0.7, 0.75));
        break;
    }
    painter.restore();
}

} // namespace talvo
