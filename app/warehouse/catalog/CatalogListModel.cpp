#include "CatalogListModel.h"

#include "warehouse/common/WarehouseIcons.h"

namespace talvo {

int CatalogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QString CatalogListModel::subtitle(const MasterProduct& product)
{
    QStringList parts;
    for (const std::optional<QString>* field : {&product.scientificName, &product.strength, &product.dosageForm,
                                                &product.packSize, &product.barcode}) {
        if (*field && !(*field)->trimmed().isEmpty()) {
            parts.append(**field);
        }
    }
    if (parts.isEmpty()) {
        return QStringLiteral("رقم المادة: ") + QString::number(product.id);
    }
    return parts.join(QStringLiteral(" • "));
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size()) {
        return {};
    }
    const MasterProduct& product = m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return product.name + QLatin1Char('\n') + subtitle(product);
    case TitleRole:
        return product.name;
    case SubtitleRole:
        return subtitle(product);
    case GlyphRole:
        return int(WarehouseIcons::Glyph::product);
    default:
        return {};
    }
}

void CatalogListModel::setProducts(QList<MasterProduct> products)
{
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

} // namespace talvo
