/*
 * Builds the sign-in form and runs one sign-in at a time. The constructor lays out a centred card
 * with the phone field, the password field and a BusyButton, and wires Return and the button to
 * submit(). submit() checks the fields and then starts the doSubmit coroutine, which awaits
 * SessionService::signIn and either hands the session to the signed-in action or shows the
 * service's error message. m_busy, set through setBusy, makes every submit() return early while a
 * request is running. A QPointer guards each step after the await, because the screen can be
 * destroyed while signIn is suspended.
 */
#include "SignInScreen.h"

#include "service/ApiException.h"
#include "session/SessionService.h"
#include "ui/BusyButton.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace talvo {

namespace {
QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    // Only sets the "secondary" dynamic property; how such a label looks is left to style sheets
    // that select on that property.
    label->setProperty("secondary", true);
    return label;
}
} // namespace

// The child widgets are created without a parent; adding them to the layouts below reparents them
// to the card and this screen, which then own them.
SignInScreen::SignInScreen(SessionService* sessions, SignedInAction onSignedIn, QWidget* parent)
    : QWidget(parent)
    , m_sessions(sessions)
    , m_onSignedIn(std::move(onSignedIn))
    , m_phone(new QLineEdit)
    , m_password(new QLineEdit)
    , m_button(new ui::BusyButton(QStringLiteral("تسجيل الدخول"), QStringLiteral("جارٍ الدخول...")))
{
    setObjectName(QStringLiteral("signInScreen"));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("signInCard"));
    card->setProperty("card", true);
    card->setMaximumWidth(460);
    card->setMinimumWidth(360);

    auto* icon = new QLabel(QStringLiteral("✚"));
    icon->setObjectName(QStringLiteral("brandIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(72, 72);
    icon->setStyleSheet(QStringLiteral("background: #00B8A9; color: white; border-radius: 20px; font-size: 36px;"));

    auto* title = new QLabel(QStringLiteral("تالفو فارما للمذاخر"));
    title->setObjectName(QStringLiteral("signInTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales the label's own default size, so a default of 10pt becomes 15pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);

    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Left-to-right direction keeps the digits of a phone number in typed order, while the right
    // alignment places them at the right edge of the field.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setAlignment(Qt::AlignRight);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_button->setObjectName(QStringLiteral("signInButton"));
    m_button->setPrimary(true);

    connect(m_password, &QLineEdit::returnPressed, this, &SignInScreen::submit);
    // qOverload<> picks the argument-less QWidget::setFocus, because setFocus is overloaded and
    // the signal carries no reason argument.
    connect(m_phone, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_button, &QPushButton::clicked, this, &SignInScreen::submit);

    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(32, 32, 32, 32);
    form->setSpacing(10);
    form->addWidget(icon, 0, Qt::AlignHCenter);
    form->addSpacing(6);
    form->addWidget(title);
    form->addSpacing(14);
    form->addWidget(fieldLabel(QStringLiteral("رقم الهاتف")));
    form->addWidget(m_phone);
    form->addWidget(fieldLabel(QStringLiteral("كلمة المرور")));
    form->addWidget(m_password);
    form->addSpacing(12);
    form->addWidget(m_button);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    // Focusing the screen itself puts the cursor in the phone field.
    setFocusProxy(m_phone);
}

// Keeps m_busy and the button's busy look in step; every change of busy state must go through
// here.
void SignInScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setBusy(busy);
}

void SignInScreen::submit()
{
    // Reads both fields before the busy check; the values are not used while a request is running.
    const QString phone = m_phone->text();
    const QString password = m_password->text();
    // Return in the password field and a button click both reach this point, so a second request
    // cannot start until the first one has cleared the busy state.
    if (m_busy) {
        return;
    }
    // Nothing is said about an empty field, but the cursor goes where the typing is missing.
    if (phone.trimmed().isEmpty()) {
        m_phone->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (password.isEmpty()) {
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The returned task is not awaited, so submit() returns while the sign-in goes on.
    doSubmit(phone, password);
}

QCoro::Task<void> SignInScreen::doSubmit(QString phone, QString password)
{
    // Becomes null if the screen is deleted while signIn is suspended; after that point no member
    // may be touched.
    QPointer<SignInScreen> self(this);
    setBusy(true);
    try {
        // signIn takes the password first and the phone second.
        const UserSession session = co_await m_sessions->signIn(password, phone);
        if (!self) {
            co_return;
        }
        // Busy is cleared before the signed-in action runs, and nothing after that call touches
        // the screen.
        setBusy(false);
        m_onSignedIn(session);
        co_return;
    } catch (const ApiException& error) {
        if (self) {
            // The service's message is shown over this screen and the form stays filled in, so the
            // user can retry.
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        // Anything else is a fault of ours: the diagnostic console gets it, the form becomes usable again.
        qWarning("sign-in failed unexpectedly: %s", error.what());
    }
    // Both failure paths end here, so the form becomes usable again after an ApiException and
    // after any other std::exception.
    if (self) {
        setBusy(false);
    }
}

} // namespace talvo
