/*
 * Runs the account flows end to end against a DemoService started once for the whole class, so
 * accounts, sessions and the request log carry over from one test to the next. Tests drive real
 * screens: AppRoot through ProgramRun, TeamScreen and AccountSecurityScreen. They then use
 * m_demo's sign-in, api and control calls directly to check what those screens did. init clears
 * the shared circuit breaker and any preset confirmation answers, so one test's failures or
 * answers stay out of the next. tokenOf lets a service built outside AppRoot use a token taken
 * straight from the demo.
 */
#include "DemoService.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "service/AccountService.h"
#include "service/ApiException.h"
#include "service/TeamService.h"
#include "session/AccountSecurityScreen.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "location/LocationGate.h"
#include "support/FakeConnectivity.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/ProgramRun.h"
#include "support/ShownText.h"
#include "support/TaskOutcome.h"
#include "ui/Confirm.h"
#include "ui/PasswordField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/team/AddTeamMemberSheet.h"
#include "warehouse/team/TeamMemberCard.h"
#include "warehouse/team/TeamScreen.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using Screen = AppRoot::Screen;

namespace {

// The exact refusal text the demo gives a suspended account on sign-in.
const QString suspendedMessage = QStringLiteral("تم إيقاف هذا الحساب. راجع مدير المذخر.");

// A coroutine that finishes at once with the token it was given.
QCoro::Task<std::optional<QString>> fixedToken(QString token)
{
    co_return std::optional<QString>(token);
}

TokenSource tokenOf(const std::string& token)
{
    const QString text = QString::fromStdString(token);
    // The token is converted once and captured by value; each call of the source starts a new task
    // yielding it.
    return [text] { return fixedToken(text); };
}

} // namespace

// The identity side against the real demo service: the forced password change, staff accounts with temporary
// passwords, suspension, and the sign-out of other devices.
class TestAccountEndToEnd : public QObject
{
    Q_OBJECT

private:
    // The demo's API root on its loopback port, the base every service and ProgramRun here uses.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort()); }

    // Counts entries in the demo's request log whose target is the login path; each bool adds 0 or
    // 1.
    int loginsLogged() const
    {
        int count = 0;
        for (const Json& entry : m_demo.control("GET", "/requests").json.value("requests", Json::array())) {
            count += entry.value("target", std::string()) == "/api/v1/auth/login";
        }
        return count;
    }

    DemoService m_demo;

private slots:
    void initTestCase()
    {
        // Test mode keeps anything written under standard paths out of the user's own locations.
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        // Started once; every test shares this service and whatever it stores.
        QVERIFY(m_demo.start());
    }

    void init()
    {
        // The breaker is a process-wide singleton, so a failure counted in one test could
        // otherwise open it for the next.
        ServerCircuitBreaker::instance().reset();
        ui::Confirm::resetAnswers();
    }

    void temporaryPasswordIsChangedAndWorkGoesOnWithoutSigningInAgain()
    {
        ProgramRun run(base());
        AppRoot root(run.config);
        root.resize(1440, 900);
        root.show();
        // Clearing the log here makes loginsLogged count only this test's sign-ins.
        m_demo.control("DELETE", "/requests");
        // This account's password is temporary, so the root is expected to move to the forced
        // change rather than the workplace.
        ProgramRun::signInThroughScreen(root, QStringLiteral("07703456789"), QStringLiteral("Temp@4567"));
        QTRY_COMPARE_WITH_TIMEOUT(root.screen(), Screen::forcedPasswordChange, 15000);
        auto* screen = qobject_cast<AccountSecurityScreen*>(root.currentScreen());
        QVERIFY(screen && screen->isForced());
        // The profile loads after the screen appears, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(screen->profile().has_value(), 10000);
        QCOMPARE(screen->profile()->name, QStringLiteral("مصطفى جاسم محمد"));
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("warningCard"))->isVisible());

        screen->findChild<ui::PasswordField*>(QStringLiteral("currentPasswordField"))->setText("Temp@4567");
        screen->findChild<ui::PasswordField*>(QStringLiteral("newPasswordField"))->setText("Store@2026x");
        auto* confirmation = screen->findChild<ui::PasswordField*>(QStringLiteral("confirmPasswordField"));
        confirmation->setText("Store@2026x");
        // Return in the confirmation field submits the change.
        QTest::keyClick(confirmation, Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(root.screen(), Screen::signedIn, 15000);
        QVERIFY(!root.session()->mustChangePassword);
        QCOMPARE(transientText(&root), AccountSecurityScreen::changedText);
        QVERIFY(qobject_cast<LocationGate*>(root.currentScreen()));
        QTRY_VERIFY_WITH_TIMEOUT(root.findChild<HomeShell*>() && root.findChild<HomeShell*>()->isVisible(), 15000);
        // A single login in the whole run shows the change kept the session and its token instead
        // of signing in again.
        QCOMPARE(loginsLogged(), 1);
        // The stored snapshot keeps the old flag until the next revalidation replaces it.
        const Json snapshot = Json::parse(run.secure->value(SessionStore::snapshotKey)->toStdString());
        QVERIFY(snapshot["user"]["must_change_password"] == Json(true));
        // And the service now lets the account work.
        const std::string token = run.secure->value(SessionStore::tokenKey)->toStdString();
        QCOMPARE(m_demo.api("GET", "/warehouse/orders", std::nullopt, token).status, 200);
    }

    void managerCreatesAMemberWhoMustChangeThePasswordThenSuspendsThem()
    {
        // The manager's token comes straight from the demo, so the team screen is exercised
        // without AppRoot.
        const std::string manager = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!manager.empty());
        TeamService team(base(), tokenOf(manager));
        TeamScreen page(team, {QStringLiteral("warehouse"), 1}, QStringLiteral("مذخر الرافدين للأدوية"));
        page.resize(1440, 900);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading() && !page.members().isEmpty(), 10000);
        // The count before adding; the demo is shared, so other tests may already have changed the
        // list.
        const qsizetype before = page.members().size();

        page.findChild<QPushButton*>(QStringLiteral("addMemberButton"))->click();
        AddTeamMemberSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = page.findChild<AddTeamMemberSheet*>()) && sheet->isVisible());
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("ليث فاضل"));
        // Spaces around the phone are dropped, as the subtitle check below shows.
        sheet->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText(QStringLiteral(" 07705551234 "));
        sheet->findChild<QLineEdit*>(QStringLiteral("jobTitleField"))->setText(QStringLiteral("أمين مخزن"));
        sheet->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("Temp@1234"));
        sheet->findChild<QLineEdit*>(QStringLiteral("confirmationField"))->setText(QStringLiteral("Temp@1234"));
        sheet->findChild<QPushButton*>(QStringLiteral("createButton"))->click();
        // The sheet is removed once creation succeeds, and the list then reloads with the new
        // member last.
        QTRY_VERIFY_WITH_TIMEOUT(!page.findChild<AddTeamMemberSheet*>(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading() && page.members().size() == before + 1, 10000);
        const TeamMember added = page.members().last();
        QCOMPARE(added.name, QStringLiteral("ليث فاضل"));
        QVERIFY(added.mustChangePassword);
        // The subtitle joins job title, phone, active status and the pending password change.
        QCOMPARE(TeamMemberCard::subtitleText(added),
                 QStringLiteral("أمين مخزن • 07705551234 • نشط • بانتظار تغيير كلمة المرور"));

        // The new member signs in and meets the forced change first.
        {
            // Scoped so this program and its root are destroyed before the suspension below.
            ProgramRun run(base());
            AppRoot root(run.config);
            root.resize(1440, 900);
            root.show();
            ProgramRun::signInThroughScreen(root, QStringLiteral("07705551234"), QStringLiteral("Temp@1234"));
            QTRY_COMPARE_WITH_TIMEOUT(root.screen(), Screen::forcedPasswordChange, 15000);
        }

        // Suspended, the member can no longer sign in: the service says why.
        ui::Confirm::answerNext(true);
        page.findChild<TeamMemberCard*>(QStringLiteral("memberCard_%1").arg(added.membershipId))
            ->statusAction()
            ->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(&page), TeamScreen::statusChangedText, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading() && !page.members().last().isActive(), 10000);
        // A fresh ProgramRun gives an empty store, so this sign-in starts with no saved session.
        ProgramRun later(base());
        SessionService sessions(base(), later.store);
        const auto refused = runTask(sessions.signIn(QStringLiteral("Temp@1234"), QStringLiteral("07705551234")));
        // The refusal comes back as an ApiException carrying the service's own message.
        QVERIFY(refused.errorAs<ApiException>());
        QCOMPARE(refused.errorAs<ApiException>()->message(), suspendedMessage);
    }

    void signingOutOtherDevicesEndsTheSecondSessionOnly()
    {
        const std::string here = m_demo.signIn("07702345678", "Zainab@2025");
        // Two sign-ins of the same account give two separate sessions and tokens.
        const std::string elsewhere = m_demo.signIn("07702345678", "Zainab@2025");
        QVERIFY(!here.empty() && !elsewhere.empty());
        QCOMPARE(m_demo.api("GET", "/auth/me", std::nullopt, elsewhere).status, 200);

        AccountService account(base(), tokenOf(here));
        // false opens the screen in its ordinary mode, not the forced change.
        AccountSecurityScreen screen(account, false);
        screen.resize(1440, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isLoading() && screen.profile(), 10000);
        ui::Confirm::answerNext(true);
        screen.findChild<QPushButton*>(QStringLiteral("logoutOtherDevicesButton"))->click();
        // The message counts the sessions ended: only the other one, not the one making the
        // request.
        QTRY_COMPARE_WITH_TIMEOUT(transientText(&screen), QStringLiteral("تم إنهاء 1 جلسة على أجهزة أخرى."), 10000);

        // The other token is now refused, while the screen's own token still works below.
        QCOMPARE(m_demo.api("GET", "/auth/me", std::nullopt, elsewhere).status, 401);
        const auto stillHere = runTask(account.getProfile());
        QVERIFY(stillHere.ok());
        QCOMPARE(stillHere.value->name, QStringLiteral("زينب علي حسين"));
    }
};

QTEST_MAIN(TestAccountEndToEnd)
#include "tst_AccountEndToEnd.moc"
