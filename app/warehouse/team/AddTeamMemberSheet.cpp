/*
 * A modal dialog that collects a new staff member's details and a temporary password, and creates
 * the account through TeamService. submit checks the form with checkForm, shows each field's error
 * and focuses the first field that failed. Only a form that passes reaches doSubmit, which marks
 * the sheet busy, awaits the service and accepts on success. While busy, submit and reject do
 * nothing, so the sheet can be neither sent twice nor closed mid-request; done wipes both password
 * fields whichever way the dialog ends.
 */
#include "AddTeamMemberSheet.h"

#include "service/ApiException.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/PasswordField.h"
#include "ui/TransientMessage.h"
#include "ui/FormField.h"
#include "warehouse/team/TemporaryPasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace talvo {

// Static and free of widgets. The name must be non-blank after trimming, and the phone must be at
// least 8 characters after trimming, of any kind, not only digits. The password rules come from
// TemporaryPasswordDialog; email and job title are not checked.
AddTeamMemberSheet::FormCheck AddTeamMemberSheet::checkForm(const TeamService::NewMember& member)
{
    FormCheck check;
    if (member.name.trimmed().isEmpty()) {
        check.name = QStringLiteral("أدخل الاسم.");
    }
    if (member.phone.trimmed().size() < 8) {
        check.phone = QStringLiteral("أدخل رقماً صحيحاً.");
    }
    const TemporaryPasswordDialog::PasswordCheck passwords =
        TemporaryPasswordDialog::checkPasswords(member.password, member.passwordConfirmation);
    check.password = passwords.password;
    check.confirmation = passwords.confirmation;
    return check;
}

AddTeamMemberSheet::AddTeamMemberSheet(TeamService& service, TeamService::Organization organization, QWidget* parent)
    : QDialog(parent), m_service(service), m_organization(std::move(organization)), m_name(new QLineEdit),
      m_phone(new QLineEdit), m_email(new QLineEdit), m_jobTitle(new QLineEdit), m_password(new ui::PasswordField),
      m_confirmation(new ui::PasswordField), m_nameError(ui::FormField::errorLabel(QStringLiteral("nameError"))),
      m_phoneError(ui::FormField::errorLabel(QStringLiteral("phoneError"))),
      m_passwordError(ui::FormField::errorLabel(QStringLiteral("passwordError"))),
      m_confirmationError(ui::FormField::errorLabel(QStringLiteral("confirmationError"))),
      m_createButton(new ui::BusyButton(QStringLiteral("إنشاء الحساب")))
{
    setObjectName(QStringLiteral("addTeamMemberSheet"));
    setModal(true);
    setWindowTitle(QStringLiteral("إضافة موظف"));
    setMinimumWidth(480);

    m_name->setObjectName(QStringLiteral("nameField"));
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Digits read left to right, kept against the right edge like the other fields.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setAlignment(Qt::AlignRight);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setLayoutDirection(Qt::LeftToRight);
    m_email->setAlignment(Qt::AlignRight);
    m_jobTitle->setObjectName(QStringLiteral("jobTitleField"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_confirmation->setObjectName(QStringLiteral("confirmationField"));

    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setPrimary(true);
    m_createButton->setIcon(ui::Icons::make(ui::Icons::Shape::personAdd, Qt::white, false, 20));
    m_createButton->setMinimumHeight(44);
    // Enter anywhere in the sheet presses it.
    m_createButton->setDefault(true);
    // Enter and a click both go through submit, so both pass the busy guard and the form check.
    connect(m_createButton, &QPushButton::clicked, this, &AddTeamMemberSheet::submit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(ui::FormField::heading(QStringLiteral("إضافة موظف"), QStringLiteral("sheetTitle")));
    layout->addWidget(ui::FormField::field(QStringLiteral("اسم الموظف"), m_name, m_nameError));
    layout->addWidget(ui::FormField::field(QStringLiteral("رقم الهاتف"), m_phone, m_phoneError));
    // The email and job title error labels are made inline and not kept, so nothing ever writes an
    // error into them.
    layout->addWidget(ui::FormField::field(QStringLiteral("البريد الإلكتروني — اختياري"), m_email,
                                      ui::FormField::errorLabel(QStringLiteral("emailError"))));
    layout->addWidget(ui::FormField::field(QStringLiteral("المسمى الوظيفي — اختياري"), m_jobTitle,
                                      ui::FormField::errorLabel(QStringLiteral("jobTitleError"))));
    layout->addWidget(ui::FormField::field(QStringLiteral("كلمة المرور المؤقتة"), m_password, m_passwordError));
    layout->addWidget(ui::FormField::field(QStringLiteral("تأكيد كلمة المرور"), m_confirmation, m_confirmationError));
    layout->addSpacing(8);
    layout->addWidget(m_createButton);

    setTabOrder(m_name, m_phone);
    setTabOrder(m_phone, m_email);
    setTabOrder(m_email, m_jobTitle);
    setTabOrder(m_jobTitle, m_password);
    setTabOrder(m_password, m_confirmation);
    setTabOrder(m_confirmation, m_createButton);
    m_name->setFocus();
}

void AddTeamMemberSheet::submit()
{
    // A second press while the request is in flight is ignored.
    if (m_busy) {
        return;
    }
    TeamService::NewMember member{m_name->text(),     m_phone->text(),    m_email->text(),
                                  m_jobTitle->text(), m_password->text(), m_confirmation->text()};
    const FormCheck check = checkForm(member);
    ui::FormField::showError(m_nameError, check.name);
    ui::FormField::showError(m_phoneError, check.phone);
    ui::FormField::showError(m_passwordError, check.password);
    ui::FormField::showError(m_confirmationError, check.confirmation);
    // True when some field failed; the first failed field in this order takes the focus.
    if (ui::FormField::focusFirstFailure({{m_name, check.name.has_value()},
                                          {m_phone, check.phone.has_value()},
                                          {m_password, check.password.has_value()},
                                          {m_confirmation, check.confirmation.has_value()}})) {
        return;
    }
    doSubmit(std::move(member));
}

void AddTeamMemberSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_createButton->setBusy(busy);
}

QCoro::Task<> AddTeamMemberSheet::doSubmit(TeamService::NewMember member)
{
    // The sheet may be deleted while the request is awaited; after each resume, members are
    // touched only while self is still set.
    QPointer<AddTeamMemberSheet> self(this);
    setBusy(true);
    try {
        co_await m_service.createTeamMember(m_organization, std::move(member));
        // If the sheet was deleted meanwhile, return without touching it.
        if (!self) {
            co_return;
        }
        setBusy(false);
        // Closes through done, which wipes the password fields.
        accept();
        co_return;
    } catch (const ApiException& error) {
        if (self) {
            ui::TransientMessage::show(this, error.message());
        }
    } catch (const std::exception& error) {
        // Any other failure is only logged; the user sees the button return to normal.
        qWarning("adding a staff member failed: %s", error.what());
    }
    // Both failure paths fall through here to make the sheet usable again.
    if (self) {
        setBusy(false);
    }
}

void AddTeamMemberSheet::reject()
{
    // Once the account is on its way, the sheet waits for the service's answer: closing now would hide its outcome.
    if (m_busy) {
        // Escape and the window's close button also end here, because QDialog routes them through
        // reject.
        return;
    }
    QDialog::reject();
}

void AddTeamMemberSheet::done(int result)
{
    // Runs on accept and on reject alike, so the temporary password does not stay in the fields.
    m_password->wipe();
    m_confirmation->wipe();
    QDialog::done(result);
}

} // namespace talvo
