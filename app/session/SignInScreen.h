/*
 * Declares the sign-in form widget: its constructor takes the session service and the action to
 * run with the signed-in UserSession, and it exposes whether a sign-in request is running.
 */
#pragma once

#include "session/UserSession.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace talvo {

namespace ui {
class BusyButton;
}
class SessionService;

// Phone and password in a card at most 460 wide, centred in the window.
class SignInScreen : public QWidget
{
    Q_OBJECT

public:
    using SignedInAction = std::function<void(const UserSession&)>;

    // sessions is kept as a plain pointer and is never deleted here, so it must outlive the
    // screen.
    SignInScreen(SessionService* sessions, SignedInAction onSignedIn, QWidget* parent = nullptr);

    // True from the start of a request until it succeeds or fails.
    bool isBusy() const { return m_busy; }

public slots:
    // Also a public slot, so other code can trigger the same checked submission as the button.
    void submit();

private:
    QCoro::Task<void> doSubmit(QString phone, QString password);
    void setBusy(bool busy);

    SessionService* m_sessions;
    SignedInAction m_onSignedIn;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    ui::BusyButton* m_button;
    bool m_busy = false;
};

} // namespace talvo
