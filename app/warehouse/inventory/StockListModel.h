#pragma once

#include "service/WarehouseProduct.h"
#include "ui/PagedListModel.h"

namespace talvo {

// The stock list's rows, as the paged list holds them. The view asks only for the rows it paints, so a long
// list costs little to show.
class StockListModel : public ui::PagedListModel<WarehouseProduct>
{
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole, // two lines: the quantities, then the price and the expiry
        GlyphRole,    // WarehouseIcons::Glyph as an int
        IdRole,
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The key rows are told apart by: stock rows without an id are never taken for one another.
    static QString keyOf(const WarehouseProduct& product);
    // "متاح a • محجوز r • حد الطلب m", a line break, the plain price with " د.ع" and " • انتهاء date" when dated.
    static QString subtitle(const WarehouseProduct& product);
};

} // namespace talvo
