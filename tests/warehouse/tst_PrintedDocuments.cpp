#include "QtPrinting.h"
#include "support/FakePrinting.h"
#include "ui/Bidi.h"
#include "ui/TableDocument.h"
#include "ui/Theme.h"
#include "warehouse/finance/FinanceStatement.h"
#include "warehouse/orders/OrderLine.h"
#include "warehouse/printing/PickingList.h"
#include "warehouse/printing/StatementPrintout.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

namespace {

// An order of the service's shape; some lines have a barcode, some only a SKU, some neither.
nlohmann::ordered_json orderWithLines(int count)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i) {
        nlohmann::ordered_json product = {{"id", 1000 + i}, {"trade_name_ar", "دواء تجريبي رقم " + std::to_string(i)}};
        if (i % 3 == 1) {
            product["barcode"] = "62" + std::to_string(1000000000 + i);
        } else if (i % 3 == 2) {
            product["sku"] = "SKU-" + std::to_string(500 + i);
        }
        items.push_back({{"id", i}, {"requested_quantity", i % 7 + 1}, {"product", product}});
    }
    return {{"id", 9},
            {"order_number", "ORD-20261215-0042"},
            {"created_at", "2026-12-15T08:30:00.000000Z"},
            {"pharmacy", {{"name_ar", "صيدلية الشفاء"}}},
            {"items", items}};
}

QString writePdf(const PrintableDocument& document, const QTemporaryDir& directory, const QString& name)
{
    const QString path = directory.filePath(name);
    return QtPrinting::writePdf(document, path) ? path : QString();
}

} // namespace

// The printed documents, written as PDF and read back as text the way a reader of the file would get it.
class TestPrintedDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ui::Theme::apply(*qApp);
        QVERIFY2(QDir(directory.path()).exists(), "no temporary directory");
    }

    void pickingListOfSixtyLinesHasEveryLineOnceAndNoRowAcrossPages()
    {
        const ui::TableDocument document =
            PickingList::build(orderWithLines(60), QDateTime(QDate(2026, 12, 15), QTime(10, 5)));
        QCOMPARE(document.rows().size(), 60);
        const QString path = writePdf(document, directory, QStringLiteral("picking.pdf"));
        QVERIFY(!path.isEmpty());
        const QStringList pages = pdfPages(path);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        const QString all = pages.join(QLatin1Char('\n'));

        // Arabic comes back in reading order, not reversed.
        QVERIFY(all.contains(compact(QStringLiteral("قائمة التجهيز"))));
        QVERIFY(all.contains(compact(QStringLiteral("صيدلية الشفاء"))));
        QVERIFY(all.contains(QStringLiteral("ORD-20261215-0042")));
        QVERIFY(all.contains(QStringLiteral("المطلوبة")));

        for (int i = 1; i <= 60; ++i) {
            const QString name = compact(QStringLiteral("دواء تجريبي رقم %1").arg(i));
            // The name must be followed by something other than a digit, so that 1 does not match 10.
            const QRegularExpression exact(QRegularExpression::escape(name) + QStringLiteral("(?!\\d)"));
            int pagesWithName = 0;
            int occurrences = 0;
            for (int p = 0; p < pages.size(); ++p) {
                const int here = int(pages.at(p).count(exact));
                occurrences += here;
                if (here == 0) {
                    continue;
                }
                ++pagesWithName;
                // Everything of the row is on the page that holds its name.
                const OrderLine line = OrderLine::parse(orderWithLines(60)["items"][std::size_t(i - 1)]);
                if (line.barcodeKey) {
                    QVERIFY2(pages.at(p).contains(*line.barcodeKey), qPrintable(name));
                }
            }
            QVERIFY2(occurrences == 1, qPrintable(QStringLiteral("%1: %2 times").arg(name).arg(occurrences)));
            QCOMPARE(pagesWithName, 1);
        }
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages.at(p).contains(compact(ui::TableDocument::pageNumberText(p + 1, int(pages.size())))),
                     qPrintable(QStringLiteral("page %1").arg(p + 1)));
            // The heading repeats on every page.
            QVERIFY(pages.at(p).contains(QStringLiteral("الباركود")));
        }
    }

    void statementPrintsTheBalanceAndEveryEntryAsShown()
    {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (int i = 1; i <= 45; ++i) {
            entries.push_back({{"description_ar", "مبيعات الطلب " + std::to_string(i)},
                               {"document_number", "INV-" + std::to_string(7000 + i)},
                               {"balance_after_iqd", 1000 * i}});
        }
        entries.push_back({{"entry_type", "settlement"}});
        const FinanceStatement statement =
            FinanceStatement::parse({{"summary", {{"balance", "1500.00"}}}, {"entries", {{"data", entries}}}});
        const QString path = writePdf(StatementPrintout::build(statement, QDateTime(QDate(2026, 12, 15), QTime(9, 0))),
                                      directory, QStringLiteral("statement.pdf"));
        QVERIFY(!path.isEmpty());
        const QStringList pages = pdfPages(path);
        QVERIFY(pages.size() >= 2);
        const QString all = pages.join(QLatin1Char('\n'));
        QVERIFY(all.contains(compact(QStringLiteral("كشف حساب المذخر"))));
        QVERIFY(all.contains(QStringLiteral("1500.00")));
        for (int i = 1; i <= 45; ++i) {
            const QRegularExpression number(QStringLiteral("INV-%1(?!\\d)").arg(7000 + i));
            QCOMPARE(all.count(number), 1);
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("(?<!\\d)%1(?!\\d)").arg(1000 * i))), 1);
        }
        QVERIFY(all.contains(QStringLiteral("settlement")));
        QVERIFY(all.contains(QStringLiteral("—")));
    }

    void emptyOrderPrintsItsHeadAndSaysSo()
    {
        nlohmann::ordered_json order = orderWithLines(0);
        order.erase("created_at");
        const QString path =
            writePdf(PickingList::build(order, QDateTime::currentDateTime()), directory, QStringLiteral("empty.pdf"));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(compact(QStringLiteral("لا توجد مواد في هذا الطلب"))));
        QVERIFY(pages.first().contains(compact(ui::TableDocument::pageNumberText(1, 1))));
    }

    // The order screen shows an order whose pharmacy is not an object and whose items are not a list (the
    // service's answer allows both); its picking list prints what the screen shows instead of failing.
    void pickingListReadsTheOrderAsTheScreenDoes_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<int>("rows");
        QTest::newRow("pharmacy a text, items an object")
            << QByteArray(R"({"order_number":"ORD-1","pharmacy":"صيدلية النور","items":{"id":1}})") << 0;
        QTest::newRow("pharmacy null, items a number") << QByteArray(R"({"pharmacy":null,"items":3})") << 0;
        QTest::newRow("items with a null line")
            << QByteArray(R"({"pharmacy":[],"items":[null,{"id":2,"requested_quantity":4}]})") << 2;
    }

    void pickingListReadsTheOrderAsTheScreenDoes()
    {
        QFETCH(QByteArray, order);
        QFETCH(int, rows);
        const ui::TableDocument document =
            PickingList::build(nlohmann::ordered_json::parse(order), QDateTime(QDate(2026, 12, 15), QTime(10, 5)));
        QCOMPARE(document.rows().size(), rows);
        QCOMPARE(document.details().at(1), qMakePair(QStringLiteral("الصيدلية"), QStringLiteral("صيدلية")));
    }

    // Dates and times in a right-to-left line keep their left-to-right order ("2026-12-15 10:05", not
    // "10:05 2026-12-15"): each follows a left-to-right mark.
    void datesInPrintoutsReadLeftToRight()
    {
        const QDateTime printedAt(QDate(2026, 12, 15), QTime(10, 5));
        const ui::TableDocument picking = PickingList::build(orderWithLines(1), printedAt);
        const ui::TableDocument statement = StatementPrintout::build(FinanceStatement::parse(nlohmann::ordered_json::object()), printedAt);
        for (const ui::TableDocument* document : {&picking, &statement}) {
            for (const auto& [label, value] : document->details()) {
                if (label.startsWith(QStringLiteral("تاريخ"))) {
                    QVERIFY2(value.startsWith(ui::Bidi::leftToRightMark), qPrintable(label + value));
                }
            }
        }
    }

    // A row taller than a page is not cut: it starts where it would, goes on at the top of the next pages, and
    // every word of it is printed once.
    void rowTallerThanAPageGoesOnOverTheNextPages()
    {
        ui::TableDocument document(QStringLiteral("tall"), QStringLiteral("قائمة التجهيز"));
        document.setColumns({{QStringLiteral("#"), 0.5}, {QStringLiteral("المادة"), 4}, {QStringLiteral("تم"), 0.8, true}});
        QStringList words;
        for (int i = 1; i <= 900; ++i) {
            words.append(QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')));
        }
        document.addRow({QStringLiteral("1"), words.join(QLatin1Char(' ')), QString()});
        document.addRow({QStringLiteral("2"), QStringLiteral("END-ROW"), QString()});
        const QString path = writePdf(document, directory, QStringLiteral("tall.pdf"));
        QVERIFY(!path.isEmpty());
        const QStringList pages = pdfPages(path);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        QVERIFY(pages.first().contains(QStringLiteral("W0001")));
        const QString all = pages.join(QLatin1Char('\n'));
        for (const QString& word : std::as_const(words)) {
            QVERIFY2(all.count(word) == 1, qPrintable(word));
        }
        QVERIFY(pages.last().contains(QStringLiteral("W0900")));
        QVERIFY(pages.last().contains(QStringLiteral("END-ROW")));
    }

    // A word wider than its column (a long SKU, a document number) breaks inside the column instead of running
    // over the next one; none of it is lost.
    void wordWiderThanItsColumnBreaksInsideIt()
    {
        ui::TableDocument document(QStringLiteral("wide"), QStringLiteral("قائمة التجهيز"));
        document.setColumns({{QStringLiteral("المادة"), 4}, {QStringLiteral("الباركود / SKU"), 1.2},
                             {QStringLiteral("الكمية"), 1.3}});
        const QString sku = QStringLiteral("SKU-") + QStringLiteral("ABCDEFGHJK").repeated(8);
        document.addRow({QStringLiteral("دواء"), sku, QStringLiteral("7")});
        const QString path = writePdf(document, directory, QStringLiteral("wide.pdf"));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        for (const QString& line : pages.first().split(QLatin1Char('\n'))) {
            QVERIFY2(!line.contains(sku), "the code is printed on one line, across the next column");
        }
        // Its pieces stand on several lines, between which the reader puts the other cells' texts; every letter
        // of it is there.
        for (const QChar letter : QStringLiteral("ABCDEFGHJ")) {
            QCOMPARE(pages.first().count(letter), 8);
        }
    }

    void pdfFileNamesAndFailedWrites()
    {
        QCOMPARE(QtPrinting::suggestedFileName(QStringLiteral("قائمة التجهيز ORD/1:2")),
                 QStringLiteral("قائمة التجهيز ORD-1-2.pdf"));
        QCOMPARE(QtPrinting::suggestedFileName(QStringLiteral("  ")), QStringLiteral("document.pdf"));
        const ui::TableDocument document(QStringLiteral("x"), QStringLiteral("x"));
        // A folder that does not exist: nothing is written, and the writer says so.
        QVERIFY(!QtPrinting::writePdf(document, directory.filePath(QStringLiteral("missing/x.pdf"))));
        QVERIFY(!QFile::exists(directory.filePath(QStringLiteral("missing/x.pdf"))));
    }

private:
    QTemporaryDir directory;
};

QTEST_MAIN(TestPrintedDocuments)
#include "tst_PrintedDocuments.moc"
