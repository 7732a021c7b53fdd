/*
 * Runs the list export of the inventory, orders and finance statement screens end to end against a
 * locally started demo service, then reads each written CSV back with Python's csv module and
 * compares it with what the service's API returns. initTestCase starts the service, signs in a
 * manager for the direct API calls, and installs an AnsweredFileSelection so the save dialog
 * returns a preset path; init points that path at a file in a temporary directory named after the
 * current test. startExport presses a screen's export button and returns a spy on the ListExport
 * it started. Each test then waits on that spy before checking the outcome and the file. Control
 * calls to the demo add slow-page faults or stop and resume the server.
 */
#include "DemoService.h"
#include "support/DemoClient.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/FileSelection.h"
#include "service/WarehouseService.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/export/ListExport.h"
#include "warehouse/finance/FinanceStatementScreen.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// The save dialog, answered in advance.
class AnsweredFileSelection : public FileSelection
{
public:
    QStringList openFiles(QWidget*, const QString&) override { return {}; }
    // Records every suggested name, so tests can check the name and how often the dialog was
    // asked. Returns the preset answer; an empty answer acts as a cancelled dialog.
    QString saveFile(QWidget*, const QString&, const QString& suggestedName) override
    {
        suggestions.append(suggestedName);
        return answer;
    }

    QString answer;
    QStringList suggestions;
};

// The file as Python's csv module reads it (the way a spreadsheet reader would): every row's cells.
QList<QStringList> readWithPython(const QString& path)
{
    QProcess python;
    // The utf-8-sig encoding drops a leading byte order mark, so the first heading cell compares
    // without it.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  path});
    // Waits up to 30 s; on a timeout or failure, stderr is logged and an empty list is returned,
    // which callers then see as a row-count mismatch or an empty result.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> rows;
    // The script prints one JSON array of rows, each row an array of strings.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells.append(cell.toString());
        }
        rows.append(cells);
    }
    return rows;
}

QPushButton* exportButton(QWidget* screen)
{
    return screen->findChild<QPushButton*>(QStringLiteral("exportButton"));
}

} // namespace

// "تصدير" of the lists against the real demo service, read back as a spreadsheet reader reads the file.
class TestExportEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode keeps QStandardPaths lookups in test locations rather than the user's own.
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        QVERIFY(m_demo.start());
        // The manager's token is used for the direct API calls that give the expected totals and
        // rows.
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
        m_files = std::make_shared<AnsweredFileSelection>();
        // Installed once for all tests; the screens' save dialogs go through it.
        FileSelection::install(m_files);
    }

    void init()
    {
        // Each test function writes to its own file, named after the function.
        m_files->answer = m_directory.filePath(QStringLiteral("%1.csv").arg(QTest::currentTestFunction()));
        m_files->suggestions.clear();
    }

    void everyPageOfTheStockListIsExported()
    {
        const Json first = m_demo.api("GET", "/warehouse/products", std::nullopt, m_token).json;
        const qint64 total = first["total"].get<qint64>();
        // Only a list spanning several pages shows that the export fetches beyond the first page.
        QVERIFY2(first["last_page"].get<qint64>() > 1, "the demo's stock list spans several pages");

        DemoClient client(m_demo);
        QWidget window;
        auto* screen = new InventoryScreen(client.service, &window);
        window.resize(1200, 800);
        window.show();
        // The export is started only after the screen's first load has finished.
        QTRY_VERIFY(!screen->isLoading());
        const auto finished = startExport(screen);
        QVERIFY(finished);
        // The 30 s timeout leaves room for fetching every page.
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, 30000);
        // The first argument of finished carries the ListExport::Outcome.
        QCOMPARE(finished->first().first().value<ListExport::Outcome>(), ListExport::Outcome::written);
        QVERIFY(m_files->suggestions.first().startsWith(QStringLiteral("المخزون-")));

        QFile file(m_files->answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte order mark.
        QVERIFY(file.read(3) == "\xEF\xBB\xBF");
        const QList<QStringList> rows = readWithPython(m_files->answer);
        // Worked example: total data rows plus one heading row, so 57 products give 58 rows.
        QCOMPARE(rows.size(), total + 1);
        QCOMPARE(rows.first(), (QStringList{QStringLiteral("المادة"), QStringLiteral("متاح"), QStringLiteral("محجوز"),
                                            QStringLiteral("حد الطلب"), QStringLiteral("السعر (د.ع)"),
                                            QStringLiteral("انتهاء")}));
        // The first data row is the service's first row; prices are plain numbers.
        const Json& row = first["data"][0];
        QCOMPARE(rows.at(1).at(0), QString::fromStdString(row["product"]["trade_name_ar"].get<std::string>()));
        // The price cell must equal the service's integer as plain digits, with no grouping or
        // currency text.
        QCOMPARE(rows.at(1).at(4), QString::number(row["unit_price_iqd"].get<qint64>()));
        QCOMPARE(ui::TransientMessage::current(screen)->text(), QStringLiteral("تم التصدير. عدد الصفوف: %1").arg(total));
    }

    void ordersAndStatementAreExportedWithTheirHeadings()
    {
        DemoClient client(m_demo);
        QWidget window;
        auto* orders = new OrdersScreen(client.service, [] {}, &window);
        window.resize(1200, 800);
        window.show();
        QTRY_VERIFY(!orders->isLoading());
        const auto ordersDone = startExport(orders);
        QVERIFY(ordersDone);
        QTRY_COMPARE_WITH_TIMEOUT(ordersDone->size(), 1, 30000);
        const QList<QStringList> orderRows = readWithPython(m_files->answer);
        const Json orderPage = m_demo.api("GET", "/warehouse/orders", std::nullopt, m_token).json;
        QCOMPARE(orderRows.size(), orderPage["total"].get<qint64>() + 1);
        QCOMPARE(orderRows.first().last(), QStringLiteral("المبلغ (د.ع)"));

        // A new target path, so the statement does not overwrite the orders file just read back.
        m_files->answer = m_directory.filePath(QStringLiteral("statement.csv"));
        auto* statement = new FinanceStatementScreen(client.service);
        statement->setParent(&window);
        const auto statementDone = startExport(statement);
        QVERIFY(statementDone);
        QTRY_COMPARE_WITH_TIMEOUT(statementDone->size(), 1, 30000);
        const QList<QStringList> entryRows = readWithPython(m_files->answer);
        const Json statementPage = m_demo.api("GET", "/warehouse/finance/statement", std::nullopt, m_token).json;
        // The statement's total is nested under entries, unlike the flat total of products and
        // orders.
        QCOMPARE(entryRows.size(), statementPage["entries"]["total"].get<qint64>() + 1);
        QCOMPARE(entryRows.first(), (QStringList{QStringLiteral("القيد"), QStringLiteral("رقم المستند"),
                                                 QStringLiteral("الرصيد بعد القيد (د.ع)")}));
        // Every balance is a plain number a spreadsheet can add up, without the screen's direction marks.
        for (int i = 1; i < entryRows.size(); ++i) {
            bool number = false;
            entryRows.at(i).last().toDouble(&number);
            QVERIFY2(number, qPrintable(entryRows.at(i).last()));
        }
    }

    void aCancelledDialogOrProgressWritesNothing()
    {
        DemoClient client(m_demo);
        QWidget window;
        auto* screen = new InventoryScreen(client.service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());

        const QString path = m_files->answer;
        // An empty answer from the save dialog must end the export as cancelled.
        m_files->answer.clear();
        const auto dialogCancelled = startExport(screen);
        QVERIFY(dialogCancelled);
        QTRY_COMPARE(dialogCancelled->size(), 1);
        QCOMPARE(dialogCancelled->first().first().value<ListExport::Outcome>(), ListExport::Outcome::cancelled);

        // Slow pages leave time to press "إلغاء" on the progress dialog.
        const auto rule = m_demo.control("POST", "/faults",
                                         Json{{"path", "/api/v1/warehouse/products"}, {"method", "GET"},
                                              {"delay_ms", 700}});
        // The demo answers 201 when the fault rule is added.
        QCOMPARE(rule.status, 201);
        m_files->answer = path;
        const auto progressCancelled = startExport(screen);
        QVERIFY(progressCancelled);
        QProgressDialog* progress = nullptr;
        // The assignment inside QTRY_VERIFY keeps looking until the progress dialog, found by its
        // object name, exists and is visible.
        QTRY_VERIFY((progress = screen->findChild<QProgressDialog*>(QStringLiteral("exportProgress"))) &&
                    progress->isVisible());
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("إلغاء"));
        cancel->click();
        QTRY_COMPARE_WITH_TIMEOUT(progressCancelled->size(), 1, 15000);
        // The fault rule is removed before the remaining checks.
        m_demo.control("DELETE", "/faults");
        QCOMPARE(progressCancelled->first().first().value<ListExport::Outcome>(), ListExport::Outcome::cancelled);
        // Cancelling from the progress dialog must leave no file at the chosen path.
        QVERIFY(!QFile::exists(path));
    }

    // A list of one page: "إلغاء" can only come while its last page is on the way, and must still mean no file.
    // A second press before the progress shows joins the export under way.
    void aCancelDuringTheLastPageWritesNothing()
    {
        const Json first = m_demo.api("GET", "/warehouse/products", std::nullopt, m_token).json;
        const QString name = QString::fromStdString(first["data"][0]["product"]["trade_name_ar"].get<std::string>());
        DemoClient client(m_demo);
        QWidget window;
        auto* screen = new InventoryScreen(client.service, &window);
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        auto* search = screen->findChild<ui::SearchField*>();
        QVERIFY(search);
        // Searching for the first product's name narrows the list to a single page.
        search->lineEdit()->setText(name);

        const auto rule = m_demo.control("POST", "/faults",
                                         Json{{"path", "/api/v1/warehouse/products"}, {"method", "GET"},
                                              {"delay_ms", 1500}});
        QCOMPARE(rule.status, 201);
        const auto finished = startExport(screen);
        QVERIFY(finished);
        // A second press before the progress appears must join this export, not start another.
        exportButton(screen)->click();
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY((progress = screen->findChild<QProgressDialog*>(QStringLiteral("exportProgress"))) &&
                    progress->isVisible());
        progress->findChild<QPushButton*>()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, 15000);
        m_demo.control("DELETE", "/faults");
        QCOMPARE(finished->first().first().value<ListExport::Outcome>(), ListExport::Outcome::cancelled);
        QVERIFY(!QFile::exists(m_files->answer));
        // The dialog was asked only once, which shows that the second press opened no save dialog
        // of its own.
        QCOMPARE(m_files->suggestions.size(), 1);
        // No listExport child remains once the export has finished.
        QCOMPARE(screen->findChildren<ListExport*>(QStringLiteral("listExport")).size(), 0);
    }

    // A name typed without ".csv" gets it, unless a file of that name exists, which the dialog never asked about.
    void anExistingFileIsNeverReplacedUnasked()
    {
        DemoClient client(m_demo);
        QWidget window;
        auto* orders = new OrdersScreen(client.service, [] {}, &window);
        window.show();
        QTRY_VERIFY(!orders->isLoading());
        const QString chosen = m_directory.filePath(QStringLiteral("kept"));
        // kept.csv already exists, while the dialog's answer is kept without an extension.
        QFile existing(chosen + QStringLiteral(".csv"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("someone else's file");
        existing.close();
        m_files->answer = chosen;
        const auto finished = startExport(orders);
        QVERIFY(finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, 30000);
        QCOMPARE(finished->first().first().value<ListExport::Outcome>(), ListExport::Outcome::written);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        // The export still reports written, yet the existing kept.csv is untouched.
        QCOMPARE(existing.readAll(), QByteArray("someone else's file"));
        // The rows went to the chosen name itself, without .csv added.
        QVERIFY(!readWithPython(chosen).isEmpty());

        m_files->answer = m_directory.filePath(QStringLiteral("named"));
        const auto second = startExport(orders);
        QVERIFY(second);
        QTRY_COMPARE_WITH_TIMEOUT(second->size(), 1, 30000);
        // With no file in the way, .csv is appended to the name.
        QVERIFY(QFile::exists(m_files->answer + QStringLiteral(".csv")));
    }

    void offlineTheFileHoldsTheSavedCopyAndSaysSo()
    {
        DemoClient client(m_demo);
        QWidget window;
        auto* screen = new InventoryScreen(client.service, &window);
        window.show();
        // The screen's own first page is what the device has saved.
        QTRY_VERIFY(!screen->isLoading());
        const Json first = m_demo.api("GET", "/warehouse/products", std::nullopt, m_token).json;
        // The number of rows in the page the screen loaded and the device saved.
        const qsizetype pageRows = qsizetype(first["data"].size());

        // The demo stops with a close; status 200 confirms it stopped.
        QCOMPARE(m_demo.control("POST", "/stop", Json{{"how", "close"}}).status, 200);
        const auto finished = startExport(screen);
        QVERIFY(finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, 30000);
        // The service is resumed before the outcome is checked.
        QCOMPARE(m_demo.control("POST", "/resume").status, 200);
        QCOMPARE(finished->first().first().value<ListExport::Outcome>(), ListExport::Outcome::written);

        const QList<QStringList> rows = readWithPython(m_files->answer);
        QVERIFY(rows.size() >= 3);
        QVERIFY2(rows.at(0).first().startsWith(QStringLiteral("تعذر الوصول إلى الخادم: هذه نسخة محفوظة على الجهاز")),
                 qPrintable(rows.at(0).first()));
        QCOMPARE(rows.at(1).first(), ListExport::incompleteNote(pageRows));
        QCOMPARE(rows.at(2).first(), QStringLiteral("المادة"));
        // An offline notice row, a row with the incomplete note for pageRows rows, the heading,
        // then pageRows data rows: pageRows + 3 in all.
        QCOMPARE(rows.size(), pageRows + 3);
    }

private:
    // Presses "تصدير" and watches the export it starts (which begins at the next turn of the event loop).
    static std::unique_ptr<QSignalSpy> startExport(QWidget* screen)
    {
        QPushButton* button = exportButton(screen);
        // Returns no spy unless the button exists and shows ListExport::buttonText.
        if (!button || button->text() != ListExport::buttonText) {
            return nullptr;
        }
        button->click();
        // The newest export is the last child with this object name.
        const QList<ListExport*> started = screen->findChildren<ListExport*>(QStringLiteral("listExport"));
        // The spy is attached right after the click, before the export begins on the next turn of
        // the event loop, so finished cannot be missed.
        return started.isEmpty() ? nullptr : std::make_unique<QSignalSpy>(started.last(), &ListExport::finished);
    }

    // One demo service serves every test; m_token is its manager's session.
    DemoService m_demo;
    std::string m_token;
    std::shared_ptr<AnsweredFileSelection> m_files;
    // The temporary directory and every file written into it are removed when the test object is
    // destroyed.
    QTemporaryDir m_directory;
};

QTEST_MAIN(TestExportEndToEnd)
#include "tst_ExportEndToEnd.moc"
