/*
 * Drives the sign-in form against a loopback HTTP server, with a fake secure store behind a real
 * SessionStore and SessionService. init builds the chain server, service and screen anew for each
 * test. The screen reports a successful sign-in only through the callback that appends to
 * m_signedIn. Each test types into the fields found by object name and submits with Return or a
 * click. It then checks the busy state, the button label, the recorded requests and any transient
 * message. cleanup tears the chain down screen first, since the screen is given the service as a
 * raw pointer.
 */
#include "offline/ServerCircuitBreaker.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "session/SignInScreen.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/SessionAnswers.h"
#include "ui/BusyButton.h"
#include "ui/TransientMessage.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

namespace {
// The one path these tests route; the body and count checks look only at requests reaching this
// server.
const QByteArray loginPath = "/api/v1/auth/login";
}

class TestSignInScreen : public QObject
{
    Q_OBJECT

private:
    // Looked up by object name on every call, so each test sees the widgets of the screen built by
    // its own init.
    QLineEdit* phone() const { return m_screen->findChild<QLineEdit*>(QStringLiteral("phoneField")); }
    QLineEdit* password() const { return m_screen->findChild<QLineEdit*>(QStringLiteral("passwordField")); }
    ui::BusyButton* button() const { return m_screen->findChild<ui::BusyButton*>(QStringLiteral("signInButton")); }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<FakeSecureStore> m_secure;
    std::unique_ptr<ServerCircuitBreaker> m_circuit;
    std::shared_ptr<SessionStore> m_store;
    std::unique_ptr<SessionService> m_service;
    std::unique_ptr<SignInScreen> m_screen;
    // Every session the screen hands to its success callback, in order; empty means no sign-in was
    // reported.
    QList<UserSession> m_signedIn;

private slots:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_secure = std::make_shared<FakeSecureStore>();
        m_circuit = std::make_unique<ServerCircuitBreaker>();
        m_store =
            std::make_shared<SessionStore>(m_secure, Clock::system(), [](QString) -> QCoro::Task<void> { co_return; });
        m_service = std::make_unique<SessionService>(m_server->url(QStringLiteral("/api/v1")).toString(), m_store,
                                                     m_circuit.get());
        // Cleared before the screen is built, because the callback only ever appends.
        m_signedIn.clear();
        m_screen = std::make_unique<SignInScreen>(m_service.get(),
                                                  [this](const UserSession& session) { m_signedIn.append(session); });
        m_screen->resize(800, 600);
        m_screen->show();
        // Waiting for exposure lets key clicks and focus checks act on a window that is really
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    }
    void cleanup()
    {
        // The screen goes first because it holds the service by raw pointer, and the service goes
        // before the server its base URL points at; the stores stay until the next init replaces
        // them.
        m_screen.reset();
        m_service.reset();
        m_server.reset();
    }

    void idleForm()
    {
        // A fresh screen shows the idle label, an enabled button and a masked password.
        QCOMPARE(button()->text(), QStringLiteral("تسجيل الدخول"));
        QVERIFY(button()->isEnabled());
        QCOMPARE(password()->echoMode(), QLineEdit::Password);
    }

    void incompleteFormDoesNothing_data()
    {
        QTest::addColumn<QString>("phoneText");
        QTest::addColumn<QString>("passwordText");
        QTest::addColumn<QString>("missing");
        // A phone of only spaces counts as missing, so the screen trims before checking; the
        // password row fills the phone so that only the password is missing.
        QTest::newRow("empty phone") << QString() << QStringLiteral("secret") << QStringLiteral("phone");
        QTest::newRow("phone of spaces") << QStringLiteral("   ") << QStringLiteral("secret") << QStringLiteral("phone");
        QTest::newRow("empty password") << QStringLiteral("07701234567") << QString() << QStringLiteral("password");
    }
    // Nothing is sent and nothing is said, but the cursor goes where the typing is missing.
    void incompleteFormDoesNothing()
    {
        QFETCH(QString, phoneText);
        QFETCH(QString, passwordText);
        QFETCH(QString, missing);
        phone()->setText(phoneText);
        password()->setText(passwordText);
        // Both ways of submitting are tried on the same input, and neither may send anything.
        QTest::keyClick(password(), Qt::Key_Return);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The screen decides on the spot: a sign-in that went ahead would be busy now.
        QVERIFY(!m_screen->isBusy());
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!ui::TransientMessage::current(m_screen.get()));
        // Focus lands on the field the row names as missing.
        QCOMPARE(m_screen->focusWidget(), missing == QStringLiteral("phone") ? phone() : password());
        // The field keeps what was typed; trimming only affects the check.
        QCOMPARE(phone()->text(), phoneText);
    }

    void enterInPasswordSubmitsAndSignsIn()
    {
        ScriptedAnswer slow = ScriptedAnswer::json(200, sessionAnswerBytes("أحمد", "tok-NEW"));
        // The 300 ms delay keeps the request open long enough to see the busy state and try a
        // second submission.
        slow.delayBeforeHeadersMs = 300;
        m_server->route("POST", loginPath, slow);
        phone()->setText(QStringLiteral(" 07701234567 "));
        password()->setText(QStringLiteral(" Rafidain@2025"));
        QTest::keyClick(password(), Qt::Key_Return);

        QVERIFY(m_screen->isBusy());
        QCOMPARE(button()->text(), QStringLiteral("جارٍ الدخول..."));
        QVERIFY(!button()->isEnabled());
        // A second submission while busy sends nothing more.
        QTest::keyClick(password(), Qt::Key_Return);

        QTRY_COMPARE(m_signedIn.size(), 1);
        QCOMPARE(m_signedIn.first().token, QStringLiteral("tok-NEW"));
        QCOMPARE(m_signedIn.first().name, QStringLiteral("أحمد"));
        QCOMPARE(m_server->requestCount(), 1);
        // The phone arrives trimmed while the password keeps its leading space, so only the phone
        // is trimmed before sending.
        QVERIFY(m_server->requests().first().body.contains(R"("phone":"07701234567","password":" Rafidain@2025")"));
        QVERIFY(!m_screen->isBusy());
    }

    void failureIsShownAsTransientMessage_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused credentials") << true << QStringLiteral("بيانات الدخول غير صحيحة");
        // A connection closed with no answer is reported with the service's fixed unreachable text
        // rather than any body.
        QTest::newRow("unreachable") << false << SessionService::unreachableMessage;
    }
    void failureIsShownAsTransientMessage()
    {
        QFETCH(bool, answered);
        QFETCH(QString, message);
        // A 422 carries its message inside errors.phone, and the screen shows that text unchanged.
        m_server->route("POST", loginPath,
                        answered ? ScriptedAnswer::json(422, R"({"errors":{"phone":["بيانات الدخول غير صحيحة"]}})")
                                 : ScriptedAnswer::closeWithoutAnswer());
        phone()->setText(QStringLiteral("07701234567"));
        password()->setText(QStringLiteral("wrong"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(ui::TransientMessage::current(m_screen.get()));
        QCOMPARE(ui::TransientMessage::current(m_screen.get())->text(), message);
        // QTRY because the message can appear before the busy state has cleared.
        QTRY_VERIFY(!m_screen->isBusy());
        QVERIFY(button()->isEnabled());
        QCOMPARE(button()->text(), QStringLiteral("تسجيل الدخول"));
        QVERIFY(m_signedIn.isEmpty());
    }

    void screenClosedWhileBusyCallsNothing()
    {
        ScriptedAnswer slow = ScriptedAnswer::json(200, sessionAnswerBytes("أحمد", "tok-NEW"));
        slow.delayBeforeHeadersMs = 200;
        m_server->route("POST", loginPath, slow);
        phone()->setText(QStringLiteral("07701234567"));
        password()->setText(QStringLiteral("secret"));
        QTest::keyClick(password(), Qt::Key_Return);
        // Waiting for the request to arrive makes sure the screen is destroyed while the sign-in
        // is in flight, not before it is sent.
        QTRY_COMPARE(m_server->requestCount(), 1);
        m_screen.reset();
        // The service still finishes the sign-in and saves the snapshot with no screen left.
        QTRY_VERIFY(m_secure->contains(SessionStore::snapshotKey));
        // The extra wait gives a stray callback time to run, so an empty list means none was
        // called.
        QTest::qWait(50);
        QVERIFY(m_signedIn.isEmpty());
    }
};

QTEST_MAIN(TestSignInScreen)
#include "tst_SignInScreen.moc"
