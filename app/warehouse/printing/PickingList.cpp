#include "PickingList.h"

#include "service/JsonRules.h"
#include "ui/Bidi.h"
#include "ui/LocalTime.h"
#include "warehouse/orders/OrderLine.h"

namespace talvo {

QString PickingList::localTime(const QString& isoText)
{
    return ui::LocalTime::text(isoText);
}

ui::TableDocument PickingList::build(const nlohmann::ordered_json& order, const QDateTime& printedAt)
{
    const QString number = jsonText(order, "order_number", QStringLiteral("-"));
    ui::TableDocument document(title + QStringLiteral(" ") + number, title);
    document.addDetail(QStringLiteral("رقم الطلب"), number);
    // Read as the order screen reads them: a pharmacy that is not an object has no name here, items that are not
    // a list are no lines, and neither stops the printout.
    const auto pharmacy = order.is_object() ? order.find("pharmacy") : order.end();
    const bool hasPharmacy = order.is_object() && pharmacy != order.end() && pharmacy->is_object();
    document.addDetail(QStringLiteral("الصيدلية"),
                       hasPharmacy ? jsonText(*pharmacy, "name_ar", QStringLiteral("صيدلية")) : QStringLiteral("صيدلية"));
    // Date and hour in a right-to-left line would swap places without the mark.
    document.addDetail(QStringLiteral("تاريخ الطلب"),
                       ui::Bidi::leftToRight(localTime(jsonText(order, "created_at", QStringLiteral("—")))));
    document.addDetail(QStringLiteral("تاريخ الطباعة"),
                       ui::Bidi::leftToRight(printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    document.setColumns({{QStringLiteral("#"), 0.5},
                         {QStringLiteral("المادة"), 4},
                         {QStringLiteral("الباركود / SKU"), 2.4},
                         {QStringLiteral("الكمية المطلوبة"), 1.3},
                         {QStringLiteral("الكمية المعتمدة"), 1.3},
                         {QStringLiteral("تم"), 0.8, true}});
    document.setEmptyText(QStringLiteral("لا توجد مواد في هذا الطلب."));
    int position = 0;
    const auto items = order.is_object() ? order.find("items") : order.end();
    const bool hasItems = order.is_object() && items != order.end() && items->is_array();
    for (const auto& item : hasItems ? *items : nlohmann::ordered_json::array()) {
        const OrderLine line = OrderLine::parse(item);
        document.addRow({QString::number(++position), line.name, line.barcodeKey.value_or(QStringLiteral("—")),
                         QString::number(line.requestedQuantity),
                         line.confirmedQuantity ? QString::number(*line.confirmedQuantity) : QStringLiteral("—"),
                         QString()});
    }
    return document;
}

} // namespace talvo
