#pragma once

#include "ui/PagedListModel.h"
#include "warehouse/finance/FinanceStatement.h"

namespace talvo {

// The statement's ledger rows as the page shows them.
class StatementEntryModel : public ui::PagedListModel<FinanceStatement::Entry>
{
public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        documentRole,
        balanceRole, // the balance after the entry, with the currency
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace talvo
