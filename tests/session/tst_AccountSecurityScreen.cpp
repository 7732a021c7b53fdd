/*
 * Drives the account security screen against a scripted loopback server to check the password
 * form, the profile card, the warning card, password changes and signing out other devices. Each
 * test builds a fresh server and AccountService in init, opens the screen with open, which
 * installs the profile answer and waits until the first load finishes, then finds widgets by
 * object name. Answers are routed per path and can be swapped or delayed during a test, and
 * requestsTo counts what reached the server. cleanup destroys the screen before the service and
 * the service before the server, and resets scripted confirmation answers so none carry over
 * between tests.
 */
#include "service/AccountService.h"
#include "session/AccountSecurityScreen.h"
#include "session/StaffRole.h"
#include "support/LoopbackHttpServer.h"
#include "ui/BusyButton.h"
#include "ui/Confirm.h"
#include "ui/PageStack.h"
#include "ui/PasswordField.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

namespace {

// The server records full paths, so these include the "/api/v1" prefix the service adds.
const QByteArray profilePath = "/api/v1/auth/profile";
const QByteArray passwordPath = "/api/v1/auth/password";
const QByteArray othersPath = "/api/v1/auth/logout-other-devices";

QCoro::Task<std::optional<QString>> storedToken()
{
    co_return std::optional<QString>(QStringLiteral("tok-S"));
}

// Builds the profile answer with must_change_password set from the argument; the role code is one
// staffRoleLabel knows.
QByteArray profileAnswer(bool mustChange = false)
{
    return QByteArray(R"({"user":{"name":"مصطفى جاسم","phone":"07703456789","email":null,)"
                      R"("roles":["warehouse_storekeeper"],"must_change_password":)") +
           (mustChange ? "true" : "false") + "}}";
}

} // namespace

class TestAccountSecurityScreen : public QObject
{
    Q_OBJECT

private:
    // A missing object name stops the whole test run with qFatal rather than failing one check.
    template <typename T = QWidget> T* find(const char* name) const
    {
        T* widget = m_screen->findChild<T*>(QString::fromLatin1(name));
        if (!widget) {
            qFatal("no widget named %s", name);
        }
        return widget;
    }
    ui::PasswordField* field(const char* name) const { return find<ui::PasswordField>(name); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    QString message() const
    {
        ui::TransientMessage* shown = ui::TransientMessage::current(m_screen.get());
        // A message that exists but is hidden counts as no message, so an empty result means
        // nothing is currently shown.
        return shown && shown->isVisible() ? shown->text() : QString();
    }
    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : m_server->requests()) {
            // The bool from the path comparison adds 1 for each matching request.
            count += request.path() == path;
        }
        return count;
    }

    // The profile route is installed before the screen exists, so whenever its first load runs it
    // gets this answer.
    void open(bool forced, const QByteArray& profile = profileAnswer(), int status = 200)
    {
        m_server->route("GET", profilePath, ScriptedAnswer::json(status, profile));
        // The action callback records what message is showing when it runs and counts its calls.
        m_screen = std::make_unique<AccountSecurityScreen>(*m_service, forced, [this] {
            // The message comes after the action: nothing has been said yet when it runs.
            m_messageAtAction = message();
            ++m_changed;
        });
        m_screen->resize(1000, 800);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        // Polls until the first load ends, so checks after open see the loaded or failed state,
        // not a pending one.
        QTRY_VERIFY(!m_screen->isLoading());
    }

    void fillForm(const QString& current, const QString& next, const QString& confirmation)
    {
        field("currentPasswordField")->setText(current);
        field("newPasswordField")->setText(next);
        field("confirmPasswordField")->setText(confirmation);
    }

    // The screen refers to the service and the service to the server, which is why cleanup resets
    // them in this order.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<AccountService> m_service;
    std::unique_ptr<AccountSecurityScreen> m_screen;
    int m_changed = 0;
    QString m_messageAtAction;

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void init()
    {
        // Clears any scripted confirmation answers and recorded questions before each test.
        ui::Confirm::resetAnswers();
        m_server = std::make_unique<LoopbackHttpServer>();
        m_service = std::make_unique<AccountService>(m_server->url(QStringLiteral("/api/v1")).toString(), storedToken);
        m_changed = 0;
        m_messageAtAction.clear();
    }

    void cleanup()
    {
        m_screen.reset();
        m_service.reset();
        m_server.reset();
        ui::Confirm::resetAnswers();
    }

    void formRules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("currentError");
        QTest::addColumn<QString>("nextError");
        QTest::addColumn<QString>("confirmationError");
        const QString noCurrent = QStringLiteral("أدخل كلمة المرور الحالية.");
        const QString tooShort = QStringLiteral("أدخل 8 أحرف على الأقل.");
        const QString differs = QStringLiteral("تأكيد كلمة المرور غير مطابق.");
        // Two empty new passwords still match, so only the missing-current and too-short errors
        // appear.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << noCurrent << tooShort << "";
        QTest::newRow("seven characters") << "old"
                                          << "1234567"
                                          << "1234567"
                                          << "" << tooShort << "";
        // Blanks count as characters: eight spaces meet the eight-character rule.
        QTest::newRow("eight blanks pass") << "old"
                                           << "        "
                                           << "        "
                                           << ""
                                           << ""
                                           << "";
        // The current password is not trimmed, so a single blank is enough.
        QTest::newRow("blank current counts") << " "
                                              << "Store@2026"
                                              << "Store@2026"
                                              << ""
                                              << ""
                                              << "";
        // The confirmation is compared exactly, so one trailing blank makes it differ.
        QTest::newRow("trailing blank in confirmation") << "old"
                                                        << "Store@2026"
                                                        << "Store@2026 "
                                                        << ""
                                                        << "" << differs;
        QTest::newRow("valid") << "old"
                               << "Store@2026"
                               << "Store@2026"
                               << ""
                               << ""
                               << "";
    }

    void formRules()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(QString, currentError);
        QFETCH(QString, nextError);
        QFETCH(QString, confirmationError);
        // checkForm is static, so the rules are checked before the same input is pushed through
        // the screen.
        const auto check = AccountSecurityScreen::checkForm(current, next, confirmation);
        QCOMPARE(check.currentPassword.value_or(QString()), currentError);
        QCOMPARE(check.newPassword.value_or(QString()), nextError);
        QCOMPARE(check.confirmation.value_or(QString()), confirmationError);

        // The same messages appear under the fields when the button is pressed, and nothing is sent.
        open(false);
        // Gives a passing row an answer, so its request completes and it can be counted.
        m_server->route("PUT", passwordPath, ScriptedAnswer::json(200, "{}"));
        fillForm(current, next, confirmation);
        find<QPushButton>("changePasswordButton")->click();
        QCOMPARE(find<QLabel>("currentPasswordError")->isVisible(), !currentError.isEmpty());
        QCOMPARE(label("currentPasswordError"), currentError);
        QCOMPARE(label("newPasswordError"), nextError);
        // The hint under the new password field is shown only while that field has no error.
        QCOMPARE(find<QLabel>("newPasswordFieldHint")->isVisible(), nextError.isEmpty());
        QCOMPARE(label("confirmPasswordError"), confirmationError);
        if (check.passes()) {
            // Waits by polling, because a passing form sends its request asynchronously.
            QTRY_COMPARE(requestsTo(passwordPath), 1);
        } else {
            // The form is checked on the spot: a change that went ahead would be busy now.
            QVERIFY(!m_screen->isBusy());
            QCOMPARE(requestsTo(passwordPath), 0);
        }
    }

    // The words staff read for the service's role codes; a role the table does not know stays as received.
    void staffRoleLabels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("manager") << "warehouse_manager" << "مدير المذخر";
        QTest::newRow("pharmacist") << "warehouse_pharmacist" << "صيدلاني المذخر";
        QTest::newRow("storekeeper") << "warehouse_storekeeper" << "أمين مخزن";
        QTest::newRow("accountant") << "warehouse_accountant" << "محاسب";
        // A role code the table lacks is returned unchanged, and so is a differently cased known
        // code.
        QTest::newRow("unknown") << "pharmacy_owner" << "pharmacy_owner";
        QTest::newRow("case matters") << "Warehouse_Manager" << "Warehouse_Manager";
        QTest::newRow("already Arabic") << "مدير" << "مدير";
    }

    void staffRoleLabels()
    {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QCOMPARE(staffRoleLabel(role), label);
    }

    void profileCard_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("roles");
        QTest::newRow("two roles and an e-mail")
            << QByteArray(R"({"user":{"name":"أحمد","phone":"07701234567","email":"a@r.iq","roles":["مدير","صيدلي"]}})")
            << "أحمد"
            << "07701234567"
            << "a@r.iq"
            << "الصلاحيات: مدير، صيدلي";
        // Known codes are shown as staff words, unknown ones unchanged, all joined after the
        // prefix.
        QTest::newRow("the service's role codes")
            << QByteArray(R"({"user":{"name":"زينب","roles":["warehouse_pharmacist","warehouse_auditor"]}})") << "زينب"
            << ""
            << ""
            << "الصلاحيات: صيدلاني المذخر، warehouse_auditor";
        // An empty role list shows a placeholder after the prefix, and an empty e-mail hides its
        // line like a null one.
        QTest::newRow("no roles, empty e-mail")
            << QByteArray(R"({"user":{"name":"أحمد","email":"","roles":[]}})") << "أحمد"
            << ""
            << ""
            << "الصلاحيات: غير محددة";
        // A missing name is replaced by a default name, and the e-mail line is hidden.
        QTest::newRow("no name, no e-mail") << QByteArray(R"({"user":{"phone":"0770"}})") << "مستخدم"
                                            << "0770"
                                            << ""
                                            << "الصلاحيات: غير محددة";
    }

    void profileCard()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, roles);
        open(false, answer);
        QVERIFY(find("profileCard")->isVisible());
        QCOMPARE(label("profileName"), name);
        QCOMPARE(label("profilePhone"), phone);
        // The phone line stays even when empty; the e-mail line only when there is one.
        QVERIFY(find("profilePhone")->isVisibleTo(m_screen.get()));
        QCOMPARE(find("profileEmail")->isVisibleTo(m_screen.get()), !email.isEmpty());
        if (!email.isEmpty()) {
            QCOMPARE(label("profileEmail"), email);
        }
        QCOMPARE(label("profileRoles"), roles);
    }

    void warningCard_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<bool>("shown");
        // The warning shows when the screen is forced or the loaded profile has the flag set.
        QTest::newRow("page, flag clear") << false << 200 << false << false;
        QTest::newRow("page, flag set") << false << 200 << true << true;
        QTest::newRow("forced, flag clear") << true << 200 << false << true;
        QTest::newRow("forced, profile failed") << true << 500 << false << true;
        // The failing answer has no user, so the flag is unknown and the warning stays hidden
        // unless forced.
        QTest::newRow("page, profile failed") << false << 500 << true << false;
    }

    void warningCard()
    {
        QFETCH(bool, forced);
        QFETCH(int, status);
        QFETCH(bool, mustChange);
        QFETCH(bool, shown);
        open(forced, status == 200 ? profileAnswer(mustChange) : QByteArray(R"({"message":"تعذر تحميل الملف."})"),
             status);
        QCOMPARE(find("warningCard")->isVisible(), shown);
        // The warning text is set whether or not the card is shown.
        QCOMPARE(label("warningText"), AccountSecurityScreen::warningText);
        // A failed first load leaves no profile card and a usable form.
        QCOMPARE(find("profileCard")->isVisible(), status == 200);
        QVERIFY(field("currentPasswordField")->isEnabled());
        if (status != 200) {
            // A failed load shows the service's message.
            QCOMPARE(message(), QStringLiteral("تعذر تحميل الملف."));
        }
        // The back button is hidden on a forced screen, so the user cannot leave before changing
        // the password.
        QCOMPARE(find("backButton")->isVisibleTo(m_screen.get()), !forced);
    }

    void successfulChangeEmptiesReloadsActsThenTells()
    {
        open(true, profileAnswer(true));
        m_server->route("PUT", passwordPath, ScriptedAnswer::json(200, R"({"message":"تم"})"));
        fillForm(QStringLiteral("Temp@4567"), QStringLiteral("Store@2026"), QStringLiteral("Store@2026"));
        // The route is swapped before submitting, so the reload after the change gets a profile
        // with the flag cleared.
        m_server->route("GET", profilePath, ScriptedAnswer::json(200, profileAnswer(false)));
        // Pressing Return in the confirmation field submits the form like the button.
        QTest::keyClick(field("confirmPasswordField"), Qt::Key_Return);
        QVERIFY(m_screen->isBusy());
        QVERIFY(!find<QPushButton>("changePasswordButton")->isEnabled());
        // Leaving now would only hide the page: the change and what follows it still happen.
        QVERIFY(m_screen->isWorkRunning());
        QTRY_COMPARE(m_changed, 1);
        QVERIFY(!m_screen->isWorkRunning());
        // Two profile requests: the first load and the reload after the change.
        QCOMPARE(requestsTo(profilePath), 2);
        QVERIFY(m_messageAtAction != AccountSecurityScreen::changedText);
        QCOMPARE(message(), AccountSecurityScreen::changedText);
        for (const char* name : {"currentPasswordField", "newPasswordField", "confirmPasswordField"}) {
            QVERIFY(field(name)->text().isEmpty());
            // No undo history remains, so the typed passwords cannot be brought back into the
            // fields.
            QVERIFY(!field(name)->isUndoAvailable());
        }
        QVERIFY(!m_screen->isBusy());
        QVERIFY(find<QPushButton>("changePasswordButton")->isEnabled());
        QVERIFY(!m_screen->profile()->mustChangePassword);
        QVERIFY(!m_screen->hasUnsavedEdits());
    }

    // The session ended (or the user left) while the change was on its way: the hidden page asks for no profile
    // and says nothing over whatever the window shows now.
    void changeEndingAfterThePageClosedShowsNothing()
    {
        m_server->route("GET", profilePath, ScriptedAnswer::json(200, profileAnswer()));
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"message":"تم"})");
        // The delay keeps the change unanswered until after the page is closed.
        slow.delayBeforeHeadersMs = 300;
        m_server->route("PUT", passwordPath, slow);
        QWidget window;
        window.resize(1000, 800);
        window.show();
        // QPointer becomes null when the page is deleted, which is how its deletion is observed.
        QPointer<AccountSecurityScreen> page = new AccountSecurityScreen(*m_service, false);
        ui::PageStack::push(&window, page);
        QTRY_VERIFY(!page->isLoading());
        page->findChild<ui::PasswordField*>("currentPasswordField")->setText(QStringLiteral("Temp@4567"));
        page->findChild<ui::PasswordField*>("newPasswordField")->setText(QStringLiteral("Store@2026"));
        page->findChild<ui::PasswordField*>("confirmPasswordField")->setText(QStringLiteral("Store@2026"));
        page->changePassword();
        QTRY_COMPARE(requestsTo(passwordPath), 1);
        ui::PageStack::closeAll(&window);
        // The page still exists right after closeAll, so it is deleted later, not on the spot.
        QVERIFY(page);
        QTRY_VERIFY(!page);
        // Lets the delayed answer arrive, so anything the page would do on success has had its
        // chance.
        QVERIFY(m_server->waitForAnswers());
        // Only the first load reached the server; the closed page asked for no reload.
        QCOMPARE(requestsTo(profilePath), 1);
        // Nothing was said, not even for a moment: no window holds a message, shown or already hidden again.
        QVERIFY(window.findChildren<ui::TransientMessage*>().isEmpty());
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            for (const ui::TransientMessage* message : topLevel->findChildren<ui::TransientMessage*>()) {
                QVERIFY(message->text() != AccountSecurityScreen::changedText);
            }
        }
    }

    void onlyTheLatestOfOverlappingLoadsIsShown()
    {
        open(false);
        // The older, slower answer carries a different name, so showing it would be visible in the
        // final check.
        ScriptedAnswer slow = ScriptedAnswer::json(
            200, R"({"user":{"name":"قديم","phone":"07700000000","email":null,"roles":[],"must_change_password":false}})");
        slow.delayBeforeHeadersMs = 300;
        m_server->route("GET", profilePath, slow);
        m_screen->reload();
        // Waits until the slow request has reached the server before routing the fast answer for
        // the next one.
        QTRY_COMPARE(requestsTo(profilePath), 2);
        m_server->route("GET", profilePath, ScriptedAnswer::json(200, profileAnswer()));
        m_screen->reload();
        QTRY_COMPARE(requestsTo(profilePath), 3);
        QTRY_VERIFY(!m_screen->isLoading());
        // The newer load's name is shown, though the older answer arrives after it.
        QCOMPARE(m_screen->profile()->name, QStringLiteral("مصطفى جاسم"));
    }

    void forcedSignOutRunsOnce()
    {
        m_server->route("GET", profilePath, ScriptedAnswer::json(200, profileAnswer(true)));
        int signOuts = 0;
        // The fourth argument is the sign-out action, counted in signOuts.
        m_screen = std::make_unique<AccountSecurityScreen>(*m_service, true, [] {}, [&signOuts] { ++signOuts; });
        m_screen->show();
        QTRY_VERIFY(!m_screen->isLoading());
        auto* signOut = find<QPushButton>("signOutButton");
        signOut->click();
        // The second click must not sign out again; the button is disabled after the first.
        signOut->click();
        QCOMPARE(signOuts, 1);
        QVERIFY(!signOut->isEnabled());
        // The screen holds a callback that captures signOuts by reference, so it is destroyed
        // while that local still exists.
        m_screen.reset();
    }

    void refusedChangeKeepsWhatWasTyped()
    {
        open(false);
        // A 422 with a field error is shown as that field's first text.
        m_server->route("PUT", passwordPath,
                        ScriptedAnswer::json(422, R"({"message":"x","errors":{"current_password":)"
                                                  R"(["كلمة المرور الحالية غير صحيحة."]}})"));
        fillForm(QStringLiteral("wrong"), QStringLiteral("Store@2026"), QStringLiteral("Store@2026"));
        find<QPushButton>("changePasswordButton")->click();
        QTRY_COMPARE(message(), QStringLiteral("كلمة المرور الحالية غير صحيحة."));
        QTRY_VERIFY(!m_screen->isBusy());
        QCOMPARE(field("currentPasswordField")->text(), QStringLiteral("wrong"));
        QCOMPARE(field("newPasswordField")->text(), QStringLiteral("Store@2026"));
        QCOMPARE(m_changed, 0);
        // Closing the page now would throw the typed passwords away: the page stack asks first.
        QVERIFY(m_screen->hasUnsavedEdits());
        // A refused change does not reload the profile.
        QCOMPARE(requestsTo(profilePath), 1);
    }

    void revealFlags()
    {
        open(false);
        auto* current = field("currentPasswordField");
        auto* next = field("newPasswordField");
        auto* confirmation = field("confirmPasswordField");
        // The confirmation field has no reveal control of its own; it follows the new password
        // field.
        QVERIFY(!confirmation->revealControl());
        for (auto* f : {current, next, confirmation}) {
            QCOMPARE(f->echoMode(), QLineEdit::Password);
        }
        // Revealing the new password also reveals the confirmation, while the current password
        // stays hidden.
        next->revealControl()->trigger();
        QCOMPARE(next->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Normal);
        QCOMPARE(current->echoMode(), QLineEdit::Password);
        current->revealControl()->trigger();
        // Revealing current leaves the others as they were; toggling new again hides new and the
        // confirmation together.
        next->revealControl()->trigger();
        QCOMPARE(current->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Password);
    }

    void revealedPasswordIsNeverCopied()
    {
        open(false);
        // Seeds the clipboard, so an unchanged text proves neither copy nor cut wrote to it.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        auto* next = field("newPasswordField");
        next->setText(QStringLiteral("Secret@2026"));
        next->setRevealed(true);
        next->setFocus();
        next->selectAll();
        QTest::keySequence(next, QKeySequence::Copy);
        QTest::keySequence(next, QKeySequence::Cut);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // Cut did not remove the text, so it was blocked rather than half performed.
        QCOMPARE(next->text(), QStringLiteral("Secret@2026"));
        QCOMPARE(next->contextMenuPolicy(), Qt::PreventContextMenu);
    }

    void keyboardOrderFollowsTheForm()
    {
        open(false);
        // The tab order expected from the form's top to its bottom.
        QWidget* expected[] = {field("currentPasswordField"), field("newPasswordField"), field("confirmPasswordField"),
                               find("changePasswordButton"), find("logoutOtherDevicesButton")};
        // Checks the four transitions between the five widgets in turn.
        for (int i = 0; i + 1 < 5; ++i) {
            QWidget* next = expected[i]->nextInFocusChain();
            // Skips widgets that cannot take focus by Tab, such as labels, to find the next stop.
            while (next && !(next->focusPolicy() & Qt::TabFocus)) {
                next = next->nextInFocusChain();
            }
            QCOMPARE(next, expected[i + 1]);
        }
    }

    void signOutOfOtherDevices_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cancelled") << false << 200 << QByteArray("{}") << "";
        QTest::newRow("two sessions") << true << 200 << QByteArray(R"({"revoked_tokens":2})")
                                      << "تم إنهاء 2 جلسة على أجهزة أخرى.";
        // A missing count is shown as 0.
        QTest::newRow("count absent") << true << 200 << QByteArray(R"({"message":"x"})")
                                      << "تم إنهاء 0 جلسة على أجهزة أخرى.";
        // A refused sign-out shows the service's message instead of a count.
        QTest::newRow("refused") << true << 403 << QByteArray(R"({"message":"مرفوض."})") << "مرفوض.";
    }

    void signOutOfOtherDevices()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        open(false);
        m_server->route("POST", othersPath, ScriptedAnswer::json(status, answer));
        // Scripts the answer to the next confirmation question, so no dialog waits for a user.
        ui::Confirm::answerNext(confirm);
        find<QPushButton>("logoutOtherDevicesButton")->click();
        // Polls until the question has been asked, then checks its exact wording.
        QTRY_COMPARE(ui::Confirm::asked().size(), 1);
        const ui::Confirm::Question& question = ui::Confirm::asked().at(0);
        QCOMPARE(question.title, QStringLiteral("إنهاء جلسات الأجهزة الأخرى"));
        QCOMPARE(question.text, QStringLiteral("سيتم تسجيل خروج كل الأجهزة الأخرى، مع إبقاء هذا الجهاز متصلاً."));
        QCOMPARE(question.confirmLabel, QStringLiteral("متابعة"));
        QCOMPARE(question.cancelLabel, QStringLiteral("إلغاء"));
        if (confirm) {
            QTRY_COMPARE(message(), shown);
        } else {
            // A sign-out that went ahead after the answer would be sent before a reload asked after it.
            const int profileReads = requestsTo(profilePath);
            // A reload asked after the cancel is answered in order, so any sign-out sent by the
            // cancel would have reached the server before it.
            m_screen->reload();
            QTRY_COMPARE(requestsTo(profilePath), profileReads + 1);
            QVERIFY(m_server->waitForAnswers());
        }
        // The sign-out request is sent only when the user confirms.
        QCOMPARE(requestsTo(othersPath), confirm ? 1 : 0);
    }
};

QTEST_MAIN(TestAccountSecurityScreen)
#include "tst_AccountSecurityScreen.moc"
