#include "PickingList.h"

#include "service/JsonRules.h"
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
    document.addDetail(QStringLiteral("الصيدلية"),
                       jsonText(jsonObject(order, "pharmacy"), "name_ar", QStringLiteral("صيدلية")));
    document.addDetail(QStringLiteral("تاريخ الطلب"), localTime(jsonText(order, "created_at", QStringLiteral("—"))));
    document.addDetail(QStringLiteral("تاريخ الطباعة"), printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    document.setColumns({{QStringLiteral("#"), 0.5},
                         {QStringLiteral("المادة"), 4},
                         {QStringLiteral("الباركود / SKU"), 2.4},
                         {QStringLiteral("الكمية المطلوبة"), 1.3},
                         {QStringLiteral("الكمية المعتمدة"), 1.3},
                         {QStringLiteral("تم"), 0.8, true}});
    document.setEmptyText(QStringLiteral("لا توجد مواد في هذا الطلب."));
    int position = 0;
    for (const auto& item : jsonList(order, "items")) {
        const OrderLine line = OrderLine::parse(item);
        document.addRow({QString::number(++position), line.name, line.barcodeKey.value_or(QStringLiteral("—")),
                         QString::number(line.requestedQuantity),
                         line.confirmedQuantity ? QString::number(*line.confirmedQuantity) : QStringLiteral("—"),
                         QString()});
    }
    return document;
}

} // namespace talvo
