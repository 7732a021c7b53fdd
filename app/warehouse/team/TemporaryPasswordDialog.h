#pragma once

#include "service/TeamService.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;

namespace talvo {

namespace ui {
class PasswordField;
}

// "كلمة مرور مؤقتة — " + the member's name: a new temporary password for a member, which also ends the member's
// sessions. Closes with Accepted once the service has taken it; what was typed is wiped when the dialog closes.
class TemporaryPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    struct PasswordCheck
    {
        std::optional<QString> password;
        std::optional<QString> confirmation;

        bool passes() const { return !password && !confirmation; }
    };
    // At least 8 characters, blanks included; the confirmation equal to it.
    static PasswordCheck checkPasswords(const QString& password, const QString& confirmation);

    // service must outlive the dialog.
    TemporaryPasswordDialog(TeamService& service, TeamService::Organization organization, const TeamMember& member,
                            QWidget* parent = nullptr);

public slots:
    void save();
    void done(int result) override;
    void reject() override;

private:
    QCoro::Task<> doSave(QString password, QString confirmation);

    TeamService& m_service;
    TeamService::Organization m_organization;
    qint64 m_membershipId;
    ui::PasswordField* m_password;
    ui::PasswordField* m_confirmation;
    QLabel* m_passwordError;
    QLabel* m_confirmationError;
    bool m_saving = false;
};

} // namespace talvo
