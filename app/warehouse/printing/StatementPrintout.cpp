#include "StatementPrintout.h"

#include "ui/Bidi.h"

namespace talvo {

ui::TableDocument StatementPrintout::build(const FinanceStatement& statement, const QDateTime& printedAt)
{
    const QString title = QStringLiteral("كشف حساب المذخر");
    ui::TableDocument document(title + QStringLiteral(" ") + printedAt.toString(QStringLiteral("yyyy-MM-dd")), title);
    document.addDetail(QStringLiteral("رصيد المذخر المستحق"), statement.balance);
    // Date and hour in a right-to-left line would swap places without the mark.
    document.addDetail(QStringLiteral("تاريخ الطباعة"),
                       ui::Bidi::leftToRight(printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    document.setColumns({{QStringLiteral("البيان"), 4}, {QStringLiteral("رقم المستند"), 2.2},
                         {QStringLiteral("الرصيد بعد الحركة"), 2}});
    document.setEmptyText(QStringLiteral("لا توجد حركات في الكشف."));
    for (const FinanceStatement::Entry& entry : statement.entries) {
        document.addRow({entry.title, entry.documentNumber, entry.balanceAfter});
    }
    return document;
}

} // namespace talvo
