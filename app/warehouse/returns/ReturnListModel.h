#pragma once

#include "ui/PagedListModel.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace talvo {

// The returns tab's rows: each return as received, with the texts its card shows and whether its decision is
// on its way (its button then stays disabled, also on a list read again meanwhile).
class ReturnListModel : public ui::PagedListModel<nlohmann::ordered_json>
{
public:
    enum Role {
        titleRole = Qt::UserRole + 1, // "return_number" or "مرتجع"
        statusRole,                   // "الحالة: " and the status's words
        reasonRole,                   // "السبب: " and the reason
        actionRole,                   // the decision's button text; empty when the status waits for none
        runningRole,                  // true while the decision is on its way
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role) const override;

    bool isRunning(qint64 id) const { return m_running.contains(id); }
    void setRunning(qint64 id, bool running);

private:
    QSet<qint64> m_running;
};

} // namespace talvo
