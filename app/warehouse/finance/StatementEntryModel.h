#pragma once

#include "ui/PagedListModel.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QStyledItemDelegate>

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

// Paints a ledger row: the title over the document number at the leading edge, the balance after the entry at
// the trailing edge.
class StatementRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace talvo
