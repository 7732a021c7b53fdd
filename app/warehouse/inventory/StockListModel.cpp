#include "StockListModel.h"

#include "ui/Bidi.h"
#include "warehouse/common/WarehouseIcons.h"

namespace talvo {

int StockListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QString StockListModel::subtitle(const WarehouseProduct& product)
{
    QString text = QStringLiteral("متاح ") + QString::number(product.availableQuantity) + QStringLiteral(" • محجوز ") +
                   QString::number(product.reservedQuantity) + QStringLiteral(" • حد الطلب ") +
                   QString::number(product.minimumStockQuantity) + QLatin1Char('\n') +
                   QString::number(product.unitPriceIqd) + QStringLiteral(" د.ع");
    if (product.expiryDate && !product.expiryDate->isEmpty()) {
        // Marked so that its digits keep their order in the right-to-left line.
        text += QStringLiteral(" • انتهاء ") + ui::Bidi::leftToRight(*product.expiryDate);
    }
    return text;
}

QVariant StockListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size()) {
        return {};
    }
    const WarehouseProduct& product = m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return product.name + QLatin1Char('\n') + subtitle(product);
    case TitleRole:
        return product.name;
    case SubtitleRole:
        return subtitle(product);
    case GlyphRole:
        return int(product.isLowStock() ? WarehouseIcons::Glyph::lowStock : WarehouseIcons::Glyph::product);
    case IdRole:
        return product.id;
    default:
        return {};
    }
}

void StockListModel::setProducts(QList<WarehouseProduct> products)
{
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

void StockListModel::appendProducts(const QList<WarehouseProduct>& products)
{
    if (products.isEmpty()) {
        return;
    }
    beginInsertRows({}, int(m_products.size()), int(m_products.size() + products.size() - 1));
    m_products.append(products);
    endInsertRows();
}

} // namespace talvo
