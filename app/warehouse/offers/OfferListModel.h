#pragma once

#include "service/Offer.h"
#include "ui/PagedListModel.h"

namespace talvo {

// The offers page's rows: each offer's title, its two lines of type, minimum and dates, and the state its switch
// shows (the service's, until a reload shows another).
class OfferListModel : public ui::PagedListModel<Offer>
{
public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        subtitleRole, // the type and minimum, a line break, then the dates
        activeRole,
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace talvo
