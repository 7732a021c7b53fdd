#pragma once

#include "core/CsvWriter.h"
#include "service/PagedReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvo {

// One list as a spreadsheet file: which service list to read, and its columns with the screen's own Arabic
// headings. Amounts are plain numbers with the currency in the heading; dates stay ISO text as the service
// sends them.
struct ExportTable
{
    // The list's name, the start of the suggested file name.
    QString name;
    QString path;
    QueryItems query;
    PagedReader::PageOf pageOf;
    QList<CsvWriter::Column> columns;
    // The rows of one answer, in the columns' order.
    std::function<QList<QStringList>(const ordered_json&)> rows;

    // The stock list as the screen lists it (same search text and low-stock filter).
    static ExportTable stock(const QString& search, bool lowStockOnly);
    // The orders, narrowed to one status or not, as the orders tab lists them.
    static ExportTable orders(const std::optional<QString>& status);
    // The statement's ledger entries.
    static ExportTable financeStatement();
};

} // namespace talvo
