/*
 * Exercises AccountService and TeamService against a LoopbackHttpServer. Each test scripts an
 * answer for a method and path, runs the service coroutine to completion with runTask, and then
 * checks the decoded value or error together with the request the server recorded. init clears the
 * scripts and the request log before every test, so indexes such as requests().at(0) always refer
 * to the current test's traffic. Data-driven rows cover how absent, null or mistyped JSON members
 * fall back to defaults, and how body fields are trimmed, kept or sent as null. Two token sources,
 * one yielding a fixed token and one yielding none, decide whether anything is sent at all.
 */
#include "service/AccountService.h"
#include "service/ApiException.h"
#include "service/JsonTypeError.h"
#include "service/TeamService.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QTest>

// Needed so the email column and QFETCH can hold std::optional<QString>.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace talvo;
using namespace talvo::test;

namespace {

// Always yields "tok-S", which the tests expect to see as "Bearer tok-S".
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return std::optional<QString>(QStringLiteral("tok-S"));
}

// Yields no token, which makes every service call fail before any request is sent.
QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}


// Type "warehouse" and id 5. These show up as the query of the member list and as the head of the
// creation body below.
const TeamService::Organization warehouse5{QStringLiteral("warehouse"), 5};

} // namespace

// The direct services of the account security page and of the staff page, against a loopback service.
class TestAccountAndTeamServices : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    QString base() const { return m_server.url(QStringLiteral("/api/v1")).toString(); }

private slots:
    void init()
    {
        m_server.clearScripts();
        m_server.clearRequests();
    }

    void profileFallbacks_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("mustChange");
        // Every member is present, so each one maps straight through, including both roles and a
        // true must_change_password.
        QTest::newRow("complete") << QByteArray(R"({"user":{"name":"زينب","phone":"0770","email":"z@x.iq",)"
                                                R"("roles":["warehouse_manager","warehouse_pharmacist"],)"
                                                R"("must_change_password":true}})")
                                  << "زينب"
                                  << "0770" << std::optional<QString>(QStringLiteral("z@x.iq"))
                                  << QStringList{"warehouse_manager", "warehouse_pharmacist"} << true;
        // An empty user object yields the fallback name, an empty phone, no email, no roles and
        // false.
        QTest::newRow("empty user") << QByteArray(R"({"user":{}})") << "مستخدم"
                                    << "" << std::optional<QString>() << QStringList() << false;
        // Null members fall back like absent ones. must_change_password given as the string "true"
        // is not taken as a boolean and ends up false.
        QTest::newRow("null members") << QByteArray(R"({"user":{"name":null,"email":null,"roles":null,)"
                                                    R"("must_change_password":"true"}})")
                                      << "مستخدم"
                                      << "" << std::optional<QString>() << QStringList() << false;
        // A non-string role is kept by its text form, so 7 becomes "7".
        QTest::newRow("roles by their text form") << QByteArray(R"({"user":{"roles":["a",7]}})") << "مستخدم"
                                                  << "" << std::optional<QString>() << QStringList{"a", "7"} << false;
    }

    void profileFallbacks()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(std::optional<QString>, email);
        QFETCH(QStringList, roles);
        QFETCH(bool, mustChange);
        m_server.route("GET", "/api/v1/auth/profile", ScriptedAnswer::json(200, answer));
        AccountService service(base(), storedToken);
        const auto outcome = runTask(service.getProfile());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->name, name);
        QCOMPARE(outcome.value->phone, phone);
        QCOMPARE(outcome.value->email, email);
        QCOMPARE(outcome.value->roles, roles);
        QCOMPARE(outcome.value->mustChangePassword, mustChange);
        // The stored token goes out as a Bearer authorization header.
        QCOMPARE(m_server.requests().at(0).header("authorization"), QByteArray("Bearer tok-S"));
    }

    // The user member must be a JSON object. When it is absent, null or a string, the result is a
    // JsonTypeError instead of an ApiException carrying a message.
    void profileWithoutUserObjectIsAFaultNotAMessage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("absent") << QByteArray(R"({"name":"x"})");
        QTest::newRow("null") << QByteArray(R"({"user":null})");
        QTest::newRow("text") << QByteArray(R"({"user":"x"})");
    }

    void profileWithoutUserObjectIsAFaultNotAMessage()
    {
        QFETCH(QByteArray, answer);
        m_server.route("GET", "/api/v1/auth/profile", ScriptedAnswer::json(200, answer));
        AccountService service(base(), storedToken);
        const auto outcome = runTask(service.getProfile());
        QVERIFY(outcome.errorAs<JsonTypeError>());
    }

    // Password texts are sent untrimmed, leading and trailing spaces included, with the members in
    // the order current_password, password, password_confirmation.
    void passwordChangeSendsTheTextsAsTyped()
    {
        m_server.route("PUT", "/api/v1/auth/password", ScriptedAnswer::json(200, R"({"message":"ok"})"));
        AccountService service(base(), storedToken);
        QVERIFY(runTask(service.changePassword(QStringLiteral(" old "), QStringLiteral("new pass "),
                                               QStringLiteral("new pass ")))
                    .ok());
        QCOMPARE(m_server.requestCount(), 1);
        const RecordedRequest& request = m_server.requests().at(0);
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.body, QByteArray(R"({"current_password":" old ","password":"new pass ",)"
                                          R"("password_confirmation":"new pass "})"));
    }

    // On a 422, the first message of the errors object replaces the general "message" text.
    void refusedPasswordChangeCarriesTheFirstValidationError()
    {
        m_server.route("PUT", "/api/v1/auth/password",
                       ScriptedAnswer::json(422, R"({"message":"عام","errors":{"current_password":["خطأ أول"]}})"));
        AccountService service(base(), storedToken);
        const auto outcome = runTask(service.changePassword("a", "bbbbbbbb", "bbbbbbbb"));
        QCOMPARE(outcome.errorAs<ApiException>()->message(), QStringLiteral("خطأ أول"));
    }

    // revoked_tokens is read as a number, as a numeric string ("2" gives 2), or as 0 when it is
    // absent.
    void logoutOtherDevicesCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("count");
        QTest::newRow("three") << QByteArray(R"({"revoked_tokens":3})") << qint64(3);
        QTest::newRow("as text") << QByteArray(R"({"revoked_tokens":"2"})") << qint64(2);
        QTest::newRow("absent") << QByteArray(R"({"message":"x"})") << qint64(0);
    }

    void logoutOtherDevicesCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, count);
        m_server.route("POST", "/api/v1/auth/logout-other-devices", ScriptedAnswer::json(200, answer));
        AccountService service(base(), storedToken);
        const auto outcome = runTask(service.logoutOtherDevices());
        QCOMPARE(outcome.value, std::optional<qint64>(count));
        // The POST carries an empty JSON object as its body.
        QCOMPARE(m_server.requests().at(0).body, QByteArray("{}"));
    }

    // With no token, each call fails with ApiClient::sessionExpiredMessage and the server records
    // no request at all.
    void withoutATokenNothingIsSent()
    {
        AccountService account(base(), noToken);
        TeamService team(base(), noToken);
        QCOMPARE(runTask(account.getProfile()).errorAs<ApiException>()->message(), ApiClient::sessionExpiredMessage);
        QCOMPARE(runTask(account.logoutOtherDevices()).errorAs<ApiException>()->message(),
                 ApiClient::sessionExpiredMessage);
        QCOMPARE(runTask(team.listTeamMembers(warehouse5)).errorAs<ApiException>()->message(),
                 ApiClient::sessionExpiredMessage);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void membersAreReadWithTheirFallbacks()
    {
        // The first member gives membership_id as the string "9". The second has only an id. The
        // third has status on_leave.
        m_server.route("GET", "/api/v1/team",
                       ScriptedAnswer::json(200,
                                            R"({"members":[{"membership_id":"9","name":"ليث","phone":"0770",)"
                                            R"("status":"active","job_title":"صيدلي","must_change_password":true},)"
                                            R"({"membership_id":4},{"membership_id":5,"status":"on_leave"}]})"));
        TeamService service(base(), storedToken);
        const auto outcome = runTask(service.listTeamMembers(warehouse5));
        QVERIFY(outcome.ok());
        const QList<TeamMember>& members = *outcome.value;
        QCOMPARE(members.size(), 3);
        // A numeric string id is parsed, so "9" becomes 9.
        QCOMPARE(members[0].membershipId, qint64(9));
        QCOMPARE(members[0].jobTitle, std::optional<QString>(QStringLiteral("صيدلي")));
        QVERIFY(members[0].mustChangePassword && members[0].isActive());
        // A member with only an id gets the fallback name, an empty phone, status "active" and no
        // job title.
        QCOMPARE(members[1].name, QStringLiteral("موظف"));
        QCOMPARE(members[1].phone, QString());
        QCOMPARE(members[1].status, QStringLiteral("active"));
        QVERIFY(!members[1].jobTitle);
        // on_leave does not count as active.
        QVERIFY(!members[2].isActive());
        // The organization travels as query parameters, type before id.
        QCOMPARE(m_server.requests().at(0).target,
                 QByteArray("/api/v1/team?organization_type=warehouse&organization_id=5"));
    }

    // Name and phone are trimmed, and the passwords keep their leading space. An empty email or
    // job title becomes null, while a blank-only one becomes "" (trimmed but kept). Any other
    // value is trimmed.
    void creationBody_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("jobTitle");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head =
            R"({"organization_type":"warehouse","organization_id":5,"name":"ليث فاضل","phone":"07705550001",)";
        const QByteArray tail = R"(,"password":" Temp@123","password_confirmation":" Temp@123"})";
        QTest::newRow("optional fields empty") << ""
                                               << "" << head + R"("email":null,"job_title":null)" + tail;
        QTest::newRow("blanks only") << "  "
                                     << " " << head + R"("email":"","job_title":"")" + tail;
        QTest::newRow("trimmed") << " l@x.iq "
                                 << " صيدلي " << head + R"("email":"l@x.iq","job_title":"صيدلي")" + tail;
    }

    void creationBody()
    {
        QFETCH(QString, email);
        QFETCH(QString, jobTitle);
        QFETCH(QByteArray, expected);
        m_server.route("POST", "/api/v1/team", ScriptedAnswer::json(201, R"({"message":"ok"})"));
        TeamService service(base(), storedToken);
        const TeamService::NewMember member{
            QStringLiteral(" ليث فاضل "), QStringLiteral(" 07705550001 "), email, jobTitle,
            QStringLiteral(" Temp@123"),  QStringLiteral(" Temp@123")};
        QVERIFY(runTask(service.createTeamMember(warehouse5, member)).ok());
        QCOMPARE(m_server.requests().at(0).body, expected);
    }

    void memberActionsNameTheMembership()
    {
        // "*" for both method and path answers every request with the same success.
        m_server.route("*", "*", ScriptedAnswer::json(200, R"({"message":"ok"})"));
        TeamService service(base(), storedToken);
        QVERIFY(runTask(service.resetMemberPassword(warehouse5, 12, "Temp 1234", "Temp 1234")).ok());
        QVERIFY(runTask(service.setMemberStatus(warehouse5, 12, TeamMember::suspendedStatus)).ok());
        const QList<RecordedRequest>& requests = m_server.requests();
        QCOMPARE(requests.size(), 2);
        // Password reset is a POST to /team/<organization type>/<membership id>/reset-password.
        // The status change is a PATCH to .../status carrying the status text "suspended".
        QCOMPARE(requests[0].method + ' ' + requests[0].target,
                 QByteArray("POST /api/v1/team/warehouse/12/reset-password"));
        QCOMPARE(requests[0].body, QByteArray(R"({"password":"Temp 1234","password_confirmation":"Temp 1234"})"));
        QCOMPARE(requests[1].method + ' ' + requests[1].target, QByteArray("PATCH /api/v1/team/warehouse/12/status"));
        QCOMPARE(requests[1].body, QByteArray(R"({"status":"suspended"})"));
    }

    // A 422 with only a message and no errors object surfaces that message unchanged as the error
    // text.
    void refusedTeamActionIsTheServiceMessage()
    {
        m_server.route("PATCH", "*", ScriptedAnswer::json(422, R"({"message":"لا يمكنك إيقاف حسابك بنفسك."})"));
        TeamService service(base(), storedToken);
        const auto outcome = runTask(service.setMemberStatus(warehouse5, 1, TeamMember::suspendedStatus));
        QCOMPARE(outcome.errorAs<ApiException>()->message(), QStringLiteral("لا يمكنك إيقاف حسابك بنفسك."));
    }
};

QTEST_GUILESS_MAIN(TestAccountAndTeamServices)
#include "tst_AccountAndTeamServices.moc"
