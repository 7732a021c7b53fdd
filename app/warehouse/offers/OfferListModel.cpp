/*
 * Answers the offer delegate's roles for each row: the title, OffersScreen's two-line subtitle,
 * the active flag, and a spoken text that joins the title and the state.
 */
#include "OfferListModel.h"

#include "warehouse/offers/OffersScreen.h"

namespace talvo {

QVariant OfferListModel::data(const QModelIndex& index, int role) const
{
    const Offer* offer = rowAt(index);
    // An index with no offer behind it gives an empty value for every role.
    if (!offer) {
        return {};
    }
    switch (role) {
    case titleRole:
        return offer->title;
    case Qt::AccessibleTextRole:
        return offer->title + QStringLiteral("، ") + (offer->isActive ? QStringLiteral("مفعل") : QStringLiteral("متوقف"));
    case subtitleRole:
        return OffersScreen::subtitle(*offer);
    case activeRole:
        return offer->isActive;
    default:
        return {};
    }
}

} // namespace talvo
