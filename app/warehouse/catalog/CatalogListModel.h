#pragma once

#include "service/MasterProduct.h"
#include "ui/PagedListModel.h"

namespace talvo {

// The catalogue picker's rows, as the paged list holds them.
class CatalogListModel : public ui::PagedListModel<MasterProduct>
{
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, GlyphRole };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The key rows are told apart by: products without an id are never taken for one another.
    static QString keyOf(const MasterProduct& product);
    // The descriptive fields that are present and not blank, joined by " • "; "رقم المادة: " and the id when
    // none is.
    static QString subtitle(const MasterProduct& product);
};

} // namespace talvo
