/*
 * Exercises SessionStore against an in-memory FakeSecureStore and a ManualClock, so every
 * secure-store write, read, removal and failure can be seen and forced. Each test builds its store
 * through makeStore, which shares the fake store and clock with the test and hands the store a
 * recording purge coroutine in place of its cache purger. Data-driven slots pair a `_data` table
 * with a body that seeds the fake store, runs one SessionStore coroutine to completion through
 * runTask and checks the stored keys, the removal log and the tokens purged. The last test instead
 * uses the store's default purger with a real OfflineCacheStore.
 */
#include "core/Clock.h"
#include "core/IsoTime.h"
#include "offline/OfflineCacheStore.h"
#include "platform/SecureStoreError.h"
#include "service/JsonTypeError.h"
#include "session/SessionStore.h"
#include "support/FakeSecureStore.h"
#include "support/TaskOutcome.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <stdexcept>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;
using Operation = FakeSecureStore::Operation;

namespace {

// Fixed instant the ManualClock starts at; every saved-at time is derived from it, so snapshot
// ages in the tests are exact.
const UtcTime start = UtcTime(std::chrono::sys_days(std::chrono::March / 8 / 2025) + 12h);

// The answer of the service as sign-in gives it (member order as the service writes it).
ordered_json signInAnswer(const char* token = "tok-A")
{
    // ordered_json keeps members in parse order, which the snapshot tests rely on when they
    // compare stored text byte for byte.
    ordered_json answer = ordered_json::parse(R"({
        "user": {"id": 17, "name": "سارة", "status": "active", "roles": ["warehouse_manager"],
                 "permissions": ["orders.view", "inventory.view"], "permissions_authoritative": true,
                 "must_change_password": false},
        "approval": {"organizations": [{"id": 5, "type": "warehouse", "status": "approved", "name": "مذخر النور"}]}
    })");
    // The token is set after parsing so callers can vary it; savedSnapshotIsReadBack passes a
    // different one to show that the token given to saveSnapshot wins.
    answer["token"] = token;
    return answer;
}

} // namespace

// Qt Test fixture; the private slots run in declaration order, and init runs before each of them
// and before each data row.
class TestSessionStore : public QObject
{
    Q_OBJECT

private:
    QCoro::Task<void> purge(QString token)
    {
        m_purged.append(token);
        m_tokenStoredAtPurge.append(m_secure->contains(SessionStore::tokenKey));
        if (m_purgeFails) {
            // Throwing inside the coroutine makes the awaited task fail, which models a purge that
            // cannot finish.
            throw std::runtime_error("disk full");
        }
        co_return;
    }
    // The lambda captures this, so a store made here must not outlive the test object; each test
    // keeps it local.
    std::unique_ptr<SessionStore> makeStore()
    {
        return std::make_unique<SessionStore>(m_secure, m_clock,
                                              [this](QString token) { return purge(std::move(token)); });
    }
    // Collects keys from the fake store's log entries of the form "remove <key>", in removal
    // order; 7 is the length of that prefix.
    QStringList removedKeys() const
    {
        QStringList keys;
        for (const QString& entry : m_secure->log()) {
            if (entry.startsWith(QStringLiteral("remove "))) {
                keys.append(entry.mid(7));
            }
        }
        return keys;
    }
    // Writes all five keys a full session owns; the saved-at time equals the clock's start, so the
    // snapshot counts as freshly saved.
    void storeFullSession(const QString& token)
    {
        m_secure->set(SessionStore::tokenKey, token);
        m_secure->set(SessionStore::snapshotKey, QStringLiteral("{}"));
        m_secure->set(SessionStore::snapshotSavedAtKey, formatIsoUtc(start));
        m_secure->set(SessionStore::accessContextStoreKey, QStringLiteral("warehouse_0"));
        m_secure->set(SessionStore::verifiedLocationKey, QStringLiteral("{}"));
    }

    std::shared_ptr<FakeSecureStore> m_secure;
    std::shared_ptr<ManualClock> m_clock;
    QStringList m_purged;
    QList<bool> m_tokenStoredAtPurge;
    bool m_purgeFails = false;

private slots:
    // Resets shared state before every test and data row, so failures, purges and clock moves
    // never carry over.
    void init()
    {
        m_secure = std::make_shared<FakeSecureStore>();
        m_clock = std::make_shared<ManualClock>(start);
        m_purged.clear();
        m_tokenStoredAtPurge.clear();
        m_purgeFails = false;
    }

    // Rows show the token rule: an existing "token" member keeps its place and gets the new value,
    // and a missing one is appended last; the stored text is compared exactly, so member order and
    // compact serialisation both count.
    void saveSnapshotKeepsOrderAndSetsToken_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("token replaced in place") << QByteArray(R"({"token":"old","user":{"id":3},"extra":[1]})")
                                                 << QByteArray(R"({"token":"tok-A","user":{"id":3},"extra":[1]})");
        QTest::newRow("token appended") << QByteArray(R"({"user":{"id":3},"approval":{}})")
                                        << QByteArray(R"({"user":{"id":3},"approval":{},"token":"tok-A"})");
    }
    void saveSnapshotKeepsOrderAndSetsToken()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, stored);
        auto store = makeStore();
        QVERIFY(runTask(store->saveSnapshot(ordered_json::parse(answer.constData()), QStringLiteral("tok-A"))).ok());
        QCOMPARE(m_secure->value(SessionStore::snapshotKey)->toUtf8(), stored);
        // The saved-at text is the clock's current time in ISO UTC form with milliseconds and a
        // trailing Z.
        QCOMPARE(*m_secure->value(SessionStore::snapshotSavedAtKey), QStringLiteral("2025-03-08T12:00:00.000Z"));
        const UserSession session = SessionStore::parseUserSession(ordered_json::parse(stored.constData()));
        // The stored access-context key must match the key derived from the snapshot as stored.
        QCOMPARE(*m_secure->value(SessionStore::accessContextStoreKey), SessionStore::accessContextKey(session));
    }

    void savedSnapshotIsReadBack()
    {
        auto store = makeStore();
        QVERIFY(runTask(store->saveSnapshot(signInAnswer("from-answer"), QStringLiteral("tok-A"))).ok());
        // Three days is inside the seven-day acceptance window, so the snapshot is still accepted.
        m_clock->advance(3 * 24h);
        const auto read = runTask(store->readSnapshotSession(QStringLiteral("tok-A")));
        QVERIFY(read.ok() && read.value->has_value());
        const UserSession& session = **read.value;
        // The session carries the token passed to saveSnapshot, not the "from-answer" token that
        // was in the answer.
        QCOMPARE(session.token, QStringLiteral("tok-A"));
        QCOMPARE(session.userId, qint64(17));
        QCOMPARE(session.name, QStringLiteral("سارة"));
        QCOMPARE(session.approvedWarehouseId(), std::optional<qint64>(5));
    }

    void saveSnapshotFailureReachesCaller()
    {
        // Failing only the saved-at write shows that saveSnapshot performs that write and passes
        // the SecureStoreError back instead of swallowing it.
        m_secure->failOn(Operation::write, SessionStore::snapshotSavedAtKey);
        auto store = makeStore();
        const auto outcome = runTask(store->saveSnapshot(signInAnswer(), QStringLiteral("tok-A")));
        QVERIFY(outcome.errorAs<SecureStoreError>().has_value());
    }

    // Ages are in microseconds and are subtracted from the start time. Acceptance is inclusive at
    // exactly seven days, and one microsecond more is rejected. Token matching is exact and
    // case-sensitive, while a numeric token matches the same digits as text. Malformed or wrongly
    // typed snapshots are rejected rather than reported as errors.
    void snapshotAcceptance_data()
    {
        QTest::addColumn<QByteArray>("snapshot"); // empty: not stored
        QTest::addColumn<qint64>("ageMicroseconds");
        QTest::addColumn<QString>("savedAtText"); // replaces the age when set; "-" means not stored
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("accepted");

        const QByteArray good = R"({"user":{"id":"17","name":"سارة"},"token":"tok-A"})";
        // 24 × 3600 × 10⁶ = 86,400,000,000 microseconds in a day.
        const qint64 day = 24LL * 3600 * 1000 * 1000;
        const qint64 second = 1000 * 1000;
        const QString tokenA = QStringLiteral("tok-A");
        QTest::newRow("just saved") << good << qint64(0) << QString() << tokenA << true;
        // 7 days minus 3600 seconds gives 6 days 23 hours, inside the window.
        QTest::newRow("6 days 23 hours") << good << (7 * day - 3600 * second) << QString() << tokenA << true;
        QTest::newRow("exactly 7 days") << good << 7 * day << QString() << tokenA << true;
        QTest::newRow("7 days and 1 microsecond") << good << 7 * day + 1 << QString() << tokenA << false;
        QTest::newRow("7 days and 1 second") << good << 7 * day + second << QString() << tokenA << false;
        // A negative age puts the saved time one second after the clock's now, which must be
        // refused.
        QTest::newRow("1 second in the future") << good << -second << QString() << tokenA << false;
        QTest::newRow("another token") << good << qint64(0) << QString() << QStringLiteral("tok-B") << false;
        QTest::newRow("token differs only in case")
            << good << qint64(0) << QString() << QStringLiteral("TOK-A") << false;
        QTest::newRow("snapshot without token")
            << QByteArray(R"({"user":{}})") << qint64(0) << QString() << tokenA << false;
        QTest::newRow("numeric token, same text")
            << QByteArray(R"({"token":12345})") << qint64(0) << QString() << QStringLiteral("12345") << true;
        QTest::newRow("malformed JSON") << QByteArray(R"({"token":"tok-A",)") << qint64(0) << QString() << tokenA
                                        << false;
        QTest::newRow("not an object") << QByteArray(R"(["tok-A"])") << qint64(0) << QString() << tokenA << false;
        QTest::newRow("user of the wrong type")
            << QByteArray(R"({"user":"سارة","token":"tok-A"})") << qint64(0) << QString() << tokenA << false;
        QTest::newRow("organizations of the wrong type")
            << QByteArray(R"({"approval":{"organizations":[5]},"token":"tok-A"})") << qint64(0) << QString() << tokenA
            << false;
        QTest::newRow("saved time unreadable") << good << qint64(0) << QStringLiteral("yesterday") << tokenA << false;
        QTest::newRow("saved time missing") << good << qint64(0) << QStringLiteral("-") << tokenA << false;
        QTest::newRow("snapshot missing") << QByteArray() << qint64(0) << QString() << tokenA << false;
    }
    // Besides the verdict, each row checks that a read never fails the task, writes no key and
    // removes nothing, even when it rejects the snapshot.
    void snapshotAcceptance()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(qint64, ageMicroseconds);
        QFETCH(QString, savedAtText);
        QFETCH(QString, token);
        QFETCH(bool, accepted);

        if (!snapshot.isEmpty()) {
            m_secure->set(SessionStore::snapshotKey, QString::fromUtf8(snapshot));
        }
        // An empty text derives saved-at from the age, "-" leaves it unset, and any other text is
        // stored as it is.
        if (savedAtText.isEmpty()) {
            m_secure->set(SessionStore::snapshotSavedAtKey,
                          formatIsoUtc(start - std::chrono::microseconds(ageMicroseconds)));
        } else if (savedAtText != QStringLiteral("-")) {
            m_secure->set(SessionStore::snapshotSavedAtKey, savedAtText);
        }
        // Keys taken before the read so that the read can be shown to leave storage unchanged.
        const QStringList keysBefore = m_secure->keys();

        auto store = makeStore();
        const auto read = runTask(store->readSnapshotSession(token));
        QVERIFY(read.ok());
        QCOMPARE(read.value->has_value(), accepted);
        if (accepted) {
            QCOMPARE((*read.value)->token, token);
        }
        QCOMPARE(m_secure->keys(), keysBefore);
        QVERIFY(removedKeys().isEmpty());
    }

    void snapshotReadFailureAnswersNothing()
    {
        // Unlike a failed token read, a failed snapshot read is not passed on: the task succeeds
        // with no session.
        m_secure->failOn(Operation::read, SessionStore::snapshotKey);
        auto store = makeStore();
        const auto read = runTask(store->readSnapshotSession(QStringLiteral("tok-A")));
        QVERIFY(read.ok());
        QVERIFY(!read.value->has_value());
    }

    void parseUserSessionFields()
    {
        const UserSession session = SessionStore::parseUserSession(signInAnswer());
        QCOMPARE(session.token, QStringLiteral("tok-A"));
        QCOMPARE(session.userId, qint64(17));
        QCOMPARE(session.name, QStringLiteral("سارة"));
        QCOMPARE(session.status, QStringLiteral("active"));
        QCOMPARE(session.roles, QStringList{"warehouse_manager"});
        QCOMPARE(session.permissions, (QStringList{"orders.view", "inventory.view"}));
        QVERIFY(session.permissionsAuthoritative);
        QVERIFY(!session.mustChangePassword);
        QCOMPARE(session.approvedWarehouseName(), std::optional<QString>(QStringLiteral("مذخر النور")));

        // An empty object gives defaults: no token, id 0, a fixed default name, status "active"
        // and no warehouse.
        const UserSession empty = SessionStore::parseUserSession(ordered_json::object());
        QCOMPARE(empty.token, QString());
        QCOMPARE(empty.userId, qint64(0));
        QCOMPARE(empty.name, QStringLiteral("مستخدم"));
        QCOMPARE(empty.status, QStringLiteral("active"));
        QVERIFY(empty.organizations.empty() && empty.roles.isEmpty() && empty.permissions.isEmpty());
        QVERIFY(!empty.hasApprovedWarehouse());
        QCOMPARE(empty.approvedWarehouseId(), std::nullopt);
    }

    // Reading rules: an id given as digit text is parsed ("0017" gives 17); a fraction or
    // non-numeric text gives 0; a null user counts as absent; the password flag is set only by a
    // JSON boolean true.
    void parseUserSessionReadingRules_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<bool>("mustChange");
        QTest::newRow("id as numeric text") << QByteArray(R"({"user":{"id":"0017"}})") << qint64(17) << false;
        QTest::newRow("id as fraction") << QByteArray(R"({"user":{"id":17.0}})") << qint64(0) << false;
        QTest::newRow("id not numeric") << QByteArray(R"({"user":{"id":"x17"}})") << qint64(0) << false;
        QTest::newRow("user null") << QByteArray(R"({"user":null})") << qint64(0) << false;
        QTest::newRow("flag as text") << QByteArray(R"({"user":{"must_change_password":"true"}})") << qint64(0)
                                      << false;
        QTest::newRow("flag as one") << QByteArray(R"({"user":{"must_change_password":1}})") << qint64(0) << false;
        QTest::newRow("flag true") << QByteArray(R"({"user":{"must_change_password":true}})") << qint64(0) << true;
    }
    void parseUserSessionReadingRules()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, userId);
        QFETCH(bool, mustChange);
        const UserSession session = SessionStore::parseUserSession(ordered_json::parse(answer.constData()));
        QCOMPARE(session.userId, userId);
        QCOMPARE(session.mustChangePassword, mustChange);
    }

    // Each row puts a container of the wrong kind where an object or list is expected;
    // parseUserSession must throw JsonTypeError rather than default the value.
    void parseUserSessionTypeFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("answer is a list") << QByteArray(R"([])");
        QTest::newRow("user is text") << QByteArray(R"({"user":"x"})");
        QTest::newRow("approval is a list") << QByteArray(R"({"approval":[]})");
        QTest::newRow("organizations is text") << QByteArray(R"({"approval":{"organizations":"x"}})");
        // The first element is a valid object and only the second is a number, so every element is
        // type-checked, not just the first.
        QTest::newRow("organization is a number") << QByteArray(R"({"approval":{"organizations":[{},3]}})");
        QTest::newRow("permissions is an object") << QByteArray(R"({"user":{"permissions":{}}})");
    }
    void parseUserSessionTypeFailures()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 SessionStore::parseUserSession(ordered_json::parse(answer.constData())));
    }

    // The first organization whose type is exactly "warehouse" and whose status is exactly
    // "approved" wins. In the first row, ids 1 and 2 fail the match and the text id "12" is parsed
    // to 12, ahead of the later 13.
    void approvedWarehouse_data()
    {
        QTest::addColumn<QByteArray>("organizations");
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::newRow("first approved warehouse after others")
            << QByteArray(R"([{"type":"pharmacy","status":"approved","id":1},{"type":"warehouse","status":"pending",)"
                          R"("id":2},{"type":"warehouse","status":"approved","id":"12"},)"
                          R"({"type":"warehouse","status":"approved","id":13}])")
            << std::optional<qint64>(12);
        QTest::newRow("none approved") << QByteArray(R"([{"type":"warehouse","status":"pending","id":2}])")
                                       << std::optional<qint64>();
        // A list holding "warehouse" and a capitalised "Warehouse" both fail the match, so no
        // warehouse is found.
        QTest::newRow("values compared as strings")
            << QByteArray(R"([{"type":["warehouse"],"status":"approved","id":2},{"type":"Warehouse",)"
                          R"("status":"approved","id":3}])")
            << std::optional<qint64>();
        // An approved warehouse with no id still counts as present, with id 0.
        QTest::newRow("approved without id")
            << QByteArray(R"([{"type":"warehouse","status":"approved"}])") << std::optional<qint64>(0);
    }
    void approvedWarehouse()
    {
        QFETCH(QByteArray, organizations);
        QFETCH(std::optional<qint64>, id);
        ordered_json answer;
        answer["approval"]["organizations"] = ordered_json::parse(organizations.constData());
        const UserSession session = SessionStore::parseUserSession(answer);
        QCOMPARE(session.approvedWarehouseId(), id);
        QCOMPARE(session.hasApprovedWarehouse(), id.has_value());
        // The access-context text starts with the warehouse id, or 0 when none is approved.
        QVERIFY(
            SessionStore::accessContextText(session).startsWith(QStringLiteral("warehouse|%1|").arg(id.value_or(0))));
    }

    // The text is "warehouse|<warehouse id>|<user id>|<authoritative or unverified>" followed by
    // the sorted, de-duplicated permissions; the key is "warehouse_" plus sixteen hex digits
    // derived from that text.
    void accessContextKnownValues_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        const QByteArray org5 = R"("approval":{"organizations":[{"id":5,"type":"warehouse","status":"approved"}]})";
        // Permissions are given as orders then inventory and come out sorted as inventory.view
        // then orders.view.
        QTest::newRow("example") << QByteArray(R"({"user":{"id":17,"permissions_authoritative":true,)"
                                               R"("permissions":["orders.view","inventory.view"]},)" +
                                               org5 + "}")
                                 << QStringLiteral("warehouse|5|17|authoritative|inventory.view|orders.view")
                                 << QStringLiteral("warehouse_ab8ce86d7df02521");
        // Sorting is by UTF-16 code unit, so "Z" (0x5A) comes before "a" (0x61), which comes
        // before Arabic letters. The repeated "a.view" appears once, an absent warehouse gives 0,
        // and a missing authoritative flag gives "unverified".
        QTest::newRow("code-unit order, duplicates dropped, no warehouse")
            << QStringLiteral(R"({"user":{"id":17,"permissions":["طلبات","a.view","Z.view","a.view"]}})").toUtf8()
            << QStringLiteral("warehouse|0|17|unverified|Z.view|a.view|طلبات")
            << QStringLiteral("warehouse_0556471bb5869b8a");
    }
    void accessContextKnownValues()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(QString, key);
        const UserSession session = SessionStore::parseUserSession(ordered_json::parse(answer.constData()));
        QCOMPARE(SessionStore::accessContextText(session), text);
        QCOMPARE(SessionStore::accessContextKey(session), key);
    }

    // The key ignores name, roles, token, permission order and duplicate permissions, but changes
    // with the authoritative flag, the warehouse id or the set of permissions.
    void accessContextFollowsIdentityOnly()
    {
        const UserSession base = SessionStore::parseUserSession(signInAnswer());
        const QString key = SessionStore::accessContextKey(base);

        UserSession reordered = base;
        reordered.permissions = QStringList{"inventory.view", "orders.view", "inventory.view"};
        reordered.name = QStringLiteral("اسم آخر");
        reordered.roles.clear();
        QCOMPARE(SessionStore::accessContextKey(reordered.withToken(QStringLiteral("other"))), key);

        UserSession unverified = base;
        unverified.permissionsAuthoritative = false;
        QVERIFY(SessionStore::accessContextKey(unverified) != key);

        UserSession otherWarehouse = base;
        // Organizations are kept as JSON objects, so editing the id here changes the warehouse the
        // key is built from.
        otherWarehouse.organizations.front()["id"] = 6;
        QVERIFY(SessionStore::accessContextKey(otherWarehouse) != key);

        UserSession morePermissions = base;
        morePermissions.permissions.append(QStringLiteral("finance.view"));
        QVERIFY(SessionStore::accessContextKey(morePermissions) != key);
    }

    // A purge happens only when a key is stored and it differs from the session's key. Nothing
    // stored, as on a first sign-in, or the same key, purges nothing. A failing purge still leaves
    // the call successful.
    void checkAccessContext_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored; "=" the session's own key
        QTest::addColumn<bool>("purgeFails");
        QTest::addColumn<bool>("purged");
        QTest::newRow("nothing stored") << QString() << false << false;
        QTest::newRow("same identity") << QStringLiteral("=") << false << false;
        QTest::newRow("identity changed") << QStringLiteral("warehouse_0000000000000000") << false << true;
        QTest::newRow("identity changed, purge fails") << QStringLiteral("warehouse_0000000000000000") << true << true;
    }
    void checkAccessContext()
    {
        QFETCH(QString, stored);
        QFETCH(bool, purgeFails);
        QFETCH(bool, purged);
        const UserSession session = SessionStore::parseUserSession(signInAnswer());
        if (!stored.isEmpty()) {
            m_secure->set(SessionStore::accessContextStoreKey,
                          stored == QStringLiteral("=") ? SessionStore::accessContextKey(session) : stored);
        }
        m_purgeFails = purgeFails;
        auto store = makeStore();
        QVERIFY(runTask(store->checkAccessContext(QStringLiteral("tok-A"), session)).ok());
        // The purger receives the token passed to checkAccessContext.
        QCOMPARE(m_purged, purged ? QStringList{"tok-A"} : QStringList());
    }

    // Whenever the given token is non-empty, its cache is purged. The five keys are erased in
    // every row except the one where a different, non-empty token is stored, so a newer sign-in's
    // storage survives an older session's sign-out.
    void clearStoredSession_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored"); // "-": no token stored
        QTest::addColumn<bool>("purged");
        QTest::addColumn<bool>("erased");
        QTest::newRow("same token") << QStringLiteral("tok-A") << QStringLiteral("tok-A") << true << true;
        QTest::newRow("empty token given") << QString() << QStringLiteral("tok-A") << false << true;
        QTest::newRow("newer sign-in stored") << QStringLiteral("tok-A") << QStringLiteral("tok-B") << true << false;
        QTest::newRow("empty token stored") << QStringLiteral("tok-A") << QString() << true << true;
        QTest::newRow("no token stored") << QStringLiteral("tok-A") << QStringLiteral("-") << true << true;
    }
    void clearStoredSession()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QFETCH(bool, purged);
        QFETCH(bool, erased);
        storeFullSession(stored);
        if (stored == QStringLiteral("-")) {
            m_secure->clearLog();
            // Removing only the token key models a store that holds the other four session keys
            // but no token.
            runTask(m_secure->remove(SessionStore::tokenKey));
        }
        // The log is cleared so removedKeys sees only removals made by clearStoredSession.
        m_secure->clearLog();
        auto store = makeStore();
        QVERIFY(runTask(store->clearStoredSession(given)).ok());
        QCOMPARE(m_purged, purged ? QStringList{given} : QStringList());
        if (erased) {
            // The token is gone before the purge, so no save of the ending session lands after it.
            QVERIFY(!m_tokenStoredAtPurge.contains(true));
            // The token goes first, then the snapshot, saved-at time, access context and verified
            // location, in exactly this order.
            QCOMPARE(removedKeys(),
                     (QStringList{SessionStore::tokenKey, SessionStore::snapshotKey, SessionStore::snapshotSavedAtKey,
                                  SessionStore::accessContextStoreKey, SessionStore::verifiedLocationKey}));
            QVERIFY(m_secure->keys().isEmpty());
        } else {
            QVERIFY(removedKeys().isEmpty());
            // The newer session's five keys are all left in place.
            QCOMPARE(m_secure->keys().size(), 5);
        }
    }

    void clearStoredSessionFailures()
    {
        // Neither a failed purge nor a failed deletion of the location record stops the sign-out.
        storeFullSession(QStringLiteral("tok-A"));
        m_purgeFails = true;
        m_secure->failOn(Operation::remove, SessionStore::verifiedLocationKey);
        auto store = makeStore();
        QVERIFY(runTask(store->clearStoredSession(QStringLiteral("tok-A"))).ok());
        // Only the location record whose removal failed is left behind.
        QCOMPARE(m_secure->keys(), QStringList{SessionStore::verifiedLocationKey});

        // A failed deletion of a session key ends it and reaches the caller.
        storeFullSession(QStringLiteral("tok-A"));
        // The earlier location failure is cleared so that only the snapshot removal fails in this
        // second part.
        m_secure->clearFailures();
        m_secure->failOn(Operation::remove, SessionStore::snapshotKey);
        const auto outcome = runTask(store->clearStoredSession(QStringLiteral("tok-A")));
        QVERIFY(outcome.errorAs<SecureStoreError>().has_value());
        // The token was removed before the failing snapshot removal, so the session has ended
        // anyway.
        QVERIFY(!m_secure->contains(SessionStore::tokenKey));
        // The saved-at time, which comes after the snapshot in removal order, is still stored, so
        // removal stops at the first failing session key.
        QVERIFY(m_secure->contains(SessionStore::snapshotSavedAtKey));
    }

    void tokenReadsAndWritesGoToTheSecureStore()
    {
        auto store = makeStore();
        QVERIFY(runTask(store->writeToken(QStringLiteral("tok-A"))).ok());
        // tokenSource returns a callable; calling it reads the current token from the secure
        // store.
        QCOMPARE(*runTask(store->tokenSource()()).value, std::optional<QString>(QStringLiteral("tok-A")));
        m_secure->failOn(Operation::read, SessionStore::tokenKey);
        // A failed token read reaches the caller as SecureStoreError, unlike a failed snapshot
        // read.
        QVERIFY(runTask(store->readToken()).errorAs<SecureStoreError>().has_value());
    }

    // The default purger removes the token's files from the real warehouse cache and leaves other tokens' files.
    void defaultPurgerClearsOnlyThatTokensCache()
    {
        // Test mode points QStandardPaths at test-only folders, so the real cache written here is
        // not the user's.
        QStandardPaths::setTestModeEnabled(true);
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-A"));
        // Built without a clock or purger, so the store's default purger runs.
        SessionStore store(m_secure);
        // The cache asks the store's token source for the current token, so entries are kept per
        // token.
        OfflineCacheStore cache(QStringLiteral("warehouse"), store.tokenSource());
        const QString dashboard = QStringLiteral("https://api.example/api/v1/warehouse/dashboard");
        QVERIFY(runTask(cache.saveEntry(dashboard, "{\"a\":1}", 200, {})).ok());
        // Switching the stored token makes the second save land in tok-B's entry instead of
        // overwriting tok-A's.
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-B"));
        QVERIFY(runTask(cache.saveEntry(dashboard, "{\"b\":2}", 200, {})).ok());
        QVERIFY(runTask(cache.readEntry(dashboard)).value->has_value());
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-A"));
        QVERIFY(runTask(cache.readEntry(dashboard)).value->has_value());
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-B"));

        // tok-B is the stored (newer) session, so only tok-A's cache goes.
        QVERIFY(runTask(store.clearStoredSession(QStringLiteral("tok-A"))).ok());
        // tok-B's entry survives the sign-out.
        QVERIFY(runTask(cache.readEntry(dashboard)).value->has_value());
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-A"));
        // With tok-A stored again, its entry is gone.
        QVERIFY(!runTask(cache.readEntry(dashboard)).value->has_value());

        // Removes the cache folder so later runs start empty.
        QDir(cache.directory()).removeRecursively();
    }
};

// Runs the tests under a non-GUI application object, which the coroutines and QStandardPaths need.
QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_SessionStore.moc"
