#pragma once

#include "ui/TableDocument.h"
#include "warehouse/finance/FinanceStatement.h"

#include <QDateTime>

namespace talvo {

// The finance statement on paper: the balance due, then every entry as the page shows it.
class StatementPrintout
{
public:
    static ui::TableDocument build(const FinanceStatement& statement, const QDateTime& printedAt);
};

} // namespace talvo
