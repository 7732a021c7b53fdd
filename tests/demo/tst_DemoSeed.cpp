/*
 * Each slot starts its own demo service, or runs the service binary as a process, so no slot
 * depends on state left by another. The slots check the default seed's counts, that two seedings
 * produce identical orders, that --seed-scale multiplies business data but not accounts, that a
 * --db file keeps changes until --reset, that stopping works while clients hold connections open,
 * that the printed accounts can sign in, and that bad options end with exit code 2. The slots that
 * pass --db read the SQLite file directly through DemoService::queryTexts.
 */
#include "DemoService.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace talvo::demo::test;

// The seed data: what a newcomer sees, its determinism, its scale, and the persistent database options.
class TestDemoSeed : public QObject
{
    Q_OBJECT

private:
    // Reads the list's total field, which counts all matching rows rather than just the returned
    // page.
    static std::int64_t total(const DemoService& service, const std::string& token, const std::string& path)
    {
        return service.api("GET", path, std::nullopt, token).json["total"];
    }

    // Statuses, totals and line names of every order: equal for equal seeds, whatever the clock says.
    static std::vector<std::string> orderFingerprint(const DemoService& service, const std::string& token)
    {
        std::vector<std::string> rows;
        // Reads three pages; seedingIsDeterministic expects these pages to cover all 40 seeded
        // orders.
        for (int page = 1; page <= 3; ++page) {
            const Json list =
                service.api("GET", "/warehouse/orders?page=" + std::to_string(page), std::nullopt, token).json;
            for (const Json& o : list["data"])
                rows.push_back(o["status"].get<std::string>() + "|" +
                               std::to_string(o["total_iqd"].get<std::int64_t>()) + "|" +
                               o["pharmacy"]["name_ar"].get<std::string>());
        }
        return rows;
    }

private slots:
    void everyDayDataSet()
    {
        DemoService service;
        QVERIFY(service.start());
        const std::string token = service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        // Default scale: 40 orders, 300 stock rows and 1000 catalog products.
        QCOMPARE(total(service, token, "/warehouse/orders"), std::int64_t(40));
        QCOMPARE(total(service, token, "/warehouse/products"), std::int64_t(300));
        QCOMPARE(total(service, token, "/warehouse/catalog/master-products"), std::int64_t(1000));
        QVERIFY(total(service, token, "/warehouse/products?low_stock=1") > 0);
        const std::int64_t ledger =
            service.api("GET", "/warehouse/finance/statement", std::nullopt, token).json["entries"]["total"];
        // The ledger size is a range rather than an exact count; any value from 25 to 45 passes.
        QVERIFY(ledger >= 25 && ledger <= 45);
        QVERIFY(total(service, token, "/warehouse/offers") >= 6);
        // Only the first page of submitted orders is checked; each of those needs at least two
        // lines.
        for (const Json all_o = service.api("GET", "/warehouse/orders?status=submitted", std::nullopt, token).json;
             const Json& o : all_o["data"]) {
            const Json order =
                service.api("GET", "/warehouse/orders/" + std::to_string(o["id"].get<int>()), std::nullopt, token).json;
            QVERIFY(order["items"].size() >= 2);
        }
    }

    void seedingIsDeterministic()
    {
        DemoService first;
        // Both instances run at the same time, so any difference between them would come from the
        // seeding itself.
        DemoService second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        const auto a = orderFingerprint(first, first.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword));
        const auto b =
            orderFingerprint(second, second.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword));
        QCOMPARE(a.size(), std::size_t(40));
        QVERIFY(a == b);
    }

    void scaleMultipliesTheBusinessData()
    {
        DemoService service;
        QVERIFY(service.start({"--seed-scale", "3"}));
        const std::string token = service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        // Scale 3 triples each count: 40 becomes 120, 300 becomes 900 and 1000 becomes 3000.
        QCOMPARE(total(service, token, "/warehouse/orders"), std::int64_t(120));
        QCOMPARE(total(service, token, "/warehouse/products"), std::int64_t(900));
        QCOMPARE(total(service, token, "/warehouse/catalog/master-products"), std::int64_t(3000));
        // So do one product's history (the first stock row's) and the inbox, which every waiting order reaches.
        QVERIFY(total(service, token, "/warehouse/products/1/movements") >= 30);
        const std::int64_t waiting = total(service, token, "/warehouse/orders?status=submitted");
        QCOMPARE(waiting, std::int64_t(30));
        // One notification per waiting order plus six others: 30 waiting orders give 36.
        QVERIFY(service.api("GET", "/notifications", std::nullopt, token).json["notifications"]["total"] ==
                Json(waiting + 6));
        // The accounts do not multiply.
        QCOMPARE(service.api("GET", "/team?organization_type=warehouse&organization_id=1", std::nullopt, token)
                     .json["members"]
                     .size(),
                 std::size_t(4));
    }

    // The stock screens need every movement type in some history, and scans need order lines whose barcode
    // or SKU is also on a stock row.
    void stockDataForScanning()
    {
        // The directory is declared before the service, so the service is destroyed before the
        // directory and its database file are removed.
        QTemporaryDir dir;
        const QString path = dir.filePath("demo.sqlite");
        DemoService service;
        QVERIFY(service.start({"--db", path}));
        // ORDER BY 1 sorts the type names alphabetically, so the expected list must be in that
        // order and contain exactly these seven types.
        const auto types = DemoService::queryTexts(path.toStdString(),
                                                   "SELECT DISTINCT movement_type FROM stock_movements ORDER BY 1");
        QCOMPARE(types, (std::vector<std::string>{"adjustment_in", "adjustment_out", "correction", "opening_balance",
                                                  "return_in", "return_out", "sale"}));
        const auto scannable = DemoService::queryTexts(
            path.toStdString(), "SELECT COUNT(*) FROM order_items i JOIN warehouse_products wp"
                                " ON wp.id = i.warehouse_product_id JOIN products p ON p.id = wp.product_id"
                                " JOIN orders o ON o.id = i.order_id WHERE o.status = 'submitted'"
                                " AND (p.barcode IS NOT NULL OR wp.sku IS NOT NULL)");
        // At least ten lines of submitted orders must be scannable by barcode or SKU.
        QVERIFY(std::stoi(scannable.at(0)) >= 10);
        // Stock never goes below zero on the way.
        QCOMPARE(DemoService::queryTexts(path.toStdString(),
                                         "SELECT COUNT(*) FROM stock_movements WHERE stock_after < 0"),
                 std::vector<std::string>{"0"});
    }

    void databaseFileKeepsChangesUntilReset()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("demo.sqlite");
        {
            DemoService service;
            QVERIFY(service.start({"--db", path}));
            const std::string token = service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
            QCOMPARE(service.api("POST", "/notifications/read-all", Json::object(), token).status, 200);
        }
        {
            DemoService service;
            QVERIFY(service.start({"--db", path}));
            const std::string token = service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
            // Notifications read by the first run are still read, so the change was kept in the
            // file.
            QVERIFY((service.api("GET", "/notifications", std::nullopt, token).json["unread_count"]) == (Json(0)));
        }
        {
            DemoService service;
            // --reset seeds the file again, which brings back unread notifications.
            QVERIFY(service.start({"--db", path, "--reset"}));
            const std::string token = service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
            QVERIFY(service.api("GET", "/notifications", std::nullopt, token).json["unread_count"].get<int>() > 0);
        }
    }

    // A client may keep its connection open after an answer (the program does), or never finish a request.
    // Neither keeps the service from stopping by itself.
    void stopEndsConnectionsLeftOpen()
    {
        DemoService service;
        QVERIFY(service.start());
        // keep-alive asks the server to hold the connection open after it answers.
        const QByteArray request = "GET /api/v1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Connection: keep-alive\r\n\r\n";

        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, quint16(service.apiPort()));
        QVERIFY(idle.waitForConnected(10000));
        idle.write(request);
        QByteArray answer;
        // A blank line followed by "{" marks the end of the headers and the start of the JSON
        // body.
        QTRY_VERIFY_WITH_TIMEOUT((answer += idle.readAll()).contains("\r\n\r\n{"), 10000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());

        // One byte of the request line at a time: the library waits for the rest as long as bytes keep coming.
        // A first answer on the same connection shows that a request thread has it before the stop.
        QTcpSocket unfinished;
        unfinished.connectToHost(QHostAddress::LocalHost, quint16(service.apiPort()));
        QVERIFY(unfinished.waitForConnected(10000));
        unfinished.write(request);
        QByteArray first;
        QTRY_VERIFY_WITH_TIMEOUT((first += unfinished.readAll()).contains("\r\n\r\n{"), 10000);
        // A request line that is never finished; the timer below adds one byte every 100 ms so the
        // request always looks in progress.
        unfinished.write("GET /api/v1/?app=");
        QVERIFY(unfinished.waitForBytesWritten(10000));
        QTimer dribble;
        QObject::connect(&dribble, &QTimer::timeout, &unfinished, [&unfinished] { unfinished.write("w"); });
        dribble.start(100);

        service.requestStop();
        // The service must stop within 30 s on its own, exit cleanly, and close both connections
        // from its side.
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), 30000);
        QVERIFY(service.exitedCleanly());
        QTRY_COMPARE(idle.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(unfinished.state(), QAbstractSocket::UnconnectedState);
    }

    void printedAccountsSignIn()
    {
        QProcess process;
        // The binary path is fixed at build time by the TALVO_DEMO_SERVICE_BINARY macro.
        process.start(QStringLiteral(TALVO_DEMO_SERVICE_BINARY), {QStringLiteral("--print-accounts")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const Json accounts = Json::parse(process.readAllStandardOutput().toStdString());
        QVERIFY(accounts.is_array() && accounts.size() >= 5);
        DemoService service;
        QVERIFY(service.start());
        for (const Json& account : accounts) {
            const bool signsIn = !service.signIn(account["phone"], account["password"]).empty();
            // Accounts marked suspended must fail to sign in, and every other account must
            // succeed.
            QCOMPARE(signsIn, !account["suspended"].get<bool>());
            QVERIFY(account["shows"].is_string());
        }
    }

    void badCommandLinesAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"};
        // Covers an unknown option, a port above 65535, a zero scale and a non-numeric version.
        QTest::newRow("port out of range") << QStringList{"--port", "70000"};
        QTest::newRow("scale zero") << QStringList{"--seed-scale", "0"};
        QTest::newRow("bad version") << QStringList{"--latest-version", "two"};
    }

    void badCommandLinesAreRefused()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(QStringLiteral(TALVO_DEMO_SERVICE_BINARY), arguments);
        QVERIFY(process.waitForFinished(10000));
        // A refused command line exits with code 2 and writes nothing to standard output.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDemoSeed)
#include "tst_DemoSeed.moc"
