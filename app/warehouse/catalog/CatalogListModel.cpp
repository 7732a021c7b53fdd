/*
 * Presents master catalogue products as list rows, with the name as title, a subtitle joining the
 * product's optional details, and the same product glyph for every row.
 */
#include "CatalogListModel.h"

#include "warehouse/common/WarehouseIcons.h"

namespace talvo {

QString CatalogListModel::keyOf(const MasterProduct& product)
{
    // A product with id 0 gets an empty key.
    return product.id != 0 ? QString::number(product.id) : QString();
}

QString CatalogListModel::subtitle(const MasterProduct& product)
{
    QStringList parts;
    // Details appear in this order; blank ones are skipped, and present ones are added untrimmed.
    for (const std::optional<QString>* field : {&product.scientificName, &product.strength, &product.dosageForm,
                                                &product.packSize, &product.barcode}) {
        if (*field && !(*field)->trimmed().isEmpty()) {
            parts.append(**field);
        }
    }
    // With no details, the subtitle shows the product number, e.g. id 17 ends in "17".
    if (parts.isEmpty()) {
        return QStringLiteral("رقم المادة: ") + QString::number(product.id);
    }
    return parts.join(QStringLiteral(" • "));
}

QVariant CatalogListModel::data(const QModelIndex& index, int role) const
{
    const MasterProduct* row = rowAt(index);
    if (!row) {
        return {};
    }
    const MasterProduct& product = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Display and accessible text put the title and subtitle on two lines.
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

} // namespace talvo
