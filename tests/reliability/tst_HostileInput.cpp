// Hostile bytes from the network and from the cache folder: the client never crashes, never saves an answer it
// cannot read, tells the user "تعذر قراءة استجابة الخادم.", and never serves a planted file for a request.

#include "core/HttpExchange.h"
#include "core/NetworkHttpClient.h"
#include "core/TransportErrors.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "support/StoreFixture.h"
#include "service/ApiClient.h"
#include "service/ApiException.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace talvo;
using namespace talvo::test;

namespace {

// The exact text every unreadable answer must produce; the tests compare it against both
// ApiException and TransportError messages.
const QString unreadable = QStringLiteral("تعذر قراءة استجابة الخادم.");
// The token given to every store in this file except the one in the "scope" row; recordPathOf
// derives a record's path from the folder, this token and the URL.
const QString token = QStringLiteral("token-a");

// Wraps a fixed value in an already finished coroutine so that a lambda can serve as a
// TokenSource; each call yields the same token.
QCoro::Task<std::optional<QString>> tokenOf(QString value)
{
    co_return std::optional<QString>(value);
}

// Builds an object whose "data" is depth nested empty arrays, e.g. depth 2 gives {"data":[[]]};
// the rows below use 100,000 levels and expect such a body to count as unreadable.
QByteArray deepNesting(int depth)
{
    return "{\"data\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    // Clears the process-wide breaker once before any test; answers() builds and resets its own
    // breaker, and the other tests use none.
    void initTestCase() { ServerCircuitBreaker::instance().reset(); }

    // Each row pairs a body with whether it must parse as JSON; every unreadable body is tried
    // both as an error answer and as a success.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // 50 MiB of 'a' inside one string value, i.e. 52,428,800 bytes plus the nine-byte prefix
        // and two-byte suffix.
        QTest::newRow("50 MB") << QByteArray("{\"data\":\"") + QByteArray(50 * 1024 * 1024, 'a') + "\"}" << false;
        QTest::newRow("nested 100,000 deep") << deepNesting(100000) << false;
        // The same 100,000-level nesting, but under "message" rather than "data".
        QTest::newRow("message nested 100,000 deep")
            << "{\"message\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false;
        // The bytes \xff and \xfe never occur in UTF-8, and \xc3 opens a two-byte sequence that
        // the closing quote cuts short.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"message\":\"\xff\xfe\xc3\"}") << false;
        // 1e400 is beyond the range of a double (largest about 1.8e308), so the number overflows.
        QTest::newRow("1e400") << QByteArray(R"({"data":1e400})") << false;
        QTest::newRow("HTML") << QByteArray("<html><body>502</body></html>") << false;
        // Valid JSON, read as any other answer: -0 is zero, and of duplicate keys the last one counts.
        QTest::newRow("-0") << QByteArray(R"({"data":-0})") << true;
        QTest::newRow("duplicate keys") << QByteArray(R"({"message":"a","message":"b"})") << true;
    }

    // The answer of a read with a good copy saved: an unreadable success never replaces it, and an unreadable
    // error tells the user so.
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        LoopbackHttpServer server;
        QTemporaryDir directory;
        const TokenSource tokenSource = [] { return tokenOf(token); };
        // The store writes under a fresh temporary folder, so each row starts with no saved copy.
        auto store = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource, Clock::system(),
                                                         directory.path());
        // Reset before each later request so that the failed first request leaves no breaker state
        // behind for the next one.
        ServerCircuitBreaker breaker;
        ApiClient api(server.url(QStringLiteral("/api/v1")).toString(), OfflineReadClient::createShared(store, &breaker),
                      tokenSource,
                      QStringLiteral("تعذر إتمام العملية."), std::nullopt);
        const QString url = server.url(QStringLiteral("/api/v1/warehouse/dashboard")).toString();
        // Path of this request's saved record; the checks below test its existence and compare its
        // bytes.
        const QString record = recordPathOf(directory.path(), token, url);

        // Without a saved copy: an error status with such a body shows the unreadable-answer text.
        server.route("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::json(422, body));
        const auto failed = runTask(api.get(QStringLiteral("/warehouse/dashboard")));
        // Whether the body is readable or not, an error answer is never saved.
        QVERIFY(!QFile::exists(record));
        if (!readable) {
            const auto apiError = failed.errorAs<ApiException>();
            const auto transportError = failed.errorAs<TransportError>();
            // The failure may arrive as either type, so whichever is present supplies the message;
            // if neither is present the empty string fails the comparison.
            const QString text = apiError ? apiError->message() : transportError ? transportError->message() : QString();
            QCOMPARE(text, unreadable);
        } else {
            // A readable error body still fails, and it does so as an ApiException.
            QVERIFY(failed.errorAs<ApiException>().has_value());
        }

        // Saves a good copy first: a readable 200 writes the record, and its bytes are kept as
        // good.
        server.route("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::json(200, R"({"data":{"ok":1}})"));
        breaker.reset();
        QVERIFY(runTask(api.get(QStringLiteral("/warehouse/dashboard"))).ok());
        const QByteArray good = readRaw(record);
        QVERIFY(!good.isEmpty());

        // The same URL now answers 200 with the row's body, with the good copy on disk.
        server.route("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::json(200, body));
        breaker.reset();
        const auto answered = runTask(api.get(QStringLiteral("/warehouse/dashboard")));
        // Both kinds succeed: a readable body is served directly, and an unreadable one falls back
        // to the saved copy.
        QVERIFY(answered.ok());
        if (readable) {
            // A readable success rewrites the record, which keeps the body under "body_base64", so
            // it must now differ from good.
            QCOMPARE(readRaw(record).contains("\"body_base64\""), true);
            QVERIFY(readRaw(record) != good);
        } else {
            // The saved copy is served and stays as it was.
            QCOMPARE(answered.value->value("data", nlohmann::ordered_json()).value("ok", 0), 1);
            // Byte-for-byte comparison: the unreadable success did not touch the saved record.
            QCOMPARE(readRaw(record), good);
        }
    }

    // Rows probe exactly maximumBodyBytes and one byte past it, both with a Content-Length and
    // without one.
    void bodySizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked"); // no Content-Length announces the size
        QTest::addColumn<bool>("accepted");
        const qint64 limit = HttpExchange::maximumBodyBytes;
        QTest::newRow("at the limit") << limit << false << true;
        QTest::newRow("one byte more") << limit + 1 << false << false;
        QTest::newRow("chunked, at the limit") << limit << true << true;
        QTest::newRow("chunked, one byte more") << limit + 1 << true << false;
        // 52,428,800 bytes with no announced size, far past the limit, so it must be refused while
        // the body is being read.
        QTest::newRow("chunked, 50 MB") << qint64(50) * 1024 * 1024 << true << false;
    }

    void bodySizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        QFETCH(bool, accepted);
        LoopbackHttpServer server;
        // The body is size bytes of 'x'; it is not JSON, because only its length matters at this
        // level.
        ScriptedAnswer answer = ScriptedAnswer::json(200, QByteArray(size, 'x'));
        if (chunked) {
            // With this header set, the size is not announced up front (see the column comment
            // above).
            answer.headers.append({QByteArray("Transfer-Encoding"), QByteArray("chunked")});
        }
        server.route("GET", "/big", answer);
        NetworkHttpClient client;
        HttpRequest request;
        request.url = server.url(QStringLiteral("/big"));
        // Sent through NetworkHttpClient alone, with no ApiClient or cache, so the limit is
        // checked at the transport level.
        const auto outcome = runTask(client.send(request));
        QCOMPARE(outcome.ok(), accepted);
        if (accepted) {
            // An accepted body arrives whole, without truncation.
            QCOMPARE(outcome.value->body.size(), size);
        } else {
            // A body over the limit fails as a TransportError carrying the same unreadable text as
            // bad JSON.
            QCOMPARE(outcome.errorAs<TransportError>()->message(), unreadable);
        }
    }

    void plantedFiles_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a good record elsewhere") << QStringLiteral("link");
        QTest::newRow("link to an endless device") << QStringLiteral("zero");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("record of another scope") << QStringLiteral("scope");
        QTest::newRow("record claiming another URL") << QStringLiteral("url");
        QTest::newRow("record nested too deep") << QStringLiteral("deep");
    }

    // Files someone else put in the cache folder under the name of a request's record are never served.
    void plantedFiles()
    {
        QFETCH(QString, planted);
        QTemporaryDir directory;
        QTemporaryDir elsewhere;
        const TokenSource tokenSource = [] { return tokenOf(token); };
        // These URLs are never contacted; they only name records in the store.
        const QString url = QStringLiteral("https://api.example.test/api/v1/warehouse/orders");
        const QString otherUrl = QStringLiteral("https://api.example.test/api/v1/warehouse/orders/7");
        const QString record = recordPathOf(directory.path(), token, url);

        // A good record of the same scope and URL, written by the store itself into another folder.
        OfflineCacheStore writer(QStringLiteral("warehouse"), tokenSource, Clock::system(), elsewhere.path());
        // waitFor blocks until the good record has been written in the other folder.
        QCoro::waitFor(writer.saveEntry(url, R"({"data":[]})", 200, {}));
        const QString goodElsewhere = recordPathOf(elsewhere.path(), token, url);
        QVERIFY(QFile::exists(goodElsewhere));

        if (planted == QLatin1String("link")) {
            // A symbolic link at this request's record path, pointing to a valid record of the
            // same token and URL.
            QVERIFY(QFile::link(goodElsewhere, record));
        } else if (planted == QLatin1String("zero")) {
            // Reading /dev/zero never reaches an end, so reading the link in full would not
            // finish.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), record));
        } else if (planted == QLatin1String("fifo")) {
            // mkfifo returns 0 on success; opening a named pipe for reading blocks until some
            // writer opens it.
            QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        } else if (planted == QLatin1String("scope")) {
            // Written by a store with another token, then copied under this token's record name.
            OfflineCacheStore other(QStringLiteral("warehouse"), [] { return tokenOf(QStringLiteral("token-b")); },
                                    Clock::system(), elsewhere.path());
            QCoro::waitFor(other.saveEntry(url, R"({"data":["b"]})", 200, {}));
            QVERIFY(QFile::copy(recordPathOf(elsewhere.path(), QStringLiteral("token-b"), url), record));
        } else if (planted == QLatin1String("url")) {
            // A genuine record of otherUrl, copied under url's record name.
            QCoro::waitFor(writer.saveEntry(otherUrl, R"({"data":["7"]})", 200, {}));
            QVERIFY(QFile::copy(recordPathOf(elsewhere.path(), token, otherUrl), record));
        } else {
            QByteArray text = readRaw(goodElsewhere);
            // The good record with its status value replaced by 100,000 nested arrays.
            text.replace("\"status_code\":200", "\"status_code\":" + QByteArray(100000, '[') + QByteArray(100000, ']'));
            QVERIFY(writeRaw(record, text));
        }

        OfflineCacheStore store(QStringLiteral("warehouse"), tokenSource, Clock::system(), directory.path());
        // In every row the read succeeds but yields no entry.
        const auto served = runTask(store.readEntry(url));
        QVERIFY(served.ok());
        QVERIFY(!served.value->has_value());
        // QFileInfo::exists follows links, so isSymLink checks separately that no dangling link
        // remains.
        QVERIFY(!QFileInfo(record).exists() && !QFileInfo(record).isSymLink());
        QVERIFY(QFile::exists(goodElsewhere)); // a link's target is left alone
        // Nor does the planted file count for the URL it claims.
        QVERIFY(!runTask(store.readEntry(otherUrl)).value->has_value());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHostileInput)
#include "tst_HostileInput.moc"
