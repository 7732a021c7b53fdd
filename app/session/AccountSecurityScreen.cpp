/*
 * Builds the account security page and drives its three service calls: loading the signed-in
 * profile, changing the password and ending the sessions on other devices. The constructor puts a
 * loading page and a scrolling content page into a stacked widget. render() switches between them
 * by m_loadsRunning and fills the profile card from m_profile. loadProfile keeps that counter and
 * a generation number, so overlapping loads show only the latest answer. A password change passes
 * checkForm first; then doChangePassword holds m_busy while it waits, wipes the fields, reloads
 * the profile and only then runs the password-changed action.
 */
#include "AccountSecurityScreen.h"

#include "service/AccountService.h"
#include "service/ApiException.h"
#include "session/StaffRole.h"
#include "ui/BusyButton.h"
#include "ui/CardText.h"
#include "ui/Confirm.h"
#include "ui/FormField.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/PasswordField.h"
#include "ui/PullToRefresh.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace talvo {

namespace {
// Used by checkForm and also written out as the number in the hint and error texts, so changing it
// means changing those texts too.
constexpr int minimumPasswordLength = 8;
} // namespace

AccountSecurityScreen::FormCheck AccountSecurityScreen::checkForm(const QString& currentPassword,
                                                                  const QString& newPassword,
                                                                  const QString& confirmation)
{
    // Each field is judged on its own, so all three messages can show at once; an empty current
    // password, "abc" as the new one and "abd" as the confirmation fill all three.
    FormCheck check;
    if (currentPassword.isEmpty()) {
        check.currentPassword = QStringLiteral("أدخل كلمة المرور الحالية.");
    }
    // size() counts UTF-16 code units, so "abcdefg" (7) fails and "abcdefgh" (8) passes.
    if (newPassword.size() < minimumPasswordLength) {
        check.newPassword = QStringLiteral("أدخل 8 أحرف على الأقل.");
    }
    // Compared even when the new password is too short, so "abc" typed twice shows only the length
    // message.
    if (confirmation != newPassword) {
        check.confirmation = QStringLiteral("تأكيد كلمة المرور غير مطابق.");
    }
    return check;
}

QString AccountSecurityScreen::rolesLine(const QStringList& roles)
{
    // Each role goes through staffRoleLabel in the order given; an empty list gives the fallback
    // text after the prefix instead of nothing.
    QStringList shown;
    for (const QString& role : roles) {
        shown.append(staffRoleLabel(role));
    }
    return QStringLiteral("الصلاحيات: ") +
           (shown.isEmpty() ? QStringLiteral("غير محددة") : shown.join(QStringLiteral("، ")));
}

QString AccountSecurityScreen::revokedText(qint64 count)
{
    // The count is shown as the service sent it, with no separate wording for zero or one.
    return QStringLiteral("تم إنهاء ") + QString::number(count) + QStringLiteral(" جلسة على أجهزة أخرى.");
}

AccountSecurityScreen::AccountSecurityScreen(AccountService& service, bool forced,
                                             PasswordChangedAction onPasswordChanged, SignOutAction signOut,
                                             QWidget* parent)
    : ui::PageFrame(QStringLiteral("أمان الحساب"), parent), m_service(service), m_forced(forced),
      m_onPasswordChanged(std::move(onPasswordChanged)), m_signOut(std::move(signOut)), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_currentField(new ui::PasswordField), m_newField(new ui::PasswordField),
      m_confirmField(new ui::PasswordField), m_currentError(ui::FormField::errorLabel(QStringLiteral("currentPasswordError"))),
      m_newError(ui::FormField::errorLabel(QStringLiteral("newPasswordError"))),
      m_confirmError(ui::FormField::errorLabel(QStringLiteral("confirmPasswordError"))),
      m_changeButton(new ui::BusyButton(QStringLiteral("تغيير كلمة المرور")))
{
    setObjectName(QStringLiteral("accountSecurityScreen"));
    m_stack->setObjectName(QStringLiteral("accountSecurityStack"));

    // Both the title's refresh action and the pull gesture wired in buildContent end in reload.
    addRefreshAction();
    connect(this, &ui::PageFrame::refreshRequested, this, &AccountSecurityScreen::reload);
    if (m_forced) {
        // Nothing lies behind the forced page; the only other way on is to leave the account.
        setBackVisible(false);
        // Without a sign-out action the forced page has no back control and no sign-out button, so
        // a successful change is its only way on.
        if (m_signOut) {
            auto* signOutButton = new QPushButton(QStringLiteral("تسجيل الخروج"));
            signOutButton->setObjectName(QStringLiteral("signOutButton"));
            signOutButton->setIcon(ui::Icons::make(ui::Icons::Shape::signOut, ui::colors::error, false, 20));
            signOutButton->setStyleSheet(QStringLiteral("QPushButton { color: #EF4444; border-color: #EF4444; }"));
            signOutButton->setCursor(Qt::PointingHandCursor);
            // One sign-out only, however often the button is pressed while it runs.
            connect(signOutButton, &QPushButton::clicked, this, [this, signOutButton] {
                signOutButton->setEnabled(false);
                m_signOut();
            });
            addTitleAction(signOutButton);
        }
    }

    // buildContent also sets m_logoutOthersButton, the cards and the profile labels, so it must
    // run before the tab order below and before render() is first reached.
    m_contentPage = buildContent();
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_contentPage);
    setContent(m_stack);
    // Once every field is inside the page: the keyboard follows the form from top to bottom.
    setTabOrder(m_currentField, m_newField);
    setTabOrder(m_newField, m_confirmField);
    setTabOrder(m_confirmField, m_changeButton);
    setTabOrder(m_changeButton, m_logoutOthersButton);
    setFocusProxy(m_currentField);
    // The first load calls render() before it awaits the service, so the loading page is what
    // shows until the profile arrives.
    reload();
}

QWidget* AccountSecurityScreen::buildContent()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(14);

    auto* warning = new QFrame;
    warning->setObjectName(QStringLiteral("warningCard"));
    warning->setStyleSheet(
        QStringLiteral("QFrame#warningCard { background: #FFF7ED; border: 1px solid #F59E0B; border-radius: 14px; }"));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(16, 14, 16, 14);
    auto* warningIcon = new QLabel;
    warningIcon->setPixmap(ui::Icons::make(ui::Icons::Shape::lock, QColor(0xB4, 0x53, 0x09), false, 24).pixmap(24, 24));
    auto* warningLabel = ui::CardText::make(warningText, QStringLiteral("warningText"));
    warningLabel->setStyleSheet(QStringLiteral("color: #92400E;"));
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    warningRow->addWidget(warningLabel, 1);
    // Kept so render() can show the card in forced mode, or when the loaded profile says the
    // password must change.
    m_warningCard = warning;
    column->addWidget(warning);

    auto* profileCard = new QFrame;
    profileCard->setObjectName(QStringLiteral("profileCard"));
    profileCard->setProperty("card", true);
    auto* profileColumn = new QVBoxLayout(profileCard);
    profileColumn->setContentsMargins(20, 18, 20, 18);
    profileColumn->setSpacing(4);
    // A phone number or an address alone still starts at the card's reading edge.
    m_profileName = ui::CardText::make(QString(), QStringLiteral("profileName"), ui::CardText::Look::title);
    m_profilePhone = ui::CardText::make(QString(), QStringLiteral("profilePhone"), ui::CardText::Look::secondary);
    m_profileEmail = ui::CardText::make(QString(), QStringLiteral("profileEmail"), ui::CardText::Look::secondary);
    m_profileRoles = ui::CardText::make(QString(), QStringLiteral("profileRoles"), ui::CardText::Look::secondary);
    profileColumn->addWidget(m_profileName);
    profileColumn->addWidget(m_profilePhone);
    profileColumn->addWidget(m_profileEmail);
    profileColumn->addSpacing(4);
    profileColumn->addWidget(m_profileRoles);
    // Hidden by render() until a profile has arrived.
    m_profileCard = profileCard;
    column->addWidget(profileCard);

    column->addSpacing(6);
    column->addWidget(ui::FormField::heading(QStringLiteral("تغيير كلمة المرور"), QStringLiteral("passwordHeading")));

    m_currentField->setObjectName(QStringLiteral("currentPasswordField"));
    m_newField->setObjectName(QStringLiteral("newPasswordField"));
    m_confirmField->setObjectName(QStringLiteral("confirmPasswordField"));
    m_currentField->addRevealControl();
    m_newField->addRevealControl();
    // The confirmation has no control of its own: it follows the new password's.
    connect(m_newField, &ui::PasswordField::revealedChanged, m_confirmField, &ui::PasswordField::setRevealed);
    for (ui::PasswordField* field : {m_currentField, m_newField, m_confirmField}) {
        // Enter in any of the three fields runs the same checks and change as the button.
        connect(field, &QLineEdit::returnPressed, this, &AccountSecurityScreen::changePassword);
    }
    // Kept as a member because showCheck hides it while the new-password error is showing.
    m_newHint = ui::FormField::hintLabel(QStringLiteral("8 أحرف على الأقل."), QStringLiteral("newPasswordFieldHint"));
    column->addWidget(ui::FormField::field(QStringLiteral("كلمة المرور الحالية"), m_currentField, m_currentError));
    column->addWidget(ui::FormField::field(QStringLiteral("كلمة المرور الجديدة"), m_newField, m_newError, m_newHint));
    column->addWidget(
        ui::FormField::field(QStringLiteral("تأكيد كلمة المرور الجديدة"), m_confirmField, m_confirmError));

    m_changeButton->setObjectName(QStringLiteral("changePasswordButton"));
    m_changeButton->setPrimary(true);
    m_changeButton->setIcon(ui::Icons::make(ui::Icons::Shape::lock, Qt::white, false, 20));
    m_changeButton->setMinimumHeight(44);
    connect(m_changeButton, &QPushButton::clicked, this, &AccountSecurityScreen::changePassword);
    column->addSpacing(6);
    column->addWidget(m_changeButton);

    auto* logoutOthers = new QPushButton(QStringLiteral("تسجيل خروج الأجهزة الأخرى"));
    logoutOthers->setObjectName(QStringLiteral("logoutOtherDevicesButton"));
    logoutOthers->setIcon(ui::Icons::make(ui::Icons::Shape::devices, ui::colors::selected, false, 20));
    logoutOthers->setCursor(Qt::PointingHandCursor);
    logoutOthers->setMinimumHeight(40);
    connect(logoutOthers, &QPushButton::clicked, this, &AccountSecurityScreen::logoutOtherDevices);
    m_logoutOthersButton = logoutOthers;
    column->addWidget(logoutOthers);
    column->addStretch();


    // The form column is capped at 640 pixels and sits in a padded row, so on a wide window it
    // does not stretch across the page.
    auto* limited = new QWidget;
    limited->setObjectName(QStringLiteral("accountSecurityContent"));
    limited->setMaximumWidth(640);
    limited->setLayout(column);
    auto* inner = new QWidget;
    auto* centred = new QHBoxLayout(inner);
    centred->setContentsMargins(24, 24, 24, 24);
    centred->addWidget(limited);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("contentPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    // The pull gesture sits on the scroll area and feeds the same reload as the title action.
    auto* pull = new ui::PullToRefresh(scroll);
    connect(pull, &ui::PullToRefresh::refreshRequested, this, &AccountSecurityScreen::reload);
    return scroll;
}

bool AccountSecurityScreen::hasUnsavedEdits() const
{
    if (m_busy) {
        return false;
    }
    // Any one non-empty field is enough; a field holding only blanks counts as well, since nothing
    // is trimmed.
    return !m_currentField->text().isEmpty() || !m_newField->text().isEmpty() || !m_confirmField->text().isEmpty();
}

void AccountSecurityScreen::render()
{
    // While any load runs, the whole content gives way to the loading page, including during the
    // reload that follows a password change.
    m_stack->setCurrentWidget(isLoading() ? m_loadingPage : m_contentPage);
    // In forced mode the warning shows from the first frame, before any profile is known;
    // otherwise it waits for a profile that asks for a change.
    m_warningCard->setVisible(m_forced || (m_profile && m_profile->mustChangePassword));
    m_profileCard->setVisible(m_profile.has_value());
    if (m_profile) {
        m_profileName->setText(m_profile->name);
        m_profilePhone->setText(m_profile->phone);
        // A missing email and an empty one are treated alike: the line is hidden rather than left
        // blank.
        const bool hasEmail = m_profile->email && !m_profile->email->isEmpty();
        m_profileEmail->setText(hasEmail ? *m_profile->email : QString());
        m_profileEmail->setVisible(hasEmail);
        m_profileRoles->setText(rolesLine(m_profile->roles));
    }
}

void AccountSecurityScreen::reload()
{
    // The returned task is not awaited; doReload logs any std::exception that loadProfile lets
    // through.
    doReload();
}

QCoro::Task<> AccountSecurityScreen::doReload()
{
    try {
        co_await loadProfile();
    } catch (const std::exception& error) {
        // Not the service's refusal (a time-out, an answer without its "user"): for the console only.
        qWarning("account profile load failed: %s", error.what());
    }
}

QCoro::Task<> AccountSecurityScreen::loadProfile()
{
    // Taken before the first await because the page may be deleted while getProfile runs; every
    // later member access checks it.
    QPointer<AccountSecurityScreen> self(this);
    // Loads may overlap (a refresh, the reload after a change): only the latest one's answer is shown.
    const int generation = ++m_loadGeneration;
    // Counted apart from the generation: a superseded load still keeps the loading page up until
    // it ends.
    ++m_loadsRunning;
    render();
    // The guard's destructor runs on each return and on each exception, so the count always drops
    // and the page is redrawn; it checks the pointer because the screen may be gone by then.
    struct LoadEnd
    {
        QPointer<AccountSecurityScreen> screen;
        ~LoadEnd()
        {
            if (screen) {
                --screen->m_loadsRunning;
                screen->render();
            }
        }
    } loadEnd{self};
    try {
        AccountProfile profile = co_await m_service.getProfile();
        // If loads 1 and 2 overlap and load 1 answers last, generation 1 differs from
        // m_loadGeneration 2, so its profile is dropped and load 2's stays.
        if (!self || generation != m_loadGeneration) {
            co_return;
        }
        m_profile = std::move(profile);
    } catch (const ApiException& error) {
        if (self && !isClosing()) {
            ui::TransientMessage::show(this, error.message());
        }
    }
}

void AccountSecurityScreen::changePassword()
{
    // A second press, or Enter, while a change is running is ignored.
    if (m_busy) {
        return;
    }
    const QString currentPassword = m_currentField->text();
    const QString newPassword = m_newField->text();
    const QString confirmation = m_confirmField->text();
    const FormCheck check = checkForm(currentPassword, newPassword, confirmation);
    // The messages are refreshed before the early return, so a field fixed since the last try
    // loses its old error.
    showCheck(check);
    // When focusFirstFailure returns true, the first failing field from top to bottom has the
    // focus and nothing is sent.
    if (ui::FormField::focusFirstFailure({{m_currentField, check.currentPassword.has_value()},
                                          {m_newField, check.newPassword.has_value()},
                                          {m_confirmField, check.confirmation.has_value()}})) {
        return;
    }
    // Not awaited; doChangePassword catches its own errors and clears its own busy state.
    doChangePassword(currentPassword, newPassword, confirmation);
}

void AccountSecurityScreen::showCheck(const FormCheck& check)
{
    ui::FormField::showError(m_currentError, check.currentPassword);
    ui::FormField::showError(m_newError, check.newPassword);
    ui::FormField::showError(m_confirmError, check.confirmation);
    // The error takes the hint's place under the field.
    m_newHint->setVisible(!check.newPassword);
}

void AccountSecurityScreen::setBusy(bool busy)
{
    // m_busy is the flag that changePassword and hasUnsavedEdits check; the button shows the same
    // state.
    m_busy = busy;
    m_changeButton->setBusy(busy);
    // A page left while its password change runs stays until the answer, so what follows it still happens.
    setWorkRunning(busy);
}

QCoro::Task<> AccountSecurityScreen::doChangePassword(QString currentPassword, QString newPassword,
                                                      QString confirmation)
{
    QPointer<AccountSecurityScreen> self(this);
    // Set before the first await, so a second trigger during the request returns at once.
    setBusy(true);
    try {
        co_await m_service.changePassword(std::move(currentPassword), std::move(newPassword), std::move(confirmation));
        // If the page was deleted during the request, nothing more is touched.
        if (!self) {
            co_return;
        }
        // The fields are wiped as soon as the change succeeds and before the reload, so the
        // passwords do not wait in them for the profile.
        m_currentField->wipe();
        m_newField->wipe();
        m_confirmField->wipe();
        // A page closed meanwhile (by the user, or because the session ended) shows nothing more and asks for no
        // profile: after a sign-out there is none to ask for, and after the next sign-in it is someone else's.
        if (isClosing()) {
            setBusy(false);
            co_return;
        }
        try {
            // Nested so a failed reload does not reach the outer handlers, which would log the
            // change as failed and skip the password-changed action.
            co_await loadProfile();
        } catch (const std::exception& error) {
            // The password has changed whatever the profile reload did: the user must still be let through.
            qWarning("account profile reload after the password change failed: %s", error.what());
        }
        if (!self) {
            co_return;
        }
        // Busy is cleared before the action runs, so the button and hasUnsavedEdits are settled if
        // the action closes or replaces this page.
        setBusy(false);
        if (isClosing()) {
            co_return;
        }
        if (m_onPasswordChanged) {
            // The action may delete this page, which is why the pointer is checked again before
            // the message.
            m_onPasswordChanged();
        }
        if (self) {
            ui::TransientMessage::show(this, changedText);
        }
        co_return;
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        qWarning("password change failed: %s", error.what());
    }
    // Reached only after one of the catches; a success has already returned above.
    if (self) {
        setBusy(false);
    }
}

void AccountSecurityScreen::logoutOtherDevices()
{
    doLogoutOtherDevices();
}

QCoro::Task<> AccountSecurityScreen::doLogoutOtherDevices()
{
    QPointer<AccountSecurityScreen> self(this);
    ui::Confirm::Question question;
    question.title = QStringLiteral("إنهاء جلسات الأجهزة الأخرى");
    question.text = QStringLiteral("سيتم تسجيل خروج كل الأجهزة الأخرى، مع إبقاء هذا الجهاز متصلاً.");
    question.confirmLabel = QStringLiteral("متابعة");
    question.destructive = true;
    // Nothing is sent unless the user confirms, and the page may be deleted while the question is
    // open.
    const bool confirmed = co_await ui::Confirm::ask(this, std::move(question));
    if (!self || !confirmed) {
        co_return;
    }
    try {
        // The number the service reports is passed straight into the message.
        const qint64 revoked = co_await m_service.logoutOtherDevices();
        if (self) {
            ui::TransientMessage::show(this, revokedText(revoked));
        }
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        qWarning("sign-out of other devices failed: %s", error.what());
    }
}

} // namespace talvo
