#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QPainter;

namespace talvo::ui {

// The program's few icons, drawn rather than shipped: outline for the normal state, filled for the selected one.
// Drawn, not looked up in the desktop's icon theme, whose index would be read at every start. The solid shapes
// (barcode, warning, savedData) are always filled, without an outline.
class Icons
{
public:
    enum class Shape { home, inventory, orders, returns, account, bell, barcode, signOut, refresh, verified, waiting,
                       eye, eyeOff, lock, devices, personAdd, more, warning, savedData };

    static QIcon make(Shape shape, const QColor& color, bool filled = false, int size = 28);

    // A transparent picture of size × size units at the given pixel ratio, drawn antialiased by paint in units.
    static QPixmap draw(int size, qreal ratio, const std::function<void(QPainter&)>& paint);
};

} // namespace talvo::ui
