/*
 * Gives each ledger entry's text by role. The title and document number are flattened to one line,
 * the balance after the entry is passed as it is, and all three are joined for accessibility.
 */
#include "StatementEntryModel.h"

namespace talvo {

namespace {

QString oneLine(QString text)
{
    // Each CR and each LF becomes its own space, so a CRLF pair turns into two spaces.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

QVariant StatementEntryModel::data(const QModelIndex& index, int role) const
{
    const FinanceStatement::Entry* entry = rowAt(index);
    if (!entry) {
        return {};
    }
    switch (role) {
    case titleRole:
        return oneLine(entry->title);
    case Qt::AccessibleTextRole:
        return entry->title + QStringLiteral("، ") + entry->documentNumber + QStringLiteral("، ") + entry->balanceAfter;
    case documentRole:
        return oneLine(entry->documentNumber);
    case balanceRole:
        return entry->balanceAfter;
    default:
        return {};
    }
}

} // namespace talvo
