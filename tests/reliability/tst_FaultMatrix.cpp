// The application library against the real demo service, one row per way a network or a server fails, for
// the screens' reads and for the writes of an order step and a stock adjustment. Each row states what the
// caller gets (and so what the screen shows), what is on disk afterwards, what reached the service, and that
// the next request works again.

#include "DemoService.h"
#include "core/TransportErrors.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/ApiException.h"
#include "service/FailureText.h"
#include "service/WarehouseService.h"
#include "support/LoopbackHttpServer.h"
#include "support/StoreFixture.h"
#include "support/TaskOutcome.h"

#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using namespace std::chrono_literals;

namespace {

enum class Operation { dashboard, orders, order, statement, stock, orderStep, stockAdjustment };

enum class Fault {
    down,          // nothing listens on the service's port
    closed,        // accepted, closed without an answer
    neverAnswered, // accepted, held
    slow,          // answered after the budget, within the time limit
    status,        // an error status with a JSON body
    html200,       // a proxy's HTML page with 200
    cutShort,      // half of the announced body, then the end of the connection
    reset,         // half of the body, then a reset
    redirect,      // 302 to another origin
    backWhileOpen, // the service answers again, the circuit is still open
    backWhileHalfOpen,
};

enum class Result { online, cached, apiError, transportError, timeout, refused };
enum class Disk { untouched, replaced, removed, absent, saved };
enum class Circuit { closed, open, either };

// Shorter than the program's, so that the rows that wait one out take a fraction of the real time. The budget
// still leaves the local service ample room to answer.
const OfflineReadLimits limits{2500ms, 500ms};
// A "slow" answer: past the budget, well within the time limit.
constexpr int slowAnswerMs = 1000;

const QString refusalText = QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.");
const QString timeoutText = QStringLiteral("انتهت مهلة الاتصال بالخادم.");
const QByteArray validationBody =
    R"({"message":"بيانات غير صالحة.","errors":{"warehouse_notes":["الملاحظات أطول من المسموح."],"items":["x"]}})";
const QString expired = QStringLiteral("انتهت جلسة الدخول أو أنها غير صالحة. سجّل الدخول من جديد.");
const QByteArray expiredBody = R"({"message":"انتهت جلسة الدخول أو أنها غير صالحة. سجّل الدخول من جديد."})";
const QString missing = QStringLiteral("الطلب غير موجود.");
const QByteArray missingBody = R"({"message":"الطلب غير موجود."})";
const QString invalid = QStringLiteral("الملاحظات أطول من المسموح.");
const QString simulated = QStringLiteral("خطأ مُحاكى من أداة الاختبار.");

QCoro::Task<std::optional<QString>> tokenOf(QString token)
{
    co_return std::optional<QString>(token);
}

// What a screen shows for the failure; empty when there was none.
QString shownText(const Outcome<Done>& outcome)
{
    return outcome.ok() ? QString() : failureText(outcome.error);
}

// target: the order of the order reads and the order step, the stock row of the adjustment.
QCoro::Task<void> perform(WarehouseService& service, Operation operation, qint64 target)
{
    switch (operation) {
    case Operation::dashboard:
        co_await service.getDashboard();
        break;
    case Operation::orders:
        co_await service.listOrders(std::nullopt);
        break;
    case Operation::order:
        co_await service.getOrder(target);
        break;
    case Operation::statement:
        co_await service.getFinanceStatement();
        break;
    case Operation::orderStep:
        co_await service.startPreparingOrder(target, QString());
        break;
    case Operation::stock:
        co_await service.listWarehouseProducts(QString(), false);
        break;
    case Operation::stockAdjustment:
        co_await service.recordStockAdjustment(target, QStringLiteral("adjustment_in"), 1, QStringLiteral("جرد الرف"));
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Result)
Q_DECLARE_METATYPE(Disk)
Q_DECLARE_METATYPE(Circuit)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private:
    DemoService m_demo;
    QString m_token;
    LoopbackHttpServer m_otherOrigin;

    QString base(int port) const { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port); }

    qint64 confirmedOrder() const
    {
        const auto reply =
            m_demo.api("GET", "/warehouse/orders?status=confirmed&per_page=1", std::nullopt, m_token.toStdString());
        const Json& data = reply.json.value("data", Json::array());
        return data.empty() ? 0 : data.front().value("id", qint64(0));
    }

    qint64 anyOrder() const
    {
        const auto reply = m_demo.api("GET", "/warehouse/orders?per_page=1", std::nullopt, m_token.toStdString());
        const Json& data = reply.json.value("data", Json::array());
        return data.empty() ? 0 : data.front().value("id", qint64(0));
    }

    qint64 anyStockRow() const
    {
        const auto reply = m_demo.api("GET", "/warehouse/products?per_page=1", std::nullopt, m_token.toStdString());
        const Json& data = reply.json.value("data", Json::array());
        return data.empty() ? 0 : data.front().value("id", qint64(0));
    }

    qint64 lastSeq() const
    {
        const Json log = m_demo.control("GET", "/requests").json.value("requests", Json::array());
        return log.empty() ? 0 : log.back().value("seq", qint64(0));
    }

    // API requests the service has seen since fromSeq whose path is exactly path.
    int requestsTo(const QString& path, qint64 fromSeq) const
    {
        int count = 0;
        for (const Json& entry : m_demo.control("GET", "/requests").json.value("requests", Json::array())) {
            const QString target = QString::fromStdString(entry.value("target", std::string()));
            if (entry.value("seq", qint64(0)) > fromSeq && target.section(QLatin1Char('?'), 0, 0) == path) {
                ++count;
            }
        }
        return count;
    }

    void addFault(const Json& rule) const
    {
        const auto reply = m_demo.control("POST", "/faults", rule);
        QVERIFY2(reply.status == 201, reply.body.c_str());
    }

    static void addColumns();
    static void addReadRows(Operation op, const char* name);
    static void addWriteRows(Operation step, const char* name);
    void check();

private slots:
    void initTestCase()
    {
        // More orders than one seed holds, so that every order step of the table finds a confirmed order.
        QVERIFY(m_demo.start({QStringLiteral("--seed-scale"), QStringLiteral("3")}));
        m_token = QString::fromStdString(m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword));
        QVERIFY(!m_token.isEmpty());
        m_otherOrigin.route("*", "*", ScriptedAnswer::json(200, R"({"data":[]})"));
    }

    void init()
    {
        m_demo.control("DELETE", "/faults");
        m_demo.control("POST", "/resume");
        m_otherOrigin.clearRequests();
    }

    // One test function per operation, so that the table can run in several processes side by side.
    void dashboard_data()
    {
        addReadRows(Operation::dashboard, "dashboard");
        // Only one read waits out the whole time limit.
        QTest::newRow("dashboard: never answered, nothing saved, time limit")
            << Operation::dashboard << Fault::neverAnswered << 0 << QByteArray() << false << Result::timeout
            << timeoutText << Disk::absent << 1 << Circuit::open;
    }
    void dashboard() { check(); }
    void orders_data() { addReadRows(Operation::orders, "orders"); }
    void orders() { check(); }
    void order_data() { addReadRows(Operation::order, "order"); }
    void order() { check(); }
    void statement_data() { addReadRows(Operation::statement, "statement"); }
    void statement() { check(); }
    void stockList_data() { addReadRows(Operation::stock, "stock list"); }
    void stockList() { check(); }
    void orderStep_data() { addWriteRows(Operation::orderStep, "order step"); }
    void orderStep() { check(); }
    void stockAdjustment_data() { addWriteRows(Operation::stockAdjustment, "stock adjustment"); }
    void stockAdjustment() { check(); }
};

void TestFaultMatrix::addColumns()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("saved"); // a good answer is on disk before the fault
    QTest::addColumn<Result>("result");
    QTest::addColumn<QString>("shown"); // the text a screen shows; empty: data is shown
    QTest::addColumn<Disk>("disk");     // reads: the record of the read; order step: the dashboard's
    QTest::addColumn<int>("sent");      // requests that reached the service
    QTest::addColumn<Circuit>("circuit");
}

void TestFaultMatrix::addReadRows(Operation op, const char* name)
{
    addColumns();
    const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s: %s", name, what); };
    row("service down") << op << Fault::down << 0 << QByteArray() << true << Result::cached << QString()
                        << Disk::untouched << 0 << Circuit::open;
    row("closed unanswered") << op << Fault::closed << 0 << QByteArray() << true << Result::cached << QString()
                             << Disk::untouched << 1 << Circuit::open;
    row("never answered, past the budget") << op << Fault::neverAnswered << 0 << QByteArray() << true << Result::cached
                                           << QString() << Disk::untouched << 1 << Circuit::open;
    row("slower than the budget") << op << Fault::slow << 0 << QByteArray() << true << Result::cached << QString()
                                  << Disk::replaced << 1 << Circuit::closed;
    row("500") << op << Fault::status << 500 << QByteArray() << true << Result::cached << QString() << Disk::untouched
               << 1 << Circuit::closed;
    row("503") << op << Fault::status << 503 << QByteArray() << true << Result::cached << QString() << Disk::untouched
               << 1 << Circuit::closed;
    row("503, nothing saved") << op << Fault::status << 503 << QByteArray() << false << Result::apiError << simulated
                              << Disk::absent << 1 << Circuit::closed;
    row("401") << op << Fault::status << 401 << expiredBody << true << Result::apiError << expired << Disk::removed << 1
               << Circuit::closed;
    row("404") << op << Fault::status << 404 << missingBody << true << Result::apiError << missing << Disk::removed << 1
               << Circuit::closed;
    row("422") << op << Fault::status << 422 << validationBody << true << Result::apiError << invalid << Disk::removed
               << 1 << Circuit::closed;
    row("HTML with 200") << op << Fault::html200 << 200 << QByteArray() << true << Result::cached << QString()
                         << Disk::untouched << 1 << Circuit::closed;
    row("body cut short") << op << Fault::cutShort << 0 << QByteArray() << true << Result::cached << QString()
                          << Disk::untouched << 1 << Circuit::open;
    row("reset inside the body") << op << Fault::reset << 0 << QByteArray() << true << Result::cached << QString()
                                 << Disk::untouched << 1 << Circuit::open;
    row("redirect to another origin") << op << Fault::redirect << 302 << QByteArray() << true << Result::cached
                                      << QString() << Disk::untouched << 1 << Circuit::open;
    row("back while open") << op << Fault::backWhileOpen << 0 << QByteArray() << true << Result::cached << QString()
                           << Disk::untouched << 0 << Circuit::open;
    row("back while open, nothing saved") << op << Fault::backWhileOpen << 0 << QByteArray() << false << Result::refused
                                          << refusalText << Disk::absent << 0 << Circuit::open;
    row("back while half-open") << op << Fault::backWhileHalfOpen << 0 << QByteArray() << true << Result::cached
                                << QString() << Disk::replaced << 1 << Circuit::closed;
    row("back while half-open, nothing saved") << op << Fault::backWhileHalfOpen << 0 << QByteArray() << false
                                               << Result::online << QString() << Disk::saved << 1 << Circuit::closed;
}

// Each write goes out at most once, whatever the failure: a second send could record it twice.
void TestFaultMatrix::addWriteRows(Operation step, const char* name)
{
    addColumns();
    const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s: %s", name, what); };
    row("service down") << step << Fault::down << 0 << QByteArray() << true << Result::transportError << QString()
                        << Disk::untouched << 0 << Circuit::open;
    row("closed unanswered") << step << Fault::closed << 0 << QByteArray() << true << Result::transportError
                             << QString() << Disk::untouched << 1 << Circuit::open;
    row("never answered, time limit") << step << Fault::neverAnswered << 0 << QByteArray() << true << Result::timeout
                                      << timeoutText << Disk::untouched << 1 << Circuit::open;
    row("slower than the budget") << step << Fault::slow << 0 << QByteArray() << true << Result::online << QString()
                                  << Disk::removed << 1 << Circuit::closed;
    row("500") << step << Fault::status << 500 << QByteArray() << true << Result::apiError << simulated
               << Disk::untouched << 1 << Circuit::closed;
    row("503") << step << Fault::status << 503 << QByteArray() << true << Result::apiError << simulated
               << Disk::untouched << 1 << Circuit::closed;
    row("401") << step << Fault::status << 401 << expiredBody << true << Result::apiError << expired << Disk::untouched
               << 1 << Circuit::closed;
    row("404") << step << Fault::status << 404 << missingBody << true << Result::apiError << missing << Disk::untouched
               << 1 << Circuit::closed;
    row("422") << step << Fault::status << 422 << validationBody << true << Result::apiError << invalid
               << Disk::untouched << 1 << Circuit::closed;
    // A success status counts, whatever the body: the screen reloads and shows what the service holds.
    row("HTML with 200") << step << Fault::html200 << 200 << QByteArray() << true << Result::online << QString()
                         << Disk::removed << 1 << Circuit::closed;
    row("body cut short") << step << Fault::cutShort << 0 << QByteArray() << true << Result::transportError << QString()
                          << Disk::untouched << 1 << Circuit::open;
    row("reset inside the body") << step << Fault::reset << 0 << QByteArray() << true << Result::transportError
                                 << QString() << Disk::untouched << 1 << Circuit::open;
    row("redirect to another origin") << step << Fault::redirect << 307 << QByteArray() << true
                                      << Result::transportError << QString() << Disk::untouched << 1 << Circuit::open;
    row("back while open") << step << Fault::backWhileOpen << 0 << QByteArray() << true << Result::refused
                           << refusalText << Disk::untouched << 0 << Circuit::open;
    row("back while half-open") << step << Fault::backWhileHalfOpen << 0 << QByteArray() << true << Result::online
                                << QString() << Disk::removed << 1 << Circuit::closed;
}

void TestFaultMatrix::check()
{
    QFETCH(Operation, operation);
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);
    QFETCH(Result, result);
    QFETCH(QString, shown);
    QFETCH(Disk, disk);
    QFETCH(int, sent);
    QFETCH(Circuit, circuit);

    const bool write = operation == Operation::orderStep || operation == Operation::stockAdjustment;
    const bool stock = operation == Operation::stock || operation == Operation::stockAdjustment;
    const qint64 target = stock ? anyStockRow() : write ? confirmedOrder() : anyOrder();
    QVERIFY(target > 0);

    // "Service down" is a second service that dies once the good answer is saved: its port then refuses
    // connections.
    DemoService stopped;
    QString token = m_token;
    int port = m_demo.apiPort();
    if (fault == Fault::down) {
        QVERIFY(stopped.start({QStringLiteral("--seed-scale"), QStringLiteral("3")}));
        token = QString::fromStdString(stopped.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword));
        port = stopped.apiPort();
    }
    const TokenSource tokenSource = [token] { return tokenOf(token); };
    QTemporaryDir directory;
    auto clock = std::make_shared<ManualClock>(nowMillis());
    ServerCircuitBreaker breaker(clock);
    auto store = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource, Clock::system(),
                                                     directory.path());
    WarehouseService service(base(port), OfflineReadClient::createShared(store, &breaker, limits), tokenSource);

    const QString readPath = operation == Operation::dashboard   ? QStringLiteral("/warehouse/dashboard")
                             : operation == Operation::orders    ? QStringLiteral("/warehouse/orders")
                             : operation == Operation::statement ? QStringLiteral("/warehouse/finance/statement")
                             : stock                             ? QStringLiteral("/warehouse/products")
                                                                 : QStringLiteral("/warehouse/orders/%1").arg(target);
    // The record that tells the outcome: the read's own, or for a write a read it invalidates (the dashboard
    // for an order step, the stock list for an adjustment).
    const QString recordedPath = operation == Operation::orderStep ? QStringLiteral("/warehouse/dashboard") : readPath;
    const QString recordFile = recordPathOf(directory.path(), token, base(port) + recordedPath);
    if (saved) {
        const Operation primer = operation == Operation::orderStep         ? Operation::dashboard
                                 : operation == Operation::stockAdjustment ? Operation::stock
                                                                           : operation;
        QVERIFY(runTask(perform(service, primer, target)).ok());
        QVERIFY(QFile::exists(recordFile));
    }
    const QByteArray before = readRaw(recordFile);
    const QString apiPath =
        QStringLiteral("/api/v1") + (operation == Operation::orderStep
                                         ? QStringLiteral("/warehouse/orders/%1/start-preparing").arg(target)
                                     : operation == Operation::stockAdjustment
                                         ? QStringLiteral("/warehouse/products/%1/stock-adjustments").arg(target)
                                         : readPath);
    // A tick so that a replaced record differs from the old one by its saved time.
    QTest::qWait(5);

    Json rule{{"path", apiPath.toStdString()}, {"method", write ? "POST" : "GET"}};
    switch (fault) {
    case Fault::down:
        stopped.kill();
        break;
    case Fault::closed:
        rule["action"] = "close";
        addFault(rule);
        break;
    case Fault::neverAnswered:
        rule["action"] = "hang";
        addFault(rule);
        break;
    case Fault::slow:
        rule["delay_ms"] = slowAnswerMs;
        addFault(rule);
        break;
    case Fault::status:
        rule["action"] = "status";
        rule["status"] = status;
        if (!body.isEmpty()) {
            rule["body"] = body.toStdString();
        }
        addFault(rule);
        break;
    case Fault::html200:
        rule["action"] = "html";
        rule["status"] = 200;
        addFault(rule);
        break;
    case Fault::cutShort:
        rule["action"] = "cut";
        addFault(rule);
        break;
    case Fault::reset:
        rule["action"] = "reset";
        addFault(rule);
        break;
    case Fault::redirect:
        rule["action"] = "redirect";
        rule["status"] = status;
        rule["location"] = m_otherOrigin.url(QStringLiteral("/api/v1/warehouse/dashboard")).toString().toStdString();
        addFault(rule);
        break;
    case Fault::backWhileOpen:
        breaker.recordFailure();
        break;
    case Fault::backWhileHalfOpen:
        breaker.recordFailure();
        clock->advance(ServerCircuitBreaker::openWindow);
        break;
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    const qint64 seq = lastSeq();
    offlineReadStatus().set(OfflineReadStatus{});
    const auto outcome = runTask(perform(service, operation, target));
    const OfflineReadMode mode = offlineReadStatus().value().mode;
    const QString text = shownText(outcome);

    switch (result) {
    case Result::online:
        QVERIFY2(outcome.ok(), qPrintable(text));
        if (!write) {
            QCOMPARE(mode, OfflineReadMode::online);
        }
        break;
    case Result::cached:
        QVERIFY2(outcome.ok(), qPrintable(text));
        QVERIFY(mode == OfflineReadMode::cachedFresh || mode == OfflineReadMode::cachedStale);
        break;
    case Result::apiError:
        QVERIFY(outcome.errorAs<ApiException>().has_value());
        break;
    case Result::transportError:
        QVERIFY(outcome.errorAs<TransportError>().has_value());
        QVERIFY2(text != refusalText && !text.isEmpty(), qPrintable(text));
        break;
    case Result::timeout:
        QVERIFY(outcome.errorAs<TimeoutError>().has_value());
        break;
    case Result::refused:
        QVERIFY(outcome.errorAs<TransportError>().has_value());
        break;
    }
    if (!shown.isEmpty()) {
        QCOMPARE(text, shown);
    }
    if (!write && !outcome.ok()) {
        QCOMPARE(mode, result == Result::refused    ? OfflineReadMode::initial
                       : result == Result::apiError ? OfflineReadMode::online
                                                    : OfflineReadMode::unavailable);
    }

    switch (disk) {
    case Disk::untouched:
        QCOMPARE(readRaw(recordFile), before);
        break;
    case Disk::replaced:
        // The fresh answer is saved by the exchange that outlived the caller's wait.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile) && readRaw(recordFile) != before, 5000);
        break;
    case Disk::removed:
        QVERIFY(!QFile::exists(recordFile));
        break;
    case Disk::absent:
        QVERIFY(!QFile::exists(recordFile));
        break;
    case Disk::saved:
        QVERIFY(QFile::exists(recordFile));
        break;
    }

    if (fault != Fault::down) {
        QCOMPARE(requestsTo(apiPath, seq), sent);
    }
    QCOMPARE(m_otherOrigin.requestCount(), 0);
    if (circuit == Circuit::open) {
        QVERIFY(breaker.isOpen());
    } else if (circuit == Circuit::closed) {
        QTRY_VERIFY_WITH_TIMEOUT(breaker.isClosed(), 3000);
    }

    // Usable again: once the service is healthy and the circuit's window has passed, the screen's next
    // read goes out and is answered.
    if (fault == Fault::down) {
        return; // that service is gone for good; the next row starts afresh
    }
    // A read that outlived its budget still waits on its held request, which is let go unanswered now. The
    // window passes first, so the late end of that exchange shows: it closes the circuit (an answer) or
    // opens it again (a failure), and then that window passes too.
    const bool pending = !write && saved && fault == Fault::neverAnswered;
    clock->advance(ServerCircuitBreaker::openWindow + 1s);
    m_demo.control("DELETE", "/faults");
    if (pending) {
        QTRY_VERIFY_WITH_TIMEOUT(!breaker.isHalfOpen(), 10000);
        clock->advance(ServerCircuitBreaker::openWindow + 1s);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!breaker.hasProbe(), 10000);
    const Operation reread = operation == Operation::orderStep         ? Operation::order
                             : operation == Operation::stockAdjustment ? Operation::stock
                                                                       : operation;
    // A half-open circuit with a saved copy serves it and probes behind it; the read after that is live.
    const auto probing = runTask(perform(service, reread, target));
    QVERIFY2(probing.ok(), qPrintable(shownText(probing)));
    QTRY_VERIFY_WITH_TIMEOUT(breaker.isClosed(), 5000);
    offlineReadStatus().set(OfflineReadStatus{});
    const auto again = runTask(perform(service, reread, target));
    QVERIFY2(again.ok(), qPrintable(shownText(again)));
    QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::online);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_FaultMatrix.moc"
