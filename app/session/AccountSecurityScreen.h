#pragma once

#include "service/AccountProfile.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QWidget;

namespace talvo {

namespace ui {
class BusyButton;
class PasswordField;
} // namespace ui
class AccountService;

// "أمان الحساب": who is signed in, the change of password and the sign-out of every other device. Opened from the
// account tab as a page, or by the root in forced mode in place of everything else while the session says the
// password must change; there a successful change runs the password-changed action. Nothing is stored here.
class AccountSecurityScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    using PasswordChangedAction = std::function<void()>;
    using SignOutAction = std::function<void()>;

    static inline const QString warningText =
        QStringLiteral("لأمان الحساب، يجب تغيير كلمة المرور المؤقتة قبل متابعة العمل.");
    static inline const QString changedText = QStringLiteral("تم تغيير كلمة المرور بنجاح.");

    // The messages under the three fields; none where the field passes.
    struct FormCheck
    {
        std::optional<QString> currentPassword;
        std::optional<QString> newPassword;
        std::optional<QString> confirmation;

        bool passes() const { return !currentPassword && !newPassword && !confirmation; }
    };
    // Blanks count as characters: nothing is trimmed.
    static FormCheck checkForm(const QString& currentPassword, const QString& newPassword, const QString& confirmation);
    // "الصلاحيات: " and the roles joined by "، ", or "غير محددة" when there are none.
    static QString rolesLine(const QStringList& roles);
    static QString revokedText(qint64 count);

    // service must outlive the screen. Forced mode hides the back control and offers sign-out in its place when a
    // sign-out action is given. The profile's first load starts at once.
    AccountSecurityScreen(AccountService& service, bool forced, PasswordChangedAction onPasswordChanged = {},
                          SignOutAction signOut = {}, QWidget* parent = nullptr);

    bool isForced() const { return m_forced; }
    bool isLoading() const { return m_loadsRunning > 0; }
    bool isBusy() const { return m_busy; }
    const std::optional<AccountProfile>& profile() const { return m_profile; }
    // Typed passwords that closing the page would throw away; none while their change is on its way.
    bool hasUnsavedEdits() const override;

public slots:
    void reload();
    void changePassword();
    void logoutOtherDevices();

private:
    QCoro::Task<> doReload();
    QCoro::Task<> loadProfile();
    QCoro::Task<> doChangePassword(QString currentPassword, QString newPassword, QString confirmation);
    QCoro::Task<> doLogoutOtherDevices();
    QWidget* buildContent();
    void showCheck(const FormCheck& check);
    void setBusy(bool busy);
    void render();

    AccountService& m_service;
    bool m_forced;
    PasswordChangedAction m_onPasswordChanged;
    SignOutAction m_signOut;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_contentPage;
    QWidget* m_warningCard = nullptr;
    QWidget* m_profileCard = nullptr;
    QLabel* m_profileName = nullptr;
    QLabel* m_profilePhone = nullptr;
    QLabel* m_profileEmail = nullptr;
    QLabel* m_profileRoles = nullptr;
    ui::PasswordField* m_currentField;
    ui::PasswordField* m_newField;
    ui::PasswordField* m_confirmField;
    QLabel* m_currentError;
    QLabel* m_newError;
    QLabel* m_newHint = nullptr;
    QLabel* m_confirmError;
    ui::BusyButton* m_changeButton;
    QWidget* m_logoutOthersButton = nullptr;
    int m_loadsRunning = 0;
    int m_loadGeneration = 0;
    bool m_busy = false;
    std::optional<AccountProfile> m_profile;
};

} // namespace talvo
