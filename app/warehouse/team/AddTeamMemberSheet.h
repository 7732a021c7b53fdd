#pragma once

#include "service/TeamService.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace talvo {

namespace ui {
class BusyButton;
class PasswordField;
} // namespace ui

// "إضافة موظف": a new staff account with a temporary password. Closes with Accepted once the service has created
// it; a refusal keeps the sheet open with what was typed. What was typed is wiped when the sheet closes.
class AddTeamMemberSheet : public QDialog
{
    Q_OBJECT

public:
    // The messages under the fields; none where the field passes. E-mail and job title have no rule.
    struct FormCheck
    {
        std::optional<QString> name;
        std::optional<QString> phone;
        std::optional<QString> password;
        std::optional<QString> confirmation;

        bool passes() const { return !name && !phone && !password && !confirmation; }
    };
    static FormCheck checkForm(const TeamService::NewMember& member);

    // service must outlive the sheet.
    AddTeamMemberSheet(TeamService& service, TeamService::Organization organization, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }

public slots:
    void submit();
    void reject() override;
    void done(int result) override;

private:
    QCoro::Task<> doSubmit(TeamService::NewMember member);
    void setBusy(bool busy);

    TeamService& m_service;
    TeamService::Organization m_organization;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    QLineEdit* m_jobTitle;
    ui::PasswordField* m_password;
    ui::PasswordField* m_confirmation;
    QLabel* m_nameError;
    QLabel* m_phoneError;
    QLabel* m_passwordError;
    QLabel* m_confirmationError;
    ui::BusyButton* m_createButton;
    bool m_busy = false;
};

} // namespace talvo
