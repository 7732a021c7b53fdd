#include "MovementListModel.h"

#include "ui/Bidi.h"
#include "warehouse/inventory/StockMovementType.h"
#include "warehouse/inventory/StockMovementsScreen.h"

namespace talvo {

QVariant MovementListModel::data(const QModelIndex& index, int role) const
{
    const StockMovement* movement = rowAt(index);
    if (!movement) {
        return {};
    }
    switch (role) {
    case titleRole:
    case Qt::AccessibleTextRole:
        return StockMovementType::historyLabel(movement->movementType);
    case subtitleRole:
        return StockMovementsScreen::subtitle(*movement);
    case deltaRole:
        return ui::Bidi::leftToRight(StockMovementsScreen::deltaText(movement->quantityDelta));
    case stockRole:
        // Read right to left: the stock before, then the arrow pointing on to the stock after. Without the mark
        // a line of digits alone is laid out left to right and the arrow would point back to the stock before.
        return ui::Bidi::rightToLeft(QString::number(movement->stockBefore) + QStringLiteral(" ← ") +
                                     QString::number(movement->stockAfter));
    case leavingRole:
        return movement->quantityDelta < 0;
    default:
        return {};
    }
}

} // namespace talvo
