#pragma once

#include "service/MasterProduct.h"

#include <QAbstractListModel>
#include <QList>

namespace talvo {

// The catalogue picker's rows.
class CatalogListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, GlyphRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setProducts(QList<MasterProduct> products);
    const QList<MasterProduct>& products() const { return m_products; }

    // The descriptive fields that are present and not blank, joined by " • "; "رقم المادة: " and the id when
    // none is.
    static QString subtitle(const MasterProduct& product);

private:
    QList<MasterProduct> m_products;
};

} // namespace talvo
