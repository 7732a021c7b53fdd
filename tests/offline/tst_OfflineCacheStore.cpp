/*
 * Tests the on-disk offline cache of HTTP answers: what a record file contains, which answers it
 * serves back, and when it deletes records. Before each test, `init` builds a fresh store for the
 * "warehouse" namespace on a new temporary directory, with a manual clock fixed at `fixedNow` and
 * a token holder whose token picks the session scope. The helpers run the store's coroutines to
 * completion through `runTask`, so each step finishes before the next assertion. Many tests write
 * record files by hand at the path `recordPathOf` gives, and then check how reads, invalidation
 * after writes, purges and pruning judge them. Saves can also be queued as tasks and drained
 * later, to check ordering across the store's write queue.
 */
#include "core/IsoTime.h"
#include "support/StoreFixture.h"
#include "support/TaskOutcome.h"

#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Every URL in these tests is built on this base, so two records differ only in path and query.
const QString base = QStringLiteral("https://api.example.test/api/v1");
const QString ordersUrl = base + QStringLiteral("/warehouse/orders?status=pending");
// A moment with a nonzero millisecond part (114 ms), so the fraction in the saved_at text is
// exercised and checked byte for byte.
const UtcTime fixedNow = sys_days{2025y / March / 1} + 9h + 15min + 2s + 114ms;

// Builds a well-formed record for `url` in the scope of `token`, with its keys set in the same
// order the store writes them. Tests change or erase single keys on a copy to make invalid or
// tolerated variants. The body is the base64 of the 11 bytes {"ok":true}, which the tolerant rows
// expect back.
Json validRecord(const QString& token, const QString& url, UtcTime savedAt)
{
    Json record;
    record["schema_version"] = 1;
    record["namespace"] = "warehouse";
    record["scope_hash"] = scopeHashOfToken(token).toStdString();
    record["request_url"] = url.toStdString();
    record["saved_at"] = formatIsoUtc(savedAt).toStdString();
    record["status_code"] = 200;
    record["headers"] = {{"content-type", "application/json"}};
    record["body_base64"] = QByteArray("{\"ok\":true}").toBase64().toStdString();
    return record;
}

// `dump()` with no indent gives compact text, and `ordered_json` keeps insertion order, so the
// output follows the order in which the keys were set.
QByteArray text(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

// The store's keys in reverse order, without headers or status, so the cheap prefix read cannot be used.
QByteArray reversedRecord(const QString& url)
{
    Json record;
    // The test data pairs this base64 with the body "x".
    record["body_base64"] = "eA==";
    record["saved_at"] = formatIsoUtc(fixedNow).toStdString();
    record["request_url"] = url.toStdString();
    record["scope_hash"] = scopeHashOfToken("token-a").toStdString();
    record["schema_version"] = 1;
    return text(record);
}

// Finishes a task that was started earlier. A failing QVERIFY returns only from this helper, but
// the failure is still recorded for the running test.
void drain(QCoro::Task<void>& task)
{
    QVERIFY(runTask(std::move(task)).ok());
}

} // namespace

// QtTest calls `init` before and `cleanup` after each private slot; each `_data` slot supplies the
// rows for the slot of the same name without the suffix.
class TestOfflineCacheStore : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary directory, which is deleted with it when reset in `cleanup`.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<TokenHolder> m_holder;
    std::shared_ptr<OfflineCacheStore> m_store;
    // The "offline" subdirectory of the temporary directory. `init` does not create it, so tests
    // that write files by hand call `mkpath` first.
    QString m_dir;

    // Returns nullopt both when the task fails and when the store has no servable record, so a
    // caller cannot tell these two cases apart.
    std::optional<CachedResponse> read(const QString& url)
    {
        auto outcome = runTask(m_store->readEntry(url));
        return outcome.ok() ? *outcome.value : std::nullopt;
    }
    // Waits until the save has finished, so the file is on disk, or deliberately absent, when the
    // next line runs.
    void save(const QString& url, const QByteArray& body, int status = 200, const HttpHeaders& headers = {})
    {
        QVERIFY(runTask(m_store->saveEntry(url, body, status, headers)).ok());
    }
    // The tests treat "token-a" as the session in force until they set another token on the
    // holder.
    QString pathOf(const QString& url, const QString& token = QStringLiteral("token-a"))
    {
        return recordPathOf(m_dir, token, url);
    }
    // A file of the given size (sparse) whose modification time is the given moment.
    void placeFile(const QString& name, qint64 size, UtcTime modified)
    {
        // `resize` grows the file without writing data. The modification time is set last, because
        // writing or resizing afterwards would change it again.
        QFile file(m_dir + QStringLiteral("/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.resize(size));
        const auto ms = duration_cast<milliseconds>(modified.time_since_epoch()).count();
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QFileDevice::FileModificationTime));
    }

private slots:
    // A new directory, clock, holder and store for each test, so no queued writes or remembered
    // record keys carry over between tests.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_dir = m_tmp->path() + QStringLiteral("/offline");
        m_clock = std::make_shared<ManualClock>(fixedNow);
        m_holder = std::make_shared<TokenHolder>();
        m_store =
            std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSourceOf(m_holder), m_clock, m_dir);
    }
    // The store is released before its directory is deleted.
    void cleanup()
    {
        m_store.reset();
        m_tmp.reset();
    }

    // Row one: only content-type is kept, under a lowercase key, and ETag is dropped; saved_at has
    // three fractional digits. Row two: no content type gives an empty header object, and 250
    // extra µs turn .114 into .114250.
    void recordFileHasExactFormat_data()
    {
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<qint64>("extraMicros");
        QTest::addColumn<QByteArray>("savedHeaders");
        QTest::addColumn<QByteArray>("savedAt");
        QTest::newRow("content type only")
            << HttpHeaders{{"Content-Type", "application/json; charset=utf-8"}, {"ETag", "x"}} << qint64(0)
            << QByteArray("{\"content-type\":\"application/json; charset=utf-8\"}")
            << QByteArray("2025-03-01T09:15:02.114Z");
        QTest::newRow("no content type") << HttpHeaders{{"X-Other", "1"}} << qint64(250) << QByteArray("{}")
                                         << QByteArray("2025-03-01T09:15:02.114250Z");
    }
    void recordFileHasExactFormat()
    {
        QFETCH(HttpHeaders, headers);
        QFETCH(qint64, extraMicros);
        QFETCH(QByteArray, savedHeaders);
        QFETCH(QByteArray, savedAt);
        // Moves the clock past `fixedNow`, so saved_at shows microseconds when the row asks for
        // them.
        m_clock->advance(microseconds(extraMicros));
        // The length 14 is given explicitly because the literal starts with a NUL byte, which
        // would end it as a C string. The 0xff byte checks that the body survives base64
        // unchanged.
        const QByteArray body("\x00\x01binary\xff body", 14);
        save(ordersUrl, body, 201, headers);

        // moc cannot read raw strings with unpaired quotes, hence the escapes.
        const QByteArray expected = "{\"schema_version\":1,\"namespace\":\"warehouse\",\"scope_hash\":\"" +
                                    scopeHashOfToken("token-a").toUtf8() + "\",\"request_url\":\"" +
                                    ordersUrl.toUtf8() + "\",\"saved_at\":\"" + savedAt +
                                    "\",\"status_code\":201,\"headers\":" + savedHeaders + ",\"body_base64\":\"" +
                                    body.toBase64() + "\"}";
        // A byte-exact comparison: compact JSON, keys in this fixed order, and the status 201
        // passed to `save`.
        QCOMPARE(readRaw(pathOf(ordersUrl)), expected);
        // Only the record itself is in the directory; no temporary file is left behind after the
        // write.
        QCOMPARE(filesIn(m_dir), QStringList{QFileInfo(pathOf(ordersUrl)).fileName()});

        const auto cached = read(ordersUrl);
        QVERIFY(cached);
        QCOMPARE(cached->body, body);
        QCOMPARE(cached->statusCode, 201);
        QCOMPARE(cached->savedAt, fixedNow + microseconds(extraMicros));
        // One header when content-type was saved, none when the header object is empty.
        QCOMPARE(cached->headers.size(), savedHeaders == "{}" ? 0 : 1);
    }

    // Two queries on the same path make two distinct records, and each is served its own body.
    void queryStringsMakeTwoRecords()
    {
        const QString page2 = base + QStringLiteral("/warehouse/orders?status=pending&page=2");
        save(ordersUrl, "first");
        save(page2, "second");
        QCOMPARE(filesIn(m_dir).size(), 2);
        QCOMPARE(read(ordersUrl)->body, QByteArray("first"));
        QCOMPARE(read(page2)->body, QByteArray("second"));
    }

    // A record stays on disk but is not served once another token is current, and is served again
    // when that token returns.
    void recordOfAnotherTokenIsNotServed()
    {
        save(ordersUrl, "of a");
        m_holder->token = QStringLiteral("token-b");
        QVERIFY(!read(ordersUrl));
        QVERIFY(QFile::exists(pathOf(ordersUrl, "token-a")));
        // A forged record at the new token's path that still names the old scope is not served either.
        QVERIFY(writeRaw(pathOf(ordersUrl, "token-b"), text(validRecord("token-a", ordersUrl, fixedNow))));
        QVERIFY(!read(ordersUrl));
        // The forged record is deleted on read, while the old session's file is left in place.
        QVERIFY(!QFile::exists(pathOf(ordersUrl, "token-b")));
        m_holder->token = QStringLiteral("token-a");
        QCOMPARE(read(ordersUrl)->body, QByteArray("of a"));
    }

    // An absent token and an empty token must both count as having no session.
    void withoutTokenNothingIsWrittenOrServed_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void withoutTokenNothingIsWrittenOrServed()
    {
        QFETCH(std::optional<QString>, token);
        // Written while "token-a" is current, so one file exists before the token is changed.
        save(ordersUrl, "kept");
        m_holder->token = token;
        // With no session, a save succeeds but writes nothing, so the count stays at 1.
        save(base + "/warehouse/dashboard", "not written");
        QCOMPARE(filesIn(m_dir).size(), 1);
        // A record that would match an empty token is not served either.
        QVERIFY(writeRaw(pathOf(ordersUrl, QString()), text(validRecord(QString(), ordersUrl, fixedNow))));
        QVERIFY(!read(ordersUrl));
        // Neither a removal nor an invalidation deletes anything without a session. The 2 files
        // are the kept record and the hand-written one.
        QVERIFY(runTask(m_store->removeEntry(ordersUrl)).ok());
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/1/confirm")).ok());
        QCOMPARE(filesIn(m_dir).size(), 2);
    }

    // Every row is written to the path of its URL, and must be both refused and deleted by a
    // single read.
    void invalidRecordsAreDeletedOnRead_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("content");
        const QString offersUrl = base + QStringLiteral("/warehouse/offers");
        const QString statementUrl = base + QStringLiteral("/warehouse/finance/statement");
        // The `with` and `without` lambdas copy `good` and change or drop one key, so each row
        // differs from a valid record in exactly one way.
        const Json good = validRecord("token-a", ordersUrl, fixedNow);
        auto with = [&](const char* key, const Json& value) {
            Json changed = good;
            changed[key] = value;
            return text(changed);
        };
        auto without = [&](const char* key) {
            Json changed = good;
            changed.erase(key);
            return text(changed);
        };
        QTest::newRow("not json") << ordersUrl << QByteArray("hello");
        QTest::newRow("empty file") << ordersUrl << QByteArray();
        // Cutting the last three bytes off leaves JSON that cannot be parsed.
        QTest::newRow("truncated") << ordersUrl << text(good).left(text(good).size() - 3);
        QTest::newRow("array") << ordersUrl << QByteArray("[1,2]");
        QTest::newRow("string") << ordersUrl << QByteArray("\"x\"");
        // The namespace is set to "w", then its quoted value is replaced by the raw bytes 0xff
        // 0xfe, which are not valid UTF-8. Because a numeric namespace is tolerated elsewhere, the
        // rejection here comes from the encoding alone.
        QTest::newRow("invalid utf-8") << ordersUrl << with("namespace", "w").replace("\"w\"", "\"\xff\xfe\"");
        QTest::newRow("schema 2") << ordersUrl << with("schema_version", 2);
        QTest::newRow("schema as text") << ordersUrl << with("schema_version", "1");
        QTest::newRow("schema missing") << ordersUrl << without("schema_version");
        // A well-formed hash, but of the token "b" rather than "token-a".
        QTest::newRow("scope of another token") << ordersUrl << with("scope_hash", scopeHashOfToken("b").toStdString());
        QTest::newRow("scope hash number") << ordersUrl << with("scope_hash", 12);
        QTest::newRow("scope hash missing") << ordersUrl << without("scope_hash");
        QTest::newRow("other url") << ordersUrl << with("request_url", (ordersUrl + "&page=2").toStdString());
        QTest::newRow("url wrong type") << ordersUrl << with("request_url", Json::array({1}));
        QTest::newRow("saved_at missing") << ordersUrl << without("saved_at");
        QTest::newRow("saved_at not a time") << ordersUrl << with("saved_at", "yesterday");
        QTest::newRow("saved_at number") << ordersUrl << with("saved_at", 1700000000);
        QTest::newRow("bad base64") << ordersUrl << with("body_base64", "@@not base64@@");
        // The last of two body members counts, as a JSON reader keeps the last of duplicate keys.
        QTest::newRow("body twice, the last not base64")
            << ordersUrl << text(good).chopped(2).append("\",\"body_base64\":\"@@\"}");
        QTest::newRow("body number") << ordersUrl << with("body_base64", 5);
        // The age limits depend on the path: 7 days for order lists, 24 hours for the statement,
        // 30 days for offers. Each row is one unit past its limit; the matching tolerant rows sit
        // exactly at the limit and are served, so each limit is inclusive.
        QTest::newRow("orders older than 7 days")
            << ordersUrl << with("saved_at", formatIsoUtc(fixedNow - days{7} - 1s).toStdString());
        QTest::newRow("statement older than 24 hours")
            << statementUrl << text(validRecord("token-a", statementUrl, fixedNow - 24h - 1ms));
        QTest::newRow("offers older than 30 days")
            << offersUrl << text(validRecord("token-a", offersUrl, fixedNow - days{30} - 1s));
    }
    // The directory is created by hand, because no save has made it yet.
    void invalidRecordsAreDeletedOnRead()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(m_dir));
        QVERIFY(writeRaw(pathOf(url), content));
        QVERIFY(!read(url));
        QVERIFY(!QFile::exists(pathOf(url)));
    }

    // The store remembers the keys of the records it wrote; a record rewritten behind its back since must be
    // judged by what it says now.
    void recordRewrittenBehindTheStoreIsJudgedByItsNewKeys()
    {
        // After this save, the file at the orders path is overwritten to claim the offers URL.
        save(ordersUrl, "x");
        const QString offersUrl = base + QStringLiteral("/warehouse/offers");
        QVERIFY(writeRaw(pathOf(ordersUrl), text(validRecord("token-a", offersUrl, fixedNow))));
        // Confirming an order does not invalidate offers, so the rewritten file is kept, even
        // though the store itself wrote it as an orders record.
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm")).ok());
        QVERIFY(QFile::exists(pathOf(ordersUrl)));

        // And the other way round: a file the store saw as an offers record now answers an order list.
        save(offersUrl, "y");
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm")).ok());
        QVERIFY(QFile::exists(pathOf(offersUrl)));
        QVERIFY(writeRaw(pathOf(offersUrl), text(validRecord("token-a", ordersUrl + "&x=1", fixedNow))));
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm")).ok());
        QVERIFY(!QFile::exists(pathOf(offersUrl)));
    }

    // Rows whose damage is limited to optional fields. These are still served, with defaults:
    // status 200 unless the value is an integer or numeric text, no headers unless the value is an
    // object, and an empty body when the body is missing. The namespace value is not checked.
    void tolerantRecordsAreServed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("headerCount");
        QTest::addColumn<QByteArray>("body");
        const QString offersUrl = base + QStringLiteral("/warehouse/offers");
        const QString statementUrl = base + QStringLiteral("/warehouse/finance/statement");
        const Json good = validRecord("token-a", ordersUrl, fixedNow);
        auto with = [&](const char* key, const Json& value) {
            Json changed = good;
            changed[key] = value;
            return text(changed);
        };
        auto without = [&](const char* key) {
            Json changed = good;
            changed.erase(key);
            return text(changed);
        };
        const QByteArray ok("{\"ok\":true}");
        QTest::newRow("status missing") << ordersUrl << without("status_code") << 200 << 1 << ok;
        QTest::newRow("status as text") << ordersUrl << with("status_code", "404") << 404 << 1 << ok;
        QTest::newRow("status boolean") << ordersUrl << with("status_code", true) << 200 << 1 << ok;
        QTest::newRow("status fraction") << ordersUrl << with("status_code", 404.5) << 200 << 1 << ok;
        QTest::newRow("headers missing") << ordersUrl << without("headers") << 200 << 0 << ok;
        QTest::newRow("headers array") << ordersUrl << with("headers", Json::array()) << 200 << 0 << ok;
        QTest::newRow("body missing") << ordersUrl << without("body_base64") << 200 << 1 << QByteArray();
        QTest::newRow("namespace of no concern") << ordersUrl << with("namespace", 3) << 200 << 1 << ok;
        // This record has no headers and no status, hence 0 headers and status 200; its body is
        // "x".
        QTest::newRow("keys in another order") << ordersUrl << reversedRecord(ordersUrl) << 200 << 0 << QByteArray("x");
        QTest::newRow("body with escaped slashes")
            << ordersUrl << with("body_base64", "Pz8/").replace("Pz8/", "Pz8\\/") << 200 << 1 << QByteArray("???");
        QTest::newRow("body twice, the last counts")
            << ordersUrl << text(good).chopped(2).append("\",\"body_base64\":\"eA==\"}") << 200 << 1 << QByteArray("x");
        QTest::newRow("empty body") << ordersUrl << with("body_base64", "") << 200 << 1 << QByteArray();
        // Ages exactly at each limit are still served.
        QTest::newRow("orders exactly 7 days old")
            << ordersUrl << with("saved_at", formatIsoUtc(fixedNow - days{7}).toStdString()) << 200 << 1 << ok;
        QTest::newRow("statement exactly 24 hours old")
            << statementUrl << text(validRecord("token-a", statementUrl, fixedNow - 24h)) << 200 << 1 << ok;
        QTest::newRow("offers exactly 30 days old")
            << offersUrl << text(validRecord("token-a", offersUrl, fixedNow - days{30})) << 200 << 1 << ok;
    }
    void tolerantRecordsAreServed()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(int, headerCount);
        QFETCH(QByteArray, body);
        QVERIFY(QDir().mkpath(m_dir));
        QVERIFY(writeRaw(pathOf(url), content));
        const auto cached = read(url);
        QVERIFY(cached);
        QCOMPARE(cached->statusCode, status);
        QCOMPARE(cached->headers.size(), headerCount);
        QCOMPARE(cached->body, body);
        // A served record is left on disk.
        QVERIFY(QFile::exists(pathOf(url)));
    }

    // Only the named record is deleted. A second removal of the missing file still finishes
    // without error.
    void removeEntryDeletesTheRecord()
    {
        save(ordersUrl, "x");
        save(base + "/warehouse/dashboard", "y");
        QVERIFY(runTask(m_store->removeEntry(ordersUrl)).ok());
        QVERIFY(!QFile::exists(pathOf(ordersUrl)));
        QVERIFY(read(base + "/warehouse/dashboard"));
        QVERIFY(runTask(m_store->removeEntry(ordersUrl)).ok());
    }

    // Confirming order 57 invalidates the order lists (any query), that order, the dashboard,
    // product lists and movements, the statement and low stock. Other orders, offers, returns, a
    // product detail and team stay.
    void confirmInvalidatesWhatItMadeStale()
    {
        const QStringList stale = {"/warehouse/orders?status=pending",
                                   "/warehouse/orders?status=ready&page=2",
                                   "/warehouse/orders/57",
                                   "/warehouse/dashboard",
                                   "/warehouse/products?search=para",
                                   "/warehouse/finance/statement",
                                   "/warehouse/products/3/movements",
                                   "/warehouse/products/4/movements?page=2",
                                   "/warehouse/inventory/low-stock"};
        const QStringList kept = {"/warehouse/orders/58", "/warehouse/offers", "/warehouse/returns",
                                  "/warehouse/products/3", "/team"};
        for (const QString& path : stale + kept) {
            save(base + path, path.toUtf8());
        }
        // The same kinds of answers in another session's scope stay.
        m_holder->token = QStringLiteral("token-b");
        save(base + "/warehouse/orders/57", "b");
        m_holder->token = QStringLiteral("token-a");
        // A record whose key order is not the store's own, and one whose URL is longer than the cheap prefix.
        const QString longUrl = base + "/warehouse/orders?search=" + QString(5000, QLatin1Char('x'));
        // Erasing and re-inserting `schema_version` moves it to the end of the key order, so the
        // store's own key order no longer holds.
        Json reordered = validRecord("token-a", base + "/warehouse/orders/57?x=1", fixedNow);
        reordered.erase("schema_version");
        reordered["schema_version"] = 1;
        QVERIFY(writeRaw(pathOf(base + "/warehouse/orders/57?x=1"), text(reordered)));
        QVERIFY(writeRaw(pathOf(longUrl), text(validRecord("token-a", longUrl, fixedNow))));
        // A record cut short inside its body is judged by its routing keys (the body is never decoded);
        // files that cannot be decoded at all are left alone.
        const QString truncatedUrl = base + "/warehouse/dashboard?x=1";
        // Cutting 5 bytes removes the end of the base64 body and the closing brace, but leaves the
        // routing keys readable.
        const QByteArray truncated = text(validRecord("token-a", truncatedUrl, fixedNow)).chopped(5);
        QVERIFY(writeRaw(pathOf(truncatedUrl), truncated));
        QVERIFY(writeRaw(m_dir + "/garbage.json", "not json"));
        // This file is kept although its content names a stale URL, so the scan does not decide by
        // content alone.
        QVERIFY(writeRaw(m_dir + "/other.tmp", text(validRecord("token-a", ordersUrl, fixedNow))));

        // No session token is passed, so the holder's "token-a" decides the scope.
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm")).ok());

        for (const QString& path : stale) {
            QVERIFY2(!QFile::exists(pathOf(base + path)), qPrintable(path));
        }
        for (const QString& path : kept) {
            QVERIFY2(QFile::exists(pathOf(base + path)), qPrintable(path));
        }
        QVERIFY(QFile::exists(pathOf(base + "/warehouse/orders/57", "token-b")));
        QVERIFY(!QFile::exists(pathOf(base + "/warehouse/orders/57?x=1")));
        QVERIFY(!QFile::exists(pathOf(longUrl)));
        QVERIFY(!QFile::exists(pathOf(truncatedUrl)));
        QVERIFY(QFile::exists(m_dir + "/garbage.json"));
        QVERIFY(QFile::exists(m_dir + "/other.tmp"));
    }

    // Writes whose paths map to no cached reads. The "no role" row only starts with "/team".
    void writesThatInvalidateNothing_data()
    {
        QTest::addColumn<QString>("written");
        QTest::newRow("team") << base + "/warehouse/team";
        QTest::newRow("password") << base + "/auth/password";
        QTest::newRow("no role") << base + "/team/warehouse-x";
    }
    void writesThatInvalidateNothing()
    {
        QFETCH(QString, written);
        save(base + "/warehouse/dashboard", "d");
        save(base + "/warehouse/orders", "o");
        QVERIFY(runTask(m_store->invalidateAfterWrite(written)).ok());
        // Both saved records are still there.
        QCOMPARE(filesIn(m_dir).size(), 2);
    }

    // Saves called before an invalidation are on disk before it scans, even when the token comes late.
    void invalidationWaitsForQueuedSaves()
    {
        // The token source now answers late, so the saves are still waiting when the invalidation
        // is called.
        m_holder->slow = true;
        std::vector<QCoro::Task<void>> saves;
        for (int page = 1; page <= 5; ++page) {
            // The tasks are kept and finished only after the invalidation, which must still see
            // and delete all five order pages.
            saves.push_back(
                m_store->saveEntry(base + QStringLiteral("/warehouse/orders?page=%1").arg(page), "o", 200, {}));
        }
        saves.push_back(m_store->saveEntry(base + "/warehouse/offers", "kept", 200, {}));
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/9/start-preparing")).ok());
        for (auto& task : saves) {
            drain(task);
        }
        // Only the offers record survives.
        QCOMPARE(filesIn(m_dir), QStringList{QFileInfo(pathOf(base + "/warehouse/offers")).fileName()});
    }

    // Three queued saves to one URL with a late token: the last body must be the one left on disk.
    void savesOfOneUrlKeepTheirOrder()
    {
        m_holder->slow = true;
        std::vector<QCoro::Task<void>> saves;
        for (const char* body : {"one", "two", "three"}) {
            saves.push_back(m_store->saveEntry(ordersUrl, body, 200, {}));
        }
        for (auto& task : saves) {
            drain(task);
        }
        QCOMPARE(read(ordersUrl)->body, QByteArray("three"));
    }

    // A long signed-in run saves thousands of answers: the queue lets go of each body once it is written.
    void writtenBodiesAreNotKept()
    {
        const QByteArray body(64 * 1024, 'x');
        save(ordersUrl, body);
        save(base + "/warehouse/offers", "later");
        // `isDetached` is true when no other `QByteArray` shares this data, so the store keeps no
        // copy of the body once it has written it.
        QVERIFY(body.isDetached());
        QCOMPARE(m_store->pendingWrites(), 0);
    }

    // A save belongs to the session whose request brought the answer: once another session is stored, it is
    // dropped, and it never lands in the new session's scope.
    void saveOfAnEndedSessionIsDropped_data()
    {
        QTest::addColumn<QString>("current"); // "-": signed out
        QTest::newRow("another session") << QStringLiteral("token-b");
        QTest::newRow("signed out") << QStringLiteral("-");
    }
    void saveOfAnEndedSessionIsDropped()
    {
        QFETCH(QString, current);
        // "-" stands for signed out, that is, no token at all.
        m_holder->token = current == "-" ? std::nullopt : std::optional<QString>(current);
        // The fifth argument names the session the answer came from. The save reports success but
        // writes nothing, in either scope.
        QVERIFY(runTask(m_store->saveEntry(ordersUrl, "late", 200, {}, QStringLiteral("token-a"))).ok());
        QVERIFY(!QFile::exists(pathOf(ordersUrl, "token-a")));
        QVERIFY(!QFile::exists(pathOf(ordersUrl, "token-b")));
        m_holder->token = QStringLiteral("token-a");
        // With "token-a" current again, a save for the same session is written.
        QVERIFY(runTask(m_store->saveEntry(ordersUrl, "own", 200, {}, QStringLiteral("token-a"))).ok());
        QCOMPARE(read(ordersUrl)->body, QByteArray("own"));
    }

    // A late answer of an ended session neither removes nor invalidates the next session's records.
    void removalsOfAnEndedSessionLeaveTheNextSessionsRecords()
    {
        // The current session is "token-b", and its record is saved.
        m_holder->token = QStringLiteral("token-b");
        save(ordersUrl, "b");
        // A removal and an invalidation naming "token-a" must leave the "token-b" record alone.
        // Only the invalidation naming "token-b" removes it.
        QVERIFY(runTask(m_store->removeEntry(ordersUrl, QStringLiteral("token-a"))).ok());
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm", QStringLiteral("token-a")))
                    .ok());
        QVERIFY(QFile::exists(pathOf(ordersUrl, "token-b")));
        QVERIFY(runTask(m_store->invalidateAfterWrite(base + "/warehouse/orders/57/confirm", QStringLiteral("token-b")))
                    .ok());
        QVERIFY(!QFile::exists(pathOf(ordersUrl, "token-b")));
    }

    void failedWriteDoesNotBlockTheQueue()
    {
        // A late token keeps both saves in the queue at the same time.
        m_holder->slow = true;
        const QString blocked = base + "/warehouse/dashboard";
        // A directory at the temporary path makes the write of the first record fail.
        QVERIFY(QDir().mkpath(pathOf(blocked) + ".tmp")); // the temporary file cannot be created
        auto first = m_store->saveEntry(blocked, "x", 200, {});
        auto second = m_store->saveEntry(ordersUrl, "y", 200, {});
        // The failed save still finishes, and the save queued behind it is written.
        drain(first);
        drain(second);
        QVERIFY(!read(blocked));
        QCOMPARE(read(ordersUrl)->body, QByteArray("y"));
    }

    // Purging deletes only the named scope's records, including damaged ones whose scope hash is
    // still readable.
    void purgeScopeDeletesOnlyThatScope()
    {
        save(ordersUrl, "a1");
        save(base + "/warehouse/dashboard", "a2");
        const QString truncatedUrl = base + "/warehouse/offers";
        const QByteArray truncated = text(validRecord("token-a", truncatedUrl, fixedNow)).chopped(4);
        QVERIFY(writeRaw(pathOf(truncatedUrl), truncated));
        // JSON cut off before any scope hash value.
        QVERIFY(writeRaw(m_dir + "/garbage.json", "{\"scope_hash\":"));
        m_holder->token = QStringLiteral("token-b");
        save(ordersUrl, "b1");
        m_holder->token = std::nullopt; // signed out: the purge names the old token itself

        // An empty token purges nothing: the 5 files are a1, a2, the truncated offers record,
        // garbage.json and b1.
        QVERIFY(runTask(m_store->purgeScope(QString())).ok());
        QCOMPARE(filesIn(m_dir).size(), 5);
        // The truncated record is deleted with the scope, and garbage.json stays.
        QVERIFY(runTask(m_store->purgeScope("token-a")).ok());
        QCOMPARE(filesIn(m_dir), QStringList({"garbage.json", QFileInfo(pathOf(ordersUrl, "token-b")).fileName()}));

        // Another instance agrees on every name (the session store purges through its own).
        OfflineCacheStore other(QStringLiteral("warehouse"), tokenSourceOf(m_holder), m_clock, m_dir);
        // A second store on the same directory finds the "token-b" record by the same file name.
        QVERIFY(runTask(other.purgeScope("token-b")).ok());
        QVERIFY(!QFile::exists(pathOf(ordersUrl, "token-b")));
    }

    // The size limit is 50 MiB. Ten 5 MiB files exactly reach it and all stay. One byte more
    // pushes the total over, and the oldest files are deleted until the total is down to 40 MiB,
    // leaving 8 files.
    void pruneBySize_data()
    {
        QTest::addColumn<qint64>("extraBytes");
        QTest::addColumn<int>("remaining");
        QTest::newRow("exactly 50 MiB") << qint64(0) << 10;
        QTest::newRow("50 MiB and one byte") << qint64(1) << 8;
    }
    void pruneBySize()
    {
        QFETCH(qint64, extraBytes);
        QFETCH(int, remaining);
        // The clock and the file times share one base, in whole milliseconds.
        const UtcTime now = nowMillis();
        m_clock->set(now);
        // A directory named like a record must be skipped, not deleted or counted.
        QVERIFY(QDir().mkpath(m_dir + "/sub.json"));
        constexpr qint64 fiveMiB = 5 * 1024 * 1024;
        // The oldest carries the extra byte: dropping it and the next one leaves exactly 40 MiB.
        for (int i = 0; i < 10; ++i) {
            // File 0 is the oldest (10 minutes) and file 9 the newest (1 minute). In the second
            // row file 0 carries the extra byte.
            placeFile(QStringLiteral("warehouse_%1.json").arg(i), fiveMiB + (i == 0 ? extraBytes : 0),
                      now - minutes(10 - i));
        }
        // 100 MiB files that are 40 days old: a `.tmp` file and a non-JSON file. The ten records
        // all stay in the first row, so these are neither counted nor deleted.
        placeFile("warehouse_big.json.tmp", 20 * fiveMiB, now - days{40});
        placeFile("notes.txt", 20 * fiveMiB, now - days{40});
        QVERIFY(runTask(m_store->prune()).ok());
        QStringList expected;
        // The `remaining` newest records stay.
        for (int i = 10 - remaining; i < 10; ++i) {
            expected << QStringLiteral("warehouse_%1.json").arg(i);
        }
        expected << "notes.txt"
                 << "warehouse_big.json.tmp";
        expected.sort();
        QCOMPARE(filesIn(m_dir), expected);
        QVERIFY(QFileInfo(m_dir + "/sub.json").isDir());
    }

    // Files older than 30 days are deleted; exactly 30 days is kept. A save also triggers a prune.
    void pruneByAge()
    {
        const UtcTime now = nowMillis();
        m_clock->set(now);
        QVERIFY(QDir().mkpath(m_dir));
        placeFile("warehouse_old.json", 10, now - days{30} - 1s);
        placeFile("warehouse_edge.json", 10, now - days{30});
        placeFile("warehouse_young.json", 10, now - days{29});
        save(ordersUrl, "saving prunes");
        QVERIFY(!QFile::exists(m_dir + "/warehouse_old.json"));
        QVERIFY(QFile::exists(m_dir + "/warehouse_edge.json"));
        QVERIFY(QFile::exists(m_dir + "/warehouse_young.json"));
        QVERIFY(read(ordersUrl));

        // A file replaced through a rename after the last prune is judged by its new metadata.
        placeFile("replacement.tmp", 10, now - days{31});
        // `rename` replaces the young file with one that carries a 31-day-old time.
        QVERIFY(std::rename(qPrintable(m_dir + "/replacement.tmp"), qPrintable(m_dir + "/warehouse_young.json")) == 0);
        QVERIFY(runTask(m_store->prune()).ok());
        QVERIFY(!QFile::exists(m_dir + "/warehouse_young.json"));
        QVERIFY(QFile::exists(m_dir + "/warehouse_edge.json"));

        // Rewritten in place, the file keeps its inode, as a new file may take a deleted one's: it is judged by
        // the time and size the listing gives now.
        placeFile("warehouse_edge.json", 20, now - days{31});
        QVERIFY(runTask(m_store->prune()).ok());
        QVERIFY(!QFile::exists(m_dir + "/warehouse_edge.json"));
    }

    void unusableDirectoryFailsSilently_data()
    {
        QTest::addColumn<bool>("underFile");
        QTest::newRow("below a regular file") << true;
        QTest::newRow("no directory from the platform") << false;
    }
    // With a directory that cannot be used, every call still finishes without error, a read serves
    // nothing, and the plain file is left untouched.
    void unusableDirectoryFailsSilently()
    {
        QFETCH(bool, underFile);
        const QString file = m_tmp->path() + "/plain-file";
        QVERIFY(writeRaw(file, "x"));
        OfflineCacheStore store(QStringLiteral("warehouse"), tokenSourceOf(m_holder), m_clock,
                                underFile ? file + "/sub" : QString());
        QVERIFY(runTask(store.saveEntry(ordersUrl, "x", 200, {})).ok());
        const auto read = runTask(store.readEntry(ordersUrl));
        QVERIFY(read.ok() && !*read.value);
        QVERIFY(runTask(store.removeEntry(ordersUrl)).ok());
        QVERIFY(runTask(store.invalidateAfterWrite(base + "/warehouse/orders/1/confirm")).ok());
        QVERIFY(runTask(store.purgeScope("token-a")).ok());
        QVERIFY(runTask(store.prune()).ok());
        QCOMPARE(readRaw(file), QByteArray("x"));
    }

    // Test mode points `QStandardPaths` at a test location, so the check does not touch real
    // application data.
    void defaultDirectoryIsUnderApplicationData()
    {
        QStandardPaths::setTestModeEnabled(true);
        OfflineCacheStore store(QStringLiteral("warehouse"), tokenSourceOf(m_holder));
        QCOMPARE(store.directory(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/talvo_offline_read");
    }
};

// `QTEST_GUILESS_MAIN` runs the tests under a `QCoreApplication`. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestOfflineCacheStore)
#include "tst_OfflineCacheStore.moc"
