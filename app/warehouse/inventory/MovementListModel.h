#pragma once

#include "service/StockMovement.h"
#include "ui/PagedListModel.h"

namespace talvo {

// The movement history's rows: the texts each row shows, as the history page words them.
class MovementListModel : public ui::PagedListModel<StockMovement>
{
public:
    enum Role {
        titleRole = Qt::UserRole + 1, // the history label of the movement type
        subtitleRole,                 // reason, then time and creator
        deltaRole,                    // the signed change
        stockRole,                    // the stock before, an arrow, the stock after
        leavingRole,                  // true for stock that left
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace talvo
