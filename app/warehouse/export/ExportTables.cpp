/*
 * Builds the three recipes that ListExport reads: each ExportTable names a service list path and
 * its query, gives the column headings with their kinds, and supplies a rows function that turns
 * one page's JSON answer into string rows in column order. Stock and orders reuse the same product
 * and order parsers, and the same status and packing labels, as the list screens. Only the
 * statement sets pageOf, because its paging fields sit under "entries" rather than at the answer's
 * top.
 */
#include "ExportTables.h"

#include "service/JsonRules.h"
#include "service/OrderSummary.h"
#include "service/WarehouseProduct.h"
#include "warehouse/finance/FinanceStatement.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"

namespace talvo {

namespace {
using Kind = CsvWriter::Kind;
// The same query the list screens send (the service's rules for blank search text and flags).
QueryItems stockQuery(const QString& search, bool lowStockOnly)
{
    QueryItems query;
    // Whitespace-only search text sends no "q" at all, and surrounding spaces are dropped: " abc "
    // is sent as "abc".
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        query.append({QStringLiteral("q"), trimmed});
    }
    // The flag is sent as "1" only when set; an unset filter adds nothing rather than a "0".
    if (lowStockOnly) {
        query.append({QStringLiteral("low_stock"), QStringLiteral("1")});
    }
    return query;
}
} // namespace

ExportTable ExportTable::stock(const QString& search, bool lowStockOnly)
{
    ExportTable table;
    table.name = QStringLiteral("المخزون");
    table.path = QStringLiteral("/warehouse/products");
    table.query = stockQuery(search, lowStockOnly);
    table.columns = {{QStringLiteral("المادة"), Kind::text},       {QStringLiteral("متاح"), Kind::number},
                     {QStringLiteral("محجوز"), Kind::number},      {QStringLiteral("حد الطلب"), Kind::number},
                     {QStringLiteral("السعر (د.ع)"), Kind::number}, {QStringLiteral("انتهاء"), Kind::text}};
    // Called once per page read, so each call sees only that page's "data" list; a product with no
    // expiry date gives an empty cell.
    table.rows = [](const ordered_json& answer) {
        QList<QStringList> rows;
        for (const auto& element : jsonList(answer, "data")) {
            const WarehouseProduct product = WarehouseProduct::parse(element);
            rows.append({product.name, QString::number(product.availableQuantity),
                         QString::number(product.reservedQuantity), QString::number(product.minimumStockQuantity),
                         QString::number(product.unitPriceIqd), product.expiryDate.value_or(QString())});
        }
        return rows;
    };
    return table;
}

ExportTable ExportTable::orders(const std::optional<QString>& status)
{
    ExportTable table;
    table.name = QStringLiteral("الطلبات");
    table.path = QStringLiteral("/warehouse/orders");
    // With no status there is no query item at all, so every status is listed.
    if (status) {
        table.query = {{QStringLiteral("status"), *status}};
    }
    table.columns = {{QStringLiteral("رقم الطلب"), Kind::text},
                     {QStringLiteral("الصيدلية"), Kind::text},
                     {QStringLiteral("الحالة"), Kind::text},
                     {QStringLiteral("التجهيز"), Kind::text},
                     {QStringLiteral("المبلغ (د.ع)"), Kind::number}};
    table.rows = [](const ordered_json& answer) {
        QList<QStringList> rows;
        for (const auto& element : jsonList(answer, "data")) {
            const OrderSummary order = OrderSummary::parse(element);
            rows.append({order.orderNumber, order.pharmacyName, orderStatusLabel(order.status),
                         packingStatusLabel(order.packingStatus), QString::number(order.totalIqd)});
        }
        return rows;
    };
    return table;
}

ExportTable ExportTable::financeStatement()
{
    ExportTable table;
    table.name = QStringLiteral("كشف الحساب");
    table.path = QStringLiteral("/warehouse/finance/statement");
    // The statement's page numbers live in its "entries" object, so the reader is told where to
    // find them.
    table.pageOf = [](const ordered_json& answer) { return PageInfo::parse(jsonObject(answer, "entries")); };
    table.columns = {{QStringLiteral("القيد"), Kind::text},
                     {QStringLiteral("رقم المستند"), Kind::text},
                     {QStringLiteral("الرصيد بعد القيد (د.ع)"), Kind::number}};
    table.rows = [](const ordered_json& answer) {
        QList<QStringList> rows;
        const QList<FinanceStatement::Entry> entries = FinanceStatement::parseEntries(answer);
        // The raw JSON objects are read again beside the parsed entries, because each entry's
        // balanceAfter carries a direction mark and the currency suffix, while the file wants the
        // bare number. Both come from the same "data" list, and parseEntries throws rather than
        // skipping an entry, so the two lists have equal length and the loop covers every entry.
        const ordered_json::array_t objects = jsonList(jsonObject(answer, "entries"), "data");
        for (qsizetype i = 0; i < entries.size() && i < qsizetype(objects.size()); ++i) {
            // The amount's own text form: the screen's copy carries a direction mark for right-to-left lines.
            rows.append({entries.at(i).title, entries.at(i).documentNumber,
                         jsonText(objects.at(std::size_t(i)), "balance_after_iqd", QStringLiteral("0"))});
        }
        // A missing balance gives "0", the same default that FinanceStatement::amount uses.
        return rows;
    };
    return table;
}

} // namespace talvo
