/*
 * Maps a WarehouseProduct row to the roles that the stock list paints and reads. The display and
 * accessible text is the name followed by the two-line subtitle, and the glyph role switches to
 * the low-stock icon when the product reports low stock.
 */
#include "StockListModel.h"

#include "ui/Bidi.h"
#include "warehouse/common/WarehouseIcons.h"

namespace talvo {

QString StockListModel::keyOf(const WarehouseProduct& product)
{
    // An id of 0 gives an empty key, so such rows share no key with saved rows.
    return product.id != 0 ? QString::number(product.id) : QString();
}

QString StockListModel::subtitle(const WarehouseProduct& product)
{
    // The first line holds the available, reserved and minimum quantities separated by bullets,
    // and the second holds the unit price.
    QString text = QStringLiteral("متاح ") + QString::number(product.availableQuantity) + QStringLiteral(" • محجوز ") +
                   QString::number(product.reservedQuantity) + QStringLiteral(" • حد الطلب ") +
                   QString::number(product.minimumStockQuantity) + QLatin1Char('\n') +
                   QString::number(product.unitPriceIqd) + QStringLiteral(" د.ع");
    // The expiry is appended to the second line only when it is present and not empty.
    if (product.expiryDate && !product.expiryDate->isEmpty()) {
        // Marked so that its digits keep their order in the right-to-left line.
        text += QStringLiteral(" • انتهاء ") + ui::Bidi::leftToRight(*product.expiryDate);
    }
    return text;
}

QVariant StockListModel::data(const QModelIndex& index, int role) const
{
    const WarehouseProduct* row = rowAt(index);
    if (!row) {
        return {};
    }
    const WarehouseProduct& product = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return product.name + QLatin1Char('\n') + subtitle(product);
    case TitleRole:
        return product.name;
    case SubtitleRole:
        return subtitle(product);
    case GlyphRole:
        // Returned as a plain int so that it fits in a QVariant.
        return int(product.isLowStock() ? WarehouseIcons::Glyph::lowStock : WarehouseIcons::Glyph::product);
    case IdRole:
        return product.id;
    default:
        return {};
    }
}

} // namespace talvo
