/*
 * Tests the team screen in two layers. The first covers pure text and validation helpers: card
 * badge and subtitle, status-change wording, and the add-member and temporary-password form rules.
 * The second drives a real `TeamScreen` against a loopback HTTP server and checks both what is
 * shown and the exact requests made. `init` builds a fresh server and `TeamService` for every
 * test, `open()` scripts the list answer, then shows the screen and waits until it has loaded, and
 * `cleanup` tears everything down again. Confirmation prompts never block: `ui::Confirm` answers
 * are scripted with `answerNext` and cleared around each test.
 */
#include "service/TeamService.h"
#include "support/LoopbackHttpServer.h"
#include "ui/BusyButton.h"
#include "ui/Confirm.h"
#include "ui/PasswordField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/team/AddTeamMemberSheet.h"
#include "warehouse/team/MemberStatusChange.h"
#include "warehouse/team/TeamMemberCard.h"
#include "warehouse/team/TeamScreen.h"
#include "warehouse/team/TemporaryPasswordDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

namespace {

const QByteArray teamPath = "/api/v1/team";

// A token source that returns a fixed value at once.
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return std::optional<QString>(QStringLiteral("tok-S"));
}

// Member 1 is active and has a job title. Member 4 is suspended and still has to change the
// password. Several tests act on `card(4)`.
const QByteArray twoMembers =
    R"({"members":[{"membership_id":1,"name":"أحمد كريم","phone":"07701234567","status":"active",)"
    R"("job_title":"مدير المذخر","must_change_password":false},)"
    R"({"membership_id":4,"name":"سارة","phone":"07704567890","status":"suspended","must_change_password":true}]})";

// The membership id is always 3 here. These members only feed the text helpers and never reach the
// server.
TeamMember member(const QString& name, const QString& phone, const QString& status, std::optional<QString> jobTitle,
                  bool mustChange)
{
    TeamMember result;
    result.membershipId = 3;
    result.name = name;
    result.phone = phone;
    result.status = status;
    result.jobTitle = std::move(jobTitle);
    result.mustChangePassword = mustChange;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(talvo::TeamMember)

class TestTeamScreen : public QObject
{
    Q_OBJECT

private:
    // An empty string means no message is visible, so tests can compare against `QString()`.
    QString message(QWidget* context) const
    {
        ui::TransientMessage* shown = ui::TransientMessage::current(context);
        return shown && shown->isVisible() ? shown->text() : QString();
    }
    // Matches on `path()`. The list request's `target` also carries the organization query, and it
    // is still found under the bare `teamPath`.
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : m_server->requests()) {
            if (request.method == method && request.path() == path) {
                found.append(request);
            }
        }
        return found;
    }
    // Cards are found by the object name `memberCard_<id>`. The result is null when no card has
    // that id.
    TeamMemberCard* card(qint64 membershipId) const
    {
        return m_screen->findChild<TeamMemberCard*>(QStringLiteral("memberCard_%1").arg(membershipId));
    }

    // The GET route is set before the screen exists, because the screen issues its list request
    // itself. The wait until it is no longer loading means every test starts from a finished first
    // load.
    void open(const QByteArray& answer = twoMembers, int status = 200)
    {
        m_server->route("GET", teamPath, ScriptedAnswer::json(status, answer));
        // Organization `warehouse`/5 becomes the list query
        // `organization_type=warehouse&organization_id=5` and the first two fields of the add
        // body.
        m_screen = std::make_unique<TeamScreen>(*m_service, TeamService::Organization{"warehouse", 5},
                                                QStringLiteral("مذخر الرافدين"));
        m_screen->resize(1200, 800);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        QTRY_VERIFY(!m_screen->isLoading());
    }

    // Polls for up to 2000 ms for a visible dialog among the screen's children. On timeout it
    // returns the last lookup, which may be null or a hidden dialog.
    template <typename Dialog> Dialog* waitForDialog() const
    {
        Dialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = m_screen->findChild<Dialog*>()) && dialog->isVisible(); }, 2000);
        return dialog;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<TeamService> m_service;
    std::unique_ptr<TeamScreen> m_screen;

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    // Each test gets a server with no routes, so only the answers it scripts are served.
    void init()
    {
        ui::Confirm::resetAnswers();
        m_server = std::make_unique<LoopbackHttpServer>();
        m_service = std::make_unique<TeamService>(m_server->url(QStringLiteral("/api/v1")).toString(), storedToken);
    }

    // The screen is destroyed before the service it uses, and the service before the server.
    // Answers are cleared, so an unused scripted answer cannot reach the next test.
    void cleanup()
    {
        m_screen.reset();
        m_service.reset();
        m_server.reset();
        ui::Confirm::resetAnswers();
    }

    // The badge is the name's first two characters, a one-character name as it is, or "?" when the
    // name is empty. The subtitle joins the job title (or a fallback), the phone and the status,
    // and adds a pending-password note when one is due. Any status other than active is shown as
    // suspended, and the action offers the opposite.
    void memberCardTexts_data()
    {
        QTest::addColumn<TeamMember>("shown");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("statusAction");
        QTest::newRow("active with job title")
            << member("أحمد كريم", "07701234567", "active", QStringLiteral("مدير"), false) << "أح"
            << "مدير • 07701234567 • نشط"
            << "إيقاف الحساب";
        QTest::newRow("one character, pending password") << member("ع", "0770", "active", std::nullopt, true) << "ع"
                                                         << "موظف • 0770 • نشط • بانتظار تغيير كلمة المرور"
                                                         << "إيقاف الحساب";
        QTest::newRow("empty name, no phone, no job") << member("", "", "suspended", std::nullopt, false) << "?"
                                                      << "موظف •  • موقوف"
                                                      << "تفعيل الحساب";
        QTest::newRow("unknown status counts as suspended")
            << member("سارة", "0770", "on_leave", std::nullopt, false) << "سا"
            << "موظف • 0770 • موقوف"
            << "تفعيل الحساب";
    }

    void memberCardTexts()
    {
        QFETCH(TeamMember, shown);
        QFETCH(QString, badge);
        QFETCH(QString, subtitle);
        QFETCH(QString, statusAction);
        // The static helpers and the widgets of a built card must agree.
        QCOMPARE(TeamMemberCard::badgeText(shown.name), badge);
        QCOMPARE(TeamMemberCard::subtitleText(shown), subtitle);
        QCOMPARE(TeamMemberCard::statusActionText(shown), statusAction);
        TeamMemberCard card(shown);
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("memberBadge"))->text(), badge);
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("memberSubtitle"))->text(), subtitle);
        QCOMPARE(card.statusAction()->text(), statusAction);
        QCOMPARE(card.resetPasswordAction()->text(), QStringLiteral("إعادة كلمة المرور"));
    }

    // An active member moves to suspended. Any other status, including an unknown one such as
    // `pending`, moves to active. The question embeds the member's name.
    void statusVerbAndTexts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("newStatus");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("verb");
        QTest::newRow("active") << "active"
                                << "suspended"
                                << "إيقاف حساب الموظف"
                                << "هل تريد إيقاف حساب ليث؟"
                                << "إيقاف";
        QTest::newRow("suspended") << "suspended"
                                   << "active"
                                   << "تفعيل حساب الموظف"
                                   << "هل تريد تفعيل حساب ليث؟"
                                   << "تفعيل";
        QTest::newRow("other") << "pending"
                               << "active"
                               << "تفعيل حساب الموظف"
                               << "هل تريد تفعيل حساب ليث؟"
                               << "تفعيل";
    }

    void statusVerbAndTexts()
    {
        QFETCH(QString, status);
        QFETCH(QString, newStatus);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, verb);
        const MemberStatusChange change = MemberStatusChange::forMember(member("ليث", "0770", status, {}, false));
        QCOMPARE(change.newStatus, newStatus);
        QCOMPARE(change.title, title);
        QCOMPARE(change.question, question);
        QCOMPARE(change.verb, verb);
    }

    // The name must not be blank after trimming. The phone needs 8 digits after trimming, so 7
    // fail. The password needs at least 8 characters, and spaces count. The confirmation must
    // match exactly, so a trailing space fails. Two empty passwords match, which leaves the
    // confirmation message empty.
    void addSheetRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("messages"); // name, phone, password, confirmation
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "" << QStringList{"أدخل الاسم.", "أدخل رقماً صحيحاً.", "8 أحرف على الأقل.", ""};
        QTest::newRow("blank name, seven digits in blanks")
            << "   "
            << "  0770123  "
            << "Temp@1234"
            << "Temp@1234" << QStringList{"أدخل الاسم.", "أدخل رقماً صحيحاً.", "", ""};
        QTest::newRow("eight digits, eight blanks") << "ليث"
                                                    << "07701234"
                                                    << "        "
                                                    << "        " << QStringList{"", "", "", ""};
        QTest::newRow("confirmation differs") << "ليث"
                                              << "07701234"
                                              << "Temp@1234"
                                              << "Temp@1234 " << QStringList{"", "", "", "غير متطابقة."};
        QTest::newRow("seven characters") << "ليث"
                                          << "07701234"
                                          << "Temp@12"
                                          << "Temp@12" << QStringList{"", "", "8 أحرف على الأقل.", ""};
    }

    void addSheetRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, messages);
        // The two empty middle fields play no part in these rules. The add test shows such fields
        // sent as JSON null.
        const auto check = AddTeamMemberSheet::checkForm({name, phone, QString(), QString(), password, confirmation});
        QCOMPARE(QStringList({check.name.value_or(QString()), check.phone.value_or(QString()),
                              check.password.value_or(QString()), check.confirmation.value_or(QString())}),
                 messages);
        // The temporary-password dialog must apply the same password rules and give the same
        // messages as the add sheet.
        const auto temporary = TemporaryPasswordDialog::checkPasswords(password, confirmation);
        QCOMPARE(temporary.password, check.password);
        QCOMPARE(temporary.confirmation, check.confirmation);
    }

    void listShowsOneCardPerMemberInOrder()
    {
        open();
        QCOMPARE(m_screen->title(), QStringLiteral("فريق مذخر الرافدين"));
        QCOMPARE(m_screen->members().size(), 2);
        QVERIFY(card(1) && card(4));
        QCOMPARE(card(4)->findChild<QLabel*>(QStringLiteral("memberSubtitle"))->text(),
                 QStringLiteral("موظف • 07704567890 • موقوف • بانتظار تغيير كلمة المرور"));
        QVERIFY(!m_screen->findChild<QLabel*>(QStringLiteral("emptyText")));
        const auto requests = requestsTo("GET", teamPath);
        QCOMPARE(requests.size(), 1);
        // The full target shows the organization passed as query parameters.
        QCOMPARE(requests[0].target, QByteArray("/api/v1/team?organization_type=warehouse&organization_id=5"));
        QCOMPARE(m_screen->findChild<QPushButton*>(QStringLiteral("addMemberButton"))->text(),
                 QStringLiteral("إضافة موظف"));
    }

    void emptyListStillReloads()
    {
        open(R"({"members":[]})");
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), TeamScreen::emptyText);
        m_server->route("GET", teamPath, ScriptedAnswer::json(200, twoMembers));
        // F5 must reload even when the list is empty.
        QTest::keyClick(m_screen.get(), Qt::Key_F5);
        QTRY_VERIFY(card(1));
        QCOMPARE(requestsTo("GET", teamPath).size(), 2);
    }

    // Three loads: the first, a slow empty one, and a quick one with two members. The re-route
    // after the second request is received affects only the third, so the slow empty answer lands
    // last and must not replace the two members.
    void onlyTheLatestOfOverlappingReloadsIsShown()
    {
        open(R"({"members":[]})");
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"members":[]})");
        slow.delayBeforeHeadersMs = 300;
        m_server->route("GET", teamPath, slow);
        m_screen->reload();
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), 2);
        m_server->route("GET", teamPath, ScriptedAnswer::json(200, twoMembers));
        m_screen->reload();
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), 3);
        QTRY_VERIFY(!m_screen->isLoading());
        QCOMPARE(m_screen->members().size(), 2);
        QVERIFY(card(4));
    }

    void refusedReloadKeepsTheList()
    {
        open();
        m_server->route("GET", teamPath,
                        ScriptedAnswer::json(403, R"({"message":"لا تملك صلاحية تنفيذ هذا الإجراء."})"));
        // A 403 shows the service's message but keeps the list already on screen.
        m_screen->reload();
        QTRY_COMPARE(message(m_screen.get()), QStringLiteral("لا تملك صلاحية تنفيذ هذا الإجراء."));
        QTRY_VERIFY(!m_screen->isLoading());
        QCOMPARE(m_screen->members().size(), 2);
        QVERIFY(card(4));
    }

    void addingAMemberSendsNullsClosesAndReloads()
    {
        open();
        // A 201 answer counts as success: the sheet closes and the list is reloaded.
        m_server->route("POST", teamPath, ScriptedAnswer::json(201, R"({"message":"ok"})"));
        m_screen->findChild<QPushButton*>(QStringLiteral("addMemberButton"))->click();
        auto* sheet = waitForDialog<AddTeamMemberSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("إضافة موظف"));
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral(" ليث فاضل "));
        sheet->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral(" 07705550001 "));
        sheet->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Temp@1234"));
        auto* confirmation = sheet->findChild<QLineEdit*>(QStringLiteral("confirmationField"));
        QCOMPARE(confirmation->echoMode(), QLineEdit::Password);
        confirmation->setText(QStringLiteral("Temp@1234"));
        // Enter in the last field presses "إنشاء الحساب".
        QTest::keyClick(confirmation, Qt::Key_Return);
        QTRY_COMPARE(requestsTo("POST", teamPath).size(), 1);
        // The name and phone are sent trimmed, and the empty email and job title go out as null.
        QCOMPARE(requestsTo("POST", teamPath)[0].body,
                 QByteArray(R"({"organization_type":"warehouse","organization_id":5,"name":"ليث فاضل",)"
                            R"("phone":"07705550001","email":null,"job_title":null,"password":"Temp@1234",)"
                            R"("password_confirmation":"Temp@1234"})"));
        QTRY_VERIFY(!m_screen->findChild<AddTeamMemberSheet*>());
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), 2);
        // A successful addition shows no message.
        QCOMPARE(message(m_screen.get()), QString());
    }

    // The 422 carries field errors, and the phone error is shown as the sheet's message. The first
    // click, with only a phone entered, is stopped by local validation before any request. A
    // second click while busy is ignored, so exactly one POST is made.
    void refusedAdditionKeepsTheSheetOpen()
    {
        open();
        m_server->route(
            "POST", teamPath,
            ScriptedAnswer::json(422, R"({"message":"x","errors":{"phone":["رقم الهاتف مستخدم لحساب آخر."]}})"));
        m_screen->addMember();
        auto* sheet = waitForDialog<AddTeamMemberSheet>();
        QVERIFY(sheet);
        auto* create = sheet->findChild<ui::BusyButton*>(QStringLiteral("createButton"));
        sheet->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("0770"));
        create->click();
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("nameError"))->text(), QStringLiteral("أدخل الاسم."));
        // The cursor waits in the first field at fault, and what was typed elsewhere stays.
        QCOMPARE(sheet->focusWidget()->objectName(), QStringLiteral("nameField"));
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("phoneField"))->text(), QStringLiteral("0770"));
        QCOMPARE(requestsTo("POST", teamPath).size(), 0);
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("ليث"));
        sheet->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral("07701234567"));
        sheet->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Temp@1234"));
        sheet->findChild<QLineEdit*>(QStringLiteral("confirmationField"))->setText(QStringLiteral("Temp@1234"));
        create->click();
        QVERIFY(sheet->isBusy());
        QVERIFY(!create->isEnabled());
        create->click();
        QTRY_COMPARE(message(sheet), QStringLiteral("رقم الهاتف مستخدم لحساب آخر."));
        QCOMPARE(requestsTo("POST", teamPath).size(), 1);
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->text(), QStringLiteral("ليث"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!m_screen->findChild<AddTeamMemberSheet*>());
        // Escape after a refusal closes the sheet without reloading the list.
        QCOMPARE(requestsTo("GET", teamPath).size(), 1);
    }

    void temporaryPassword()
    {
        open();
        const QByteArray resetPath = "/api/v1/team/warehouse/4/reset-password";
        // The first reset is refused, and the dialog must stay open with the service's message.
        m_server->route("POST", resetPath, ScriptedAnswer::json(422, R"({"message":"مرفوض مؤقتاً."})"));
        card(4)->resetPasswordAction()->trigger();
        auto* dialog = waitForDialog<TemporaryPasswordDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("كلمة مرور مؤقتة — سارة"));
        auto* password = dialog->findChild<ui::PasswordField*>(QStringLiteral("temporaryPasswordField"));
        auto* confirmation = dialog->findChild<ui::PasswordField*>(QStringLiteral("temporaryConfirmationField"));
        password->setText(QStringLiteral("short"));
        // Too short and unmatched: both errors are shown and focus moves to the password field.
        dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("temporaryPasswordError"))->text(),
                 QStringLiteral("8 أحرف على الأقل."));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("temporaryConfirmationError"))->text(),
                 QStringLiteral("غير متطابقة."));
        QCOMPARE(dialog->focusWidget(), password);
        password->setText(QStringLiteral("New@12345"));
        confirmation->setText(QStringLiteral("New@12345"));
        QTest::keyClick(confirmation, Qt::Key_Return);
        QTRY_COMPARE(message(dialog), QStringLiteral("مرفوض مؤقتاً."));
        QVERIFY(dialog->isVisible());
        ScriptedAnswer slowAnswer = ScriptedAnswer::json(200, R"({"message":"ok"})");
        slowAnswer.delayBeforeHeadersMs = 300;
        // The second reset's answer is delayed, so the dialog is still busy while Escape and
        // Cancel are tried.
        m_server->route("POST", resetPath, slowAnswer);
        dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // Leaving while the password is on its way would lose the outcome: the dialog waits for it.
        QTRY_COMPARE(requestsTo("POST", resetPath).size(), 2);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!m_screen->findChild<TemporaryPasswordDialog*>());
        // On success the dialog closes, the screen shows its confirmation text and the list is
        // reloaded.
        QTRY_COMPARE(message(m_screen.get()), TeamScreen::temporaryPasswordText);
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), 2);
        const auto resets = requestsTo("POST", resetPath);
        QCOMPARE(resets.size(), 2);
        // The retry carries the corrected password in both fields.
        QCOMPARE(resets[1].body, QByteArray(R"({"password":"New@12345","password_confirmation":"New@12345"})"));
    }

    void cancelledTemporaryPasswordChangesNothing()
    {
        open();
        card(1)->resetPasswordAction()->trigger();
        auto* dialog = waitForDialog<TemporaryPasswordDialog>();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("temporaryPasswordField"))->setText(QStringLiteral("New@12345"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!m_screen->findChild<TemporaryPasswordDialog*>());
        // A reset that went ahead would be sent before a reload asked after the dialog closed.
        m_screen->reload();
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), 2);
        QVERIFY(m_server->waitForAnswers());
        // Two requests in all, the first load and the reload, prove that no reset was sent.
        QCOMPARE(m_server->requestCount(), 2);
    }

    // A declined prompt sends nothing. A confirmed change sends the opposite status. A 422 shows
    // the service's message and skips the reload.
    void statusChange_data()
    {
        QTest::addColumn<qint64>("membershipId");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("suspend, declined") << qint64(1) << false << 200 << QByteArray() << "";
        QTest::newRow("suspend") << qint64(1) << true << 200 << QByteArray(R"({"status":"suspended"})")
                                 << TeamScreen::statusChangedText;
        QTest::newRow("reactivate") << qint64(4) << true << 200 << QByteArray(R"({"status":"active"})")
                                    << TeamScreen::statusChangedText;
        QTest::newRow("refused") << qint64(1) << true << 422 << QByteArray(R"({"status":"suspended"})")
                                 << "لا يمكنك إيقاف حسابك بنفسك.";
    }

    void statusChange()
    {
        QFETCH(qint64, membershipId);
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        open();
        const QByteArray path = "/api/v1/team/warehouse/" + QByteArray::number(membershipId) + "/status";
        // Every row gets the same body, but it is shown only when the status is not 200.
        m_server->route("PATCH", path, ScriptedAnswer::json(status, R"({"message":"لا يمكنك إيقاف حسابك بنفسك."})"));
        // Scripts the answer to the next prompt, so the test never waits on a real dialog.
        ui::Confirm::answerNext(confirm);
        card(membershipId)->statusAction()->trigger();
        QTRY_COMPARE(ui::Confirm::asked().size(), 1);
        // The expected prompt texts are built from the member as listed, so the prompt and
        // `MemberStatusChange` must agree.
        const auto expected = MemberStatusChange::forMember(
            *std::find_if(m_screen->members().begin(), m_screen->members().end(),
                          [membershipId](const TeamMember& m) { return m.membershipId == membershipId; }));
        QCOMPARE(ui::Confirm::asked()[0].title, expected.title);
        QCOMPARE(ui::Confirm::asked()[0].text, expected.question);
        QCOMPARE(ui::Confirm::asked()[0].confirmLabel, expected.verb);
        QCOMPARE(ui::Confirm::asked()[0].cancelLabel, QStringLiteral("إلغاء"));
        if (!confirm) {
            // A change that went ahead would be sent before a reload asked after the answer.
            const int reads = requestsTo("GET", teamPath).size();
            m_screen->reload();
            QTRY_COMPARE(requestsTo("GET", teamPath).size(), reads + 1);
            QVERIFY(m_server->waitForAnswers());
            QCOMPARE(requestsTo("PATCH", path).size(), 0);
            return;
        }
        QTRY_COMPARE(message(m_screen.get()), shown);
        QCOMPARE(requestsTo("PATCH", path).size(), 1);
        QCOMPARE(requestsTo("PATCH", path)[0].body, body);
        // The list is reloaded only after a successful change.
        QTRY_COMPARE(requestsTo("GET", teamPath).size(), status == 200 ? 2 : 1);
    }
};

QTEST_MAIN(TestTeamScreen)
#include "tst_TeamScreen.moc"
