/*
 * Tests the demo service's sign-in, session, sign-out and password endpoints by sending real HTTP
 * requests through DemoService. They also read its SQLite file directly to see how tokens and
 * passwords are stored. One service and one database, made in initTestCase, serve the whole class,
 * so state carries from one test to the next. Qt Test runs the slots in the order they are
 * declared, and several tests depend on that order: the temporary account's password is changed on
 * the shared database, and throttling is tested last. The two hashing tests start their own
 * service, each on its own database.
 */
#include "DemoService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvo::demo::test;

namespace {

// These accounts must already exist in a fresh database; the tests sign in with them and never
// create them.
const std::string kPharmacistPhone = "07702345678";
const std::string kPharmacistPassword = "Zainab@2025";
const std::string kTemporaryPhone = "07703456789";
const std::string kTemporaryPassword = "Temp@4567";
const std::string kSuspendedPhone = "07704567890";
const std::string kPendingPhone = "07811234567";
const std::string kPendingPassword = "Nakheel@2025";

} // namespace

class TestDemoAuth : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so m_service stops its process before m_dir deletes
    // the directory holding the database.
    QTemporaryDir m_dir;
    std::string m_dbPath;
    DemoService m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Stored as std::string because it is both passed to --db and given later to queryTexts.
        m_dbPath = m_dir.filePath(QStringLiteral("demo.sqlite")).toStdString();
        QVERIFY(m_service.start({QStringLiteral("--db"), QString::fromStdString(m_dbPath)}));
    }

    void signInAnswersTheSessionShape()
    {
        // The phone has spaces on both sides, so a 200 shows the service trims it before the
        // lookup.
        const HttpReply reply = m_service.api(
            "POST", "/auth/login",
            Json{{"phone", "  07701234567 "}, {"password", DemoService::kManagerPassword}, {"device_name", "t"}});
        QCOMPARE(reply.status, 200);
        const Json& j = reply.json;
        // Requires a text token of at least 40 characters.
        QVERIFY(j["token"].is_string() && j["token"].get<std::string>().size() >= 40);
        const Json& user = j["user"];
        QVERIFY(user["id"].is_number_integer());
        QVERIFY(user["name"].is_string());
        QCOMPARE(user["status"].get<std::string>(), std::string("active"));
        QVERIFY(user["roles"].is_array() && !user["roles"].empty() && user["roles"][0].is_string());
        QVERIFY(user["permissions"].is_array() && user["permissions"][0].is_string());
        // Comparing against Json(true) checks both the type and the value; a string "true" or the
        // number 1 would fail.
        QVERIFY((user["permissions_authoritative"]) == (Json(true)));
        QVERIFY((user["must_change_password"]) == (Json(false)));
        const Json& orgs = j["approval"]["organizations"];
        // This account must belong to exactly one organization.
        QVERIFY(orgs.is_array() && orgs.size() == 1);
        QVERIFY(orgs[0]["id"].is_number_integer());
        QCOMPARE(orgs[0]["type"].get<std::string>(), std::string("warehouse"));
        QCOMPARE(orgs[0]["status"].get<std::string>(), std::string("approved"));
        QVERIFY(orgs[0]["name"].is_string());
    }

    void refusedSignIn_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // Each row holds a raw body, the expected status, the key expected under "errors", and the
        // first message firstError must return. The wrong-password and unknown-phone rows expect
        // the same field and the same message.
        QTest::newRow("wrong password") << QByteArray(R"({"phone":"07701234567","password":"nope"})") << 422 << "phone"
                                        << QString("رقم الهاتف أو كلمة المرور غير صحيحة.");
        QTest::newRow("unknown phone") << QByteArray(R"({"phone":"07000000000","password":"Rafidain@2025"})") << 422
                                       << "phone" << QString("رقم الهاتف أو كلمة المرور غير صحيحة.");
        QTest::newRow("missing phone") << QByteArray(R"({"password":"x"})") << 422 << "phone"
                                       << QString("حقل رقم الهاتف مطلوب.");
        QTest::newRow("blank password") << QByteArray(R"({"phone":"07701234567","password":"  "})") << 422 << "password"
                                        << QString("حقل كلمة المرور مطلوب.");
        QTest::newRow("phone as number") << QByteArray(R"({"phone":7701234567,"password":"x"})") << 422 << "phone"
                                         << QString("يجب أن يكون رقم الهاتف نصاً.");
        QTest::newRow("suspended account") << QByteArray(R"({"phone":"07704567890","password":"Sara@2025"})") << 422
                                           << "phone" << QString("تم إيقاف هذا الحساب. راجع مدير المذخر.");
        // A malformed body, a non-object body and a deeply nested body are all reported under the
        // "body" field, with one shared message.
        QTest::newRow("malformed JSON") << QByteArray("{\"phone\":") << 422 << "body"
                                        << QString("صيغة بيانات الطلب غير صالحة.");
        QTest::newRow("array body") << QByteArray(R"([1,2])") << 422 << "body"
                                    << QString("صيغة بيانات الطلب غير صالحة.");
        // 4000 opening brackets: nesting far beyond any real body.
        QTest::newRow("deep nesting") << QByteArray(4000, char(0x5b)) << 422 << "body"
                                      << QString("صيغة بيانات الطلب غير صالحة.");
    }

    void refusedSignIn()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // apiRaw sends the bytes unchanged, so malformed JSON reaches the service as written.
        const HttpReply reply = m_service.apiRaw("POST", "/auth/login", body.toStdString());
        QCOMPARE(reply.status, status);
        QVERIFY(reply.json.is_object());
        QVERIFY(reply.json["message"].is_string());
        QVERIFY(reply.json["errors"].is_object());
        QVERIFY(reply.json["errors"].contains(field.toStdString()));
        // Even for a refusal, firstError takes the first field's first message from "errors".
        QCOMPARE(QString::fromStdString(reply.firstError()), message);
        QVERIFY(!reply.json.contains("token"));
    }

    void oversizedBodyIsRefusedWithTheErrorConvention()
    {
        // The phone value alone is 204800 digit characters, with 12 more bytes of JSON around it;
        // the test expects 413 and the usual JSON error shape, not a closed connection.
        const std::string big = "{\"phone\":\"" + std::string(200 * 1024, '1') + "\"}";
        const HttpReply reply = m_service.apiRaw("POST", "/auth/login", big);
        QCOMPARE(reply.status, 413);
        QVERIFY(reply.json.is_object() && reply.json["message"].is_string());
    }

    void protectedEndpointsNeedAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        // An empty token sends no Authorization header, because send adds one only for a non-empty
        // token.
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QString("tlv_0000000000000000000000000000000000000000000000000000000000000000");
        QTest::newRow("sql text") << QString("' OR '1'='1");
    }

    void protectedEndpointsNeedAValidToken()
    {
        QFETCH(QString, token);
        // Every token row is checked against each of these four endpoints, and each must answer
        // 401.
        for (const char* path : {"/auth/me", "/auth/profile", "/warehouse/dashboard", "/notifications"}) {
            const HttpReply reply = m_service.api("GET", path, std::nullopt, token.toStdString());
            QCOMPARE(reply.status, 401);
            QVERIFY(reply.json.is_object() && reply.json["message"].is_string());
        }
    }

    void meAndProfileDescribeTheSignedInUser()
    {
        const std::string token = m_service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!token.empty());
        const HttpReply me = m_service.api("GET", "/auth/me", std::nullopt, token);
        QCOMPARE(me.status, 200);
        QVERIFY(me.json["user"].is_object());
        QVERIFY(me.json["approval"]["organizations"].is_array());
        // A token is returned only at sign-in, never by /auth/me.
        QVERIFY(!me.json.contains("token"));

        const HttpReply profile = m_service.api("GET", "/auth/profile", std::nullopt, token);
        QCOMPARE(profile.status, 200);
        const Json& user = profile.json["user"];
        QVERIFY(user["name"].is_string());
        QCOMPARE(user["phone"].get<std::string>(), std::string(DemoService::kManagerPhone));
        QVERIFY(user["email"].is_string());
        QVERIFY(user["roles"].is_array());
        QVERIFY((user["must_change_password"]) == (Json(false)));
    }

    void signOutRevokesOnlyThatToken()
    {
        const std::string first = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        const std::string second = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        // Two sign-ins to the same account must give two different tokens.
        QVERIFY(!first.empty() && !second.empty() && first != second);
        QCOMPARE(m_service.api("POST", "/auth/logout", std::nullopt, first).status, 200);
        QCOMPARE(m_service.api("GET", "/auth/me", std::nullopt, first).status, 401);
        QCOMPARE(m_service.api("GET", "/auth/me", std::nullopt, second).status, 200);
        // Signing out the second token leaves no live pharmacist tokens. Without it, the next test
        // would count three other devices instead of two.
        QCOMPARE(m_service.api("POST", "/auth/logout", std::nullopt, second).status, 200);
    }

    void signOutOfOtherDevicesCountsThem()
    {
        const std::string keep = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        const std::string other1 = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        const std::string other2 = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        // Sends an empty JSON object as the body.
        const HttpReply reply = m_service.api("POST", "/auth/logout-other-devices", Json::object(), keep);
        QCOMPARE(reply.status, 200);
        QVERIFY((reply.json["revoked_tokens"]) == (Json(2)));
        QCOMPARE(m_service.api("GET", "/auth/me", std::nullopt, other1).status, 401);
        QCOMPARE(m_service.api("GET", "/auth/me", std::nullopt, other2).status, 401);
        QCOMPARE(m_service.api("GET", "/auth/me", std::nullopt, keep).status, 200);
        const HttpReply again = m_service.api("POST", "/auth/logout-other-devices", Json::object(), keep);
        // A repeated call finds no other tokens left, so the count reflects only tokens still
        // live.
        QVERIFY((again.json["revoked_tokens"]) == (Json(0)));
    }

    void refusedPasswordChange_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // Columns are the current password, the new password and the confirmation, then the error
        // key and the expected first message.
        QTest::newRow("wrong current") << "wrong-one"
                                       << "NewPass@2025"
                                       << "NewPass@2025"
                                       << "current_password" << QString("كلمة المرور الحالية غير صحيحة.");
        QTest::newRow("seven characters")
            << "Zainab@2025"
            << "1234567"
            << "1234567"
            << "password" << QString("يجب أن تتكون كلمة المرور الجديدة من 8 أحرف على الأقل.");
        QTest::newRow("confirmation differs") << "Zainab@2025"
                                              << "NewPass@2025"
                                              << "NewPass@2025 "
                                              << "password" << QString("تأكيد كلمة المرور غير مطابق.");
        QTest::newRow("same as current") << "Zainab@2025"
                                         << "Zainab@2025"
                                         << "Zainab@2025"
                                         << "password" << QString("يجب أن تختلف كلمة المرور الجديدة عن الحالية.");
    }

    void refusedPasswordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // Each row signs in again; these tokens are never signed out, which no later test in the
        // shared service depends on.
        const std::string token = m_service.signIn(kPharmacistPhone, kPharmacistPassword);
        const HttpReply reply = m_service.api("PUT", "/auth/password",
                                              Json{{"current_password", current.toStdString()},
                                                   {"password", password.toStdString()},
                                                   {"password_confirmation", confirmation.toStdString()}},
                                              token);
        QCOMPARE(reply.status, 422);
        QVERIFY(reply.json["errors"].contains(field.toStdString()));
        QCOMPARE(QString::fromStdString(reply.firstError()), message);
        // A refused change must leave the old password working.
        QVERIFY(!m_service.signIn(kPharmacistPhone, kPharmacistPassword).empty());
    }

    void temporaryPasswordGatesWorkUntilChanged()
    {
        const std::string token = m_service.signIn(kTemporaryPhone, kTemporaryPassword);
        QVERIFY(!token.empty());
        const HttpReply me = m_service.api("GET", "/auth/me", std::nullopt, token);
        QVERIFY((me.json["user"]["must_change_password"]) == (Json(true)));
        // /auth/me stays reachable, but business endpoints answer 403 while a password change is
        // still required.
        const HttpReply blocked = m_service.api("GET", "/warehouse/orders", std::nullopt, token);
        QCOMPARE(blocked.status, 403);
        QVERIFY(!blocked.firstError().empty());

        const HttpReply changed = m_service.api("PUT", "/auth/password",
                                                Json{{"current_password", kTemporaryPassword},
                                                     {"password", "Store@2026x"},
                                                     {"password_confirmation", "Store@2026x"}},
                                                token);
        QCOMPARE(changed.status, 200);
        // The same token works fully once the password is changed; the service does not ask for a
        // new sign-in.
        QVERIFY((m_service.api("GET", "/auth/me", std::nullopt, token).json["user"]["must_change_password"]) ==
                (Json(false)));
        QCOMPARE(m_service.api("GET", "/warehouse/orders", std::nullopt, token).status, 200);
        // This changes the shared database for good: later tests on m_service cannot sign in with
        // the temporary password, so cheapHashesAreCheckedTheSameWay uses its own database for
        // that account.
        QVERIFY(m_service.signIn(kTemporaryPhone, kTemporaryPassword).empty());
        QVERIFY(!m_service.signIn(kTemporaryPhone, "Store@2026x").empty());
    }

    void pendingWarehouseSeesNoBusinessData()
    {
        const std::string token = m_service.signIn(kPendingPhone, kPendingPassword);
        QVERIFY(!token.empty());
        const HttpReply me = m_service.api("GET", "/auth/me", std::nullopt, token);
        // The token is valid and /auth/me works, but every business endpoint below answers 403
        // while the organization is pending.
        QCOMPARE(me.json["approval"]["organizations"][0]["status"].get<std::string>(), std::string("pending"));
        for (const char* path : {"/warehouse/dashboard", "/warehouse/orders", "/warehouse/products", "/team"})
            QCOMPARE(m_service.api("GET", path, std::nullopt, token).status, 403);
    }

    void secretsAreStoredOnlyAsDigestsAndHashes()
    {
        const std::string token = m_service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        // The file is opened read-only while the service keeps it open.
        const auto digests = DemoService::queryTexts(m_dbPath, "SELECT digest FROM access_tokens");
        QVERIFY(!digests.empty());
        for (const std::string& digest : digests)
            QVERIFY(digest.find(token.substr(4)) == std::string::npos && digest != token);
        for (const std::string& hash : DemoService::queryTexts(m_dbPath, "SELECT password_hash FROM users")) {
            // rfind with position 0 is a starts-with test, here for the argon2id prefix.
            QVERIFY(hash.rfind("$argon2id$", 0) == 0);
            QVERIFY(hash.find("Rafidain") == std::string::npos);
        }
    }

    // 16 MiB and two passes unless the service is told to hash cheaply.
    void standardHashesUnlessToldOtherwise()
    {
        // standard is declared after dir, so its process is stopped before the directory is
        // removed.
        QTemporaryDir dir;
        const std::string dbPath = dir.filePath(QStringLiteral("standard.sqlite")).toStdString();
        DemoService standard;
        QVERIFY(standard.start({QStringLiteral("--db"), QString::fromStdString(dbPath)},
                               DemoService::PasswordHashes::standard));
        for (const std::string& hash : DemoService::queryTexts(dbPath, "SELECT password_hash FROM users"))
            QVERIFY2(hash.rfind("$argon2id$v=19$m=16384,t=2,p=1$", 0) == 0, hash.c_str());
        QVERIFY(!standard.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword).empty());
        // A password close to the real one must still be refused.
        QVERIFY(standard.signIn(DemoService::kManagerPhone, "Rafidain@2026").empty());

        // A database hashed at the standard cost still signs in once the service hashes cheaply.
        standard.stop();
        // Restarting with the default, cheap hashing keeps the stored standard-cost hashes and
        // still checks them correctly.
        QVERIFY(standard.start({QStringLiteral("--db"), QString::fromStdString(dbPath)}));
        QVERIFY(!standard.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword).empty());
        QVERIFY(standard.signIn(DemoService::kManagerPhone, "Rafidain@2026").empty());
    }

    // The option the test programs start the service with (this one's other functions included): the hashes are
    // still argon2id, only cheaper, and a password is checked against them as against any other.
    void cheapHashesAreCheckedTheSameWay()
    {
        QTemporaryDir dir;
        const std::string dbPath = dir.filePath(QStringLiteral("cheap.sqlite")).toStdString();
        DemoService cheap;
        // Starting with no hashing argument selects the cheap hashes.
        QVERIFY(cheap.start({QStringLiteral("--db"), QString::fromStdString(dbPath)}));
        for (const std::string& hash : DemoService::queryTexts(dbPath, "SELECT password_hash FROM users"))
            QVERIFY2(hash.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0) == 0, hash.c_str());
        QVERIFY(!cheap.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword).empty());
        QVERIFY(cheap.signIn(DemoService::kManagerPhone, "Rafidain@2026").empty());
        // An empty password is refused as well.
        QVERIFY(cheap.signIn(DemoService::kManagerPhone, "").empty());

        // A password set later is hashed the same cheap way, and only the new one signs in.
        const std::string temporary = cheap.signIn(kTemporaryPhone, kTemporaryPassword);
        QVERIFY(!temporary.empty());
        const HttpReply changed = cheap.api("PUT", "/auth/password",
                                            Json{{"current_password", kTemporaryPassword},
                                                 {"password", "Jasim@2026x"},
                                                 {"password_confirmation", "Jasim@2026x"}},
                                            temporary);
        QVERIFY2(changed.status == 200, changed.body.c_str());
        QVERIFY(cheap.signIn(kTemporaryPhone, kTemporaryPassword).empty());
        QVERIFY(!cheap.signIn(kTemporaryPhone, "Jasim@2026x").empty());
        const auto changedHash =
            DemoService::queryTexts(dbPath, "SELECT password_hash FROM users WHERE phone = '" + kTemporaryPhone + "'");
        // The phone must match exactly one user.
        QCOMPARE(changedHash.size(), std::size_t(1));
        QVERIFY2(changedHash.front().rfind("$argon2id$v=19$m=8,t=1,p=1$", 0) == 0, changedHash.front().c_str());

        // And the cheap hashes still sign in once the service runs at the standard cost again.
        cheap.stop();
        // The same object is restarted on the same file, now at the standard cost.
        QVERIFY(cheap.start({QStringLiteral("--db"), QString::fromStdString(dbPath)},
                            DemoService::PasswordHashes::standard));
        QVERIFY(!cheap.signIn(kTemporaryPhone, "Jasim@2026x").empty());
        QVERIFY(cheap.signIn(kTemporaryPhone, kTemporaryPassword).empty());
    }

    void repeatedFailuresAreThrottled()
    {
        // The phone belongs to no account, and the body has no device_name.
        const Json wrong{{"phone", "07799999999"}, {"password", "guess"}};
        int last = 0;
        for (int i = 0; i < 11; ++i)
            last = m_service.api("POST", "/auth/login", wrong).status;
        // This runs last in the class, so any throttling it triggers cannot affect the other tests
        // on m_service.
        QCOMPARE(last, 429);
    }
};

// A QCoreApplication without a GUI is enough, since the tests only drive a process, HTTP and
// SQLite.
QTEST_GUILESS_MAIN(TestDemoAuth)
#include "tst_DemoAuth.moc"
