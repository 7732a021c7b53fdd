/*
 * Sets a new temporary password for one member. save checks both fields locally, shows each
 * message under its field and focuses the first failing one; only a passing pair reaches doSave.
 * While doSave waits on the service, m_saving blocks a second save and any cancel. Success accepts
 * the dialog, a refusal keeps the fields, and done wipes both fields on every close.
 */
#include "TemporaryPasswordDialog.h"

#include "service/ApiException.h"
#include "ui/PasswordField.h"
#include "ui/TransientMessage.h"
#include "ui/FormField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvo {

TemporaryPasswordDialog::PasswordCheck TemporaryPasswordDialog::checkPasswords(const QString& password,
                                                                               const QString& confirmation)
{
    PasswordCheck check;
    // size() counts UTF-16 units, so "1234567" fails and eight spaces pass.
    if (password.size() < 8) {
        check.password = QStringLiteral("8 أحرف على الأقل.");
    }
    // This is checked even when the password is too short, so both messages can show at once:
    // "abc" with "abd" gets two.
    if (confirmation != password) {
        check.confirmation = QStringLiteral("غير متطابقة.");
    }
    return check;
}

TemporaryPasswordDialog::TemporaryPasswordDialog(TeamService& service, TeamService::Organization organization,
                                                 const TeamMember& member, QWidget* parent)
    : QDialog(parent), m_service(service), m_organization(std::move(organization)), m_membershipId(member.membershipId),
      m_password(new ui::PasswordField), m_confirmation(new ui::PasswordField),
      m_passwordError(ui::FormField::errorLabel(QStringLiteral("temporaryPasswordError"))),
      m_confirmationError(ui::FormField::errorLabel(QStringLiteral("temporaryConfirmationError")))
{
    setObjectName(QStringLiteral("temporaryPasswordDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("كلمة مرور مؤقتة — ") + member.name);
    setMinimumWidth(440);

    m_password->setObjectName(QStringLiteral("temporaryPasswordField"));
    m_confirmation->setObjectName(QStringLiteral("temporaryConfirmationField"));

    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Not auto-default, so Enter does not press Cancel when it has focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* saveButton = new QPushButton(QStringLiteral("حفظ"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setProperty("primary", true);
    // Enter anywhere in the dialog presses it.
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &TemporaryPasswordDialog::save);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(ui::FormField::heading(windowTitle(), QStringLiteral("temporaryPasswordTitle")));
    layout->addWidget(ui::FormField::field(QStringLiteral("كلمة المرور المؤقتة"), m_password, m_passwordError));
    layout->addWidget(ui::FormField::field(QStringLiteral("تأكيد كلمة المرور"), m_confirmation, m_confirmationError));
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Tab goes from password to confirmation, then to cancel, then to save.
    setTabOrder(m_password, m_confirmation);
    setTabOrder(m_confirmation, cancel);
    setTabOrder(cancel, saveButton);
    m_password->setFocus();
}

void TemporaryPasswordDialog::save()
{
    // A second press of Save or Enter during a request does nothing.
    if (m_saving) {
        return;
    }
    const QString password = m_password->text();
    const QString confirmation = m_confirmation->text();
    const PasswordCheck check = checkPasswords(password, confirmation);
    // Both labels are updated on every save, whether or not their field failed.
    ui::FormField::showError(m_passwordError, check.password);
    ui::FormField::showError(m_confirmationError, check.confirmation);
    if (ui::FormField::focusFirstFailure(
            {{m_password, check.password.has_value()}, {m_confirmation, check.confirmation.has_value()}})) {
        return;
    }
    // The task is not awaited; m_saving blocks a repeat until it ends.
    doSave(password, confirmation);
}

QCoro::Task<> TemporaryPasswordDialog::doSave(QString password, QString confirmation)
{
    QPointer<TemporaryPasswordDialog> self(this);
    m_saving = true;
    try {
        co_await m_service.resetMemberPassword(m_organization, m_membershipId, std::move(password),
                                               std::move(confirmation));
        // Accepts only while the dialog is still shown.
        if (self && isVisible()) {
            accept();
        }
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        qWarning("temporary password failed: %s", error.what());
    }
    if (self) {
        // Cleared only on a live dialog, after success or failure, so Save and Cancel work again.
        m_saving = false;
    }
}

void TemporaryPasswordDialog::reject()
{
    // Once the new password is on its way, the dialog waits for the service's answer: closing now would lose the
    // message that it was set and the list's reload.
    if (m_saving) {
        return;
    }
    QDialog::reject();
}

void TemporaryPasswordDialog::done(int result)
{
    // accept and reject both end in done, so the fields are wiped on every close, the successful
    // one included.
    m_password->wipe();
    m_confirmation->wipe();
    QDialog::done(result);
}

} // namespace talvo
