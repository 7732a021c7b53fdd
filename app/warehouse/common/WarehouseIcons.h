#pragma once

#include "service/OrderSummary.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace talvo {

// Small line drawings for the warehouse screens, painted at run time so that they take any accent colour.
class WarehouseIcons
{
public:
    enum class Glyph {
        order,     // a receipt
        review,    // a clipboard with a tick: confirming quantities
        preparing, // a box: preparing an order
        ready,     // a delivery van: ready for the courier
        product,   // a capsule
        matched,   // a tick in a circle: a line matched by barcode
        lowStock,  // a warning triangle
        sales,     // a banknote
        empty,     // an empty tray
        error,     // an exclamation mark in a circle
        refresh,   // a circular arrow
        warehouse, // a building
    };

    // The glyph in colour on a pale round tint of it, size × size pixels.
    static QPixmap badge(Glyph glyph, const QColor& color, int size);
    // The glyph alone, for buttons.
    static QIcon icon(Glyph glyph, const QColor& color, int size = 20);
    // The leading icon of an order row: the review icon while it awaits review, else the ready icon when it is
    // packed, else the preparing icon while being prepared, else the plain order icon.
    static Glyph orderRowGlyph(const OrderSummary& order);
    // Opaque tint used behind glyphs and chips.
    static QColor paleTint(const QColor& color, int alpha = 36);

private:
    static void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
};

} // namespace talvo
