/*
 * Data-driven Qt tests for the warehouse's order vocabulary and JSON readers. They check the
 * label, short label and colour of each order status and the packing, return and offer labels.
 * They also cover the order filter list, the glyph picked for an order row, and what OrderSummary,
 * DashboardSnapshot and OrderLine make of missing, null or mistyped fields. Each *_data slot
 * builds rows that the slot of the same name fetches and compares, and the last checks are the
 * exact JSON bodies WarehouseService builds for its confirm and notes requests.
 */
#include "service/DashboardSnapshot.h"
#include "service/JsonTypeError.h"
#include "service/OrderSummary.h"
#include "service/WarehouseService.h"
#include "warehouse/dashboard/DashboardMetric.h"
#include "warehouse/orders/OrderLine.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/offers/OfferType.h"
#include "warehouse/returns/ReturnStatus.h"

#include <QTest>

using namespace talvo;
using nlohmann::ordered_json;

// The rule tables of the order vocabulary and the readers of order and dashboard answers.
class TestOrderVocabulary : public QObject
{
    Q_OBJECT

private slots:
    // Columns: the raw status, then the long label, short label and colour expected for it; the
    // last three rows cover values outside the table.
    void statusLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shortLabel");
        QTest::addColumn<QString>("color");
        QTest::newRow("submitted") << "submitted"
                                   << "بانتظار مراجعة الكميات"
                                   << "بانتظار المراجعة"
                                   << "#2563eb";
        QTest::newRow("confirmed") << "confirmed"
                                   << "مؤكد بالكامل"
                                   << "مؤكد"
                                   << "#2563eb";
        QTest::newRow("partially") << "partially_confirmed"
                                   << "مؤكد جزئياً"
                                   << "مؤكد جزئياً"
                                   << "#2563eb";
        QTest::newRow("preparing") << "preparing"
                                   << "قيد التجهيز"
                                   << "قيد التجهيز"
                                   << "#f59e0b";
        QTest::newRow("courier") << "out_for_delivery"
                                 << "مع المندوب"
                                 << "مع المندوب"
                                 << "#00b8a9";
        QTest::newRow("delivered") << "delivered"
                                   << "مسلّم"
                                   << "مسلّم"
                                   << "#16a34a";
        QTest::newRow("rejected") << "rejected"
                                  << "مرفوض"
                                  << "مرفوض"
                                  << "#ef4444";
        QTest::newRow("cancelled") << "cancelled"
                                   << "ملغي"
                                   << "ملغي"
                                   << "#ef4444";
        // A status the table does not know comes back exactly as received, in the neutral grey
        // that every unknown or empty status gets here.
        QTest::newRow("unknown verbatim") << "on_hold"
                                          << "on_hold"
                                          << "on_hold"
                                          << "#4b5563";
        // The lookup is case-sensitive: "Submitted" is not "submitted", so it falls through to the
        // unknown case.
        QTest::newRow("case matters") << "Submitted"
                                      << "Submitted"
                                      << "Submitted"
                                      << "#4b5563";
        // An empty status shows a dash in both labels, not an empty cell.
        QTest::newRow("empty") << ""
                               << "-"
                               << "-"
                               << "#4b5563";
    }

    void statusLabels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, shortLabel);
        QFETCH(QString, color);
        QCOMPARE(orderStatusLabel(status), label);
        QCOMPARE(orderStatusShortLabel(status), shortLabel);
        // The colour is compared through QColor::name(), the lowercase #rrggbb form, so the
        // table's hex strings must be written the same way.
        QCOMPARE(orderStatusColor(status).name(), color);
    }

    void packingLabels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("pending") << "pending"
                                 << "بانتظار التجهيز";
        QTest::newRow("preparing") << "preparing"
                                   << "قيد التجهيز";
        QTest::newRow("ready") << "ready"
                               << "جاهز للمندوب";
        // As with order statuses, an empty packing value becomes a dash while an unknown one stays
        // verbatim.
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("other") << "packed_twice"
                               << "packed_twice";
    }

    void packingLabels()
    {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QCOMPARE(packingStatusLabel(value), label);
    }

    // The filter list is checked in its display order: a first "all orders" entry with no status,
    // then four review and preparation statuses; later statuses such as delivered have no entry.
    void filterEntriesInOrder()
    {
        QStringList labels;
        QStringList values;
        for (const OrderStatusFilter& entry : orderStatusFilters()) {
            labels << entry.label;
            // The all-orders entry carries an empty optional, so a marker stands in for it here to
            // keep both lists comparable.
            values << entry.status.value_or(QStringLiteral("<none>"));
        }
        QCOMPARE(labels, QStringList({"كل الطلبات", "بانتظار مراجعة الكميات", "مؤكد", "مؤكد جزئياً", "قيد التجهيز"}));
        QCOMPARE(values, QStringList({"<none>", "submitted", "confirmed", "partially_confirmed", "preparing"}));
    }

    // Submitted status decides the glyph before packing does: submitted+ready shows the review
    // glyph, preparing+ready shows ready, and delivered+pending falls back to the plain order
    // glyph.
    void rowIcon_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("packing");
        QTest::addColumn<int>("glyph");
        QTest::newRow("submitted wins over ready") << "submitted"
                                                   << "ready" << int(WarehouseIcons::Glyph::review);
        QTest::newRow("ready") << "preparing"
                               << "ready" << int(WarehouseIcons::Glyph::ready);
        QTest::newRow("preparing") << "preparing"
                                   << "preparing" << int(WarehouseIcons::Glyph::preparing);
        QTest::newRow("plain") << "delivered"
                               << "pending" << int(WarehouseIcons::Glyph::order);
    }

    void rowIcon()
    {
        QFETCH(QString, status);
        QFETCH(QString, packing);
        QFETCH(int, glyph);
        OrderSummary order;
        order.status = status;
        order.packingStatus = packing;
        // The glyph enum is compared as int so that QCOMPARE can print a mismatch.
        QCOMPARE(int(WarehouseIcons::orderRowGlyph(order)), glyph);
    }

    // Bare input: id 0, order number "-", empty status, packing "pending" and the default pharmacy
    // name. The given total of 1500.5 is not whole, so it is read as 0.
    void orderSummaryFallbacksAndTypeFailure()
    {
        const OrderSummary bare = OrderSummary::parse(ordered_json::parse(R"({"total_iqd":1500.5})"));
        QCOMPARE(bare.id, 0);
        QCOMPARE(bare.orderNumber, QStringLiteral("-"));
        QCOMPARE(bare.status, QString());
        QCOMPARE(bare.packingStatus, QStringLiteral("pending"));
        QCOMPARE(bare.totalIqd, 0);
        QCOMPARE(bare.pharmacyName, QStringLiteral("صيدلية"));
        // A pharmacy given as plain text, where the reader expects another type, throws
        // JsonTypeError instead of falling back.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, OrderSummary::parse(ordered_json::parse(R"({"pharmacy":"x"})")));
    }

    void dashboardSnapshotReadsMetricsByTheIntegerRule()
    {
        // The metrics mix a string "17", a 17.0, a null, a whole sales amount and a key the metric
        // table does not list.
        const auto snapshot = DashboardSnapshot::parse(ordered_json::parse(
            R"({"metrics":{"orders_waiting_review":"17","orders_in_preparation":17.0,"low_stock_items":null,
                "today_sales_iqd":1500000,"unknown":4}})"));
        // With no warehouse name in the answer, the snapshot uses its default name.
        QCOMPARE(snapshot.warehouseName, QStringLiteral("المذخر"));
        QStringList shown;
        for (const DashboardMetric& metric : DashboardMetric::table()) {
            shown << metric.valueText(snapshot.metrics);
        }
        // The table shows six values in its own order. Only one of the two seventeens comes out as
        // 17, null and absent metrics show 0, and the sales amount gets thousands separators and
        // the currency suffix.
        QCOMPARE(shown, QStringList({"17", "0", "0", "0", "0", "1,500,000 د.ع"}));
        // Metrics given as an array instead of an object throw JsonTypeError.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, DashboardSnapshot::parse(ordered_json::parse(R"({"metrics":[1]})")));
    }

    // Quantities are checked against a maximum of 10. Plain digits from 0 to the maximum are
    // accepted, surrounding blanks trimmed and a leading plus allowed; anything else is refused.
    void quantityValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: refused
        QTest::newRow("requested") << "10" << qint64(10);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("blanks around") << "  7 " << qint64(7);
        QTest::newRow("plus sign") << "+3" << qint64(3);
        QTest::newRow("above") << "11" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("only blanks") << "   " << qint64(-1);
        QTest::newRow("letters") << "5a" << qint64(-1);
        // Only ASCII digits count; an Arabic-Indic digit is refused, not converted.
        QTest::newRow("arabic-indic digits") << "٥" << qint64(-1);
        QTest::newRow("fraction") << "2.5" << qint64(-1);
        QTest::newRow("sign alone") << "-" << qint64(-1);
        QTest::newRow("inner blank") << "1 0" << qint64(-1);
        // A number past the 64-bit range is refused rather than wrapped or clamped.
        QTest::newRow("huge") << "99999999999999999999999" << qint64(-1);
    }

    void quantityValidation()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // With 10 as the maximum, "10" gives 10 and "11" is refused; a refusal is an empty
        // optional, shown as -1 by value_or.
        const std::optional<qint64> parsed = OrderLine::parseQuantity(text, 10);
        QCOMPARE(parsed.value_or(-1), expected);
    }

    // With requested_quantity null, the requested quantity comes from "quantity" (8). With
    // available_quantity null, stock comes from stock_quantity (30). A blank barcode is skipped
    // for the trimmed product SKU.
    void orderLineRules()
    {
        const OrderLine line = OrderLine::parse(ordered_json::parse(
            R"({"id":5,"quantity":8,"requested_quantity":null,"confirmed_quantity":4,
                "product":{"name_ar":"باراسيتامول","barcode":"  ","sku":" SKU-1 "},
                "warehouse_product":{"available_quantity":null,"stock_quantity":30}})"));
        QCOMPARE(line.id, 5);
        QCOMPARE(line.requestedQuantity, 8);
        QCOMPARE(line.confirmedQuantity.value_or(-1), 4);
        QCOMPARE(line.availableStock, 30);
        QCOMPARE(line.name, QStringLiteral("باراسيتامول"));
        QCOMPARE(line.barcodeKey.value_or(QString()), QStringLiteral("SKU-1"));

        // Mistyped fields fall back: a string id gives 0, a product given as text gives the
        // default item name, and the line-level barcode becomes the key.
        const OrderLine odd = OrderLine::parse(ordered_json::parse(R"({"id":"x","product":"text","barcode":"111"})"));
        QCOMPARE(odd.id, 0);
        QCOMPARE(odd.name, QStringLiteral("مادة"));
        // No confirmed_quantity field leaves the optional empty, not zero.
        QVERIFY(!odd.confirmedQuantity);
        QCOMPARE(odd.barcodeKey.value_or(QString()), QStringLiteral("111"));
    }

    // The confirm body lists each line's id and confirmed quantity and adds the notes trimmed,
    // leaving them out when blank. The notes body always carries the notes exactly as given.
    void actionBodies_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QByteArray>("confirm");
        QTest::addColumn<QByteArray>("step");
        QTest::newRow("notes trimmed for confirm only")
            << " تم "
            << QByteArray(
                   R"({"items":[{"id":11,"confirmed_quantity":7},{"id":12,"confirmed_quantity":0}],"warehouse_notes":"تم"})")
            << QByteArray(R"({"warehouse_notes":" تم "})");
        QTest::newRow("blank notes left out of confirm, kept in steps")
            << "   " << QByteArray(R"({"items":[{"id":11,"confirmed_quantity":7},{"id":12,"confirmed_quantity":0}]})")
            << QByteArray(R"({"warehouse_notes":"   "})");
        QTest::newRow("empty notes")
            << "" << QByteArray(R"({"items":[{"id":11,"confirmed_quantity":7},{"id":12,"confirmed_quantity":0}]})")
            << QByteArray(R"({"warehouse_notes":""})");
    }

    void actionBodies()
    {
        QFETCH(QString, notes);
        QFETCH(QByteArray, confirm);
        QFETCH(QByteArray, step);
        // A confirmed quantity of 0 is still sent as an item, not dropped.
        const QList<WarehouseService::ConfirmedLine> lines{{11, 7}, {12, 0}};
        // Bodies are compared as dumped text; ordered_json keeps insertion order, so key order is
        // part of what is checked.
        QCOMPARE(QByteArray::fromStdString(WarehouseService::confirmBody(lines, notes).dump()), confirm);
        QCOMPARE(QByteArray::fromStdString(WarehouseService::notesBody(notes).dump()), step);
    }

    // The words staff read for the return statuses and offer types; a value a table does not know stays as
    // received. (The staff roles' table is the account page's, with its tests.)
    void otherVocabularies_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("return requested") << "return" << "requested" << "بانتظار الاعتماد";
        QTest::newRow("return approved") << "return" << "approved" << "معتمد، بانتظار الاستلام من الصيدلية";
        QTest::newRow("return collected") << "return" << "collected" << "مستلم من الصيدلية، بانتظار التأكيد";
        QTest::newRow("return received") << "return" << "received" << "أعيد إلى المخزون";
        QTest::newRow("return rejected") << "return" << "rejected" << "مرفوض";
        QTest::newRow("return cancelled") << "return" << "cancelled" << "ملغي";
        QTest::newRow("return unknown") << "return" << "in_transit" << "in_transit";
        QTest::newRow("return case matters") << "return" << "Requested" << "Requested";
        // Unlike order and packing labels, an empty return status stays empty instead of becoming
        // a dash.
        QTest::newRow("return empty") << "return" << "" << "";
        QTest::newRow("offer general") << "offer" << "general" << "عام";
        QTest::newRow("offer bonus") << "offer" << "bonus" << "بونص";
        QTest::newRow("offer discount") << "offer" << "discount" << "خصم";
        QTest::newRow("offer quantity") << "offer" << "quantity" << "كمية";
        QTest::newRow("offer unknown") << "offer" << "flash_sale" << "flash_sale";
    }

    void otherVocabularies()
    {
        QFETCH(QString, table);
        QFETCH(QString, value);
        QFETCH(QString, label);
        // The table column picks which label function a row is checked against.
        if (table == QStringLiteral("return")) {
            QCOMPARE(returnStatusLabel(value), label);
        } else {
            QCOMPARE(offerTypeLabel(value), label);
        }
    }
};

// Runs under a core application without a GUI, which these table and parsing checks are enough
// for.
QTEST_GUILESS_MAIN(TestOrderVocabulary)
#include "tst_OrderVocabulary.moc"
