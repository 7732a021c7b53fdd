#pragma once

#include "service/WarehouseProduct.h"

#include <QAbstractListModel>
#include <QList>

namespace talvo {

// The stock list's rows. The view asks only for the rows it paints, so a long list costs little to show.
class StockListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole, // two lines: the quantities, then the price and the expiry
        GlyphRole,    // WarehouseIcons::Glyph as an int
        IdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setProducts(QList<WarehouseProduct> products);
    void appendProducts(const QList<WarehouseProduct>& products);
    const QList<WarehouseProduct>& products() const { return m_products; }

    // "متاح a • محجوز r • حد الطلب m", a line break, the plain price with " د.ع" and " • انتهاء date" when dated.
    static QString subtitle(const WarehouseProduct& product);

private:
    QList<WarehouseProduct> m_products;
};

} // namespace talvo
