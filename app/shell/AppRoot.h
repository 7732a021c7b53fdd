#pragma once

#include "session/UserSession.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace talvo {

class AccountService;
struct NewWorkAlertsSetup;
class OfflineBanner;
class PlatformService;
class PlatformServices;
class ReachabilityMonitor;
class PushRegistration;
class SessionService;
class SessionStore;
struct RevalidationOutcome;

struct AppRootConfig
{
    QString baseUrl;
    PlatformServices* platform = nullptr;
    QString versionName;
    QString buildNumber;
    std::shared_ptr<SessionStore> sessionStore;
    // Where the offline cache lives; the user's application-support directory when not given.
    std::optional<QString> cacheDirectory;
    // Alerts about new work in the signed-in workplace; none leaves them off.
    std::shared_ptr<const NewWorkAlertsSetup> alerts;
};

// The application's root: decides at every moment what fills the window (progress, sign-in, forced password
// change, or the signed-in workplace) below the offline banner, restores a stored session at start-up and
// runs the tasks that follow a session.
class AppRoot : public QWidget
{
    Q_OBJECT

public:
    enum class Screen { loading, signIn, forcedPasswordChange, signedIn };

    explicit AppRoot(AppRootConfig config, QWidget* parent = nullptr);
    ~AppRoot() override;

    Screen screen() const { return m_screen; }
    bool isLoading() const { return m_loading; }
    const std::optional<UserSession>& session() const { return m_session; }
    QWidget* currentScreen() const;
    SessionService& sessions() { return *m_sessions; }
    ReachabilityMonitor* reachability() const { return m_monitor; }
    OfflineBanner* banner() const { return m_banner; }
    bool versionCheckStarted() const { return m_versionCheckStarted; }

    // The sign-out of the whole program (account tab, pending screen, location gate).
    QCoro::Task<void> signOut();

signals:
    void screenChanged(talvo::AppRoot::Screen screen);
    void startupCheckFinished();
    void versionCheckFinished();
    // The background revalidation of a restored session has ended: its outcome applied, or ignored because the
    // session it checked is no longer the one shown.
    void revalidationSettled();

private:
    void rebuild();
    QWidget* buildScreen(Screen screen);
    QCoro::Task<void> startupCheck();
    QCoro::Task<void> applyRevalidation(QString token);
    void onSignedIn(const UserSession& session);
    void onPasswordChanged();
    QCoro::Task<void> postSessionTasks(bool hasSession);
    QCoro::Task<void> runVersionCheck();
    PlatformService& platformService();
    AccountService& accountService();

    AppRootConfig m_config;
    // Shared with the root's own session steps, which keep it until they end: a root that goes away (a test's)
    // while a background revalidation still waits for the token must not leave that step without its service.
    std::shared_ptr<SessionService> m_sessions;
    std::unique_ptr<PlatformService> m_platformService;
    std::unique_ptr<AccountService> m_accountService;
    PushRegistration* m_pushRegistration;
    ReachabilityMonitor* m_monitor;
    QVBoxLayout* m_layout;
    OfflineBanner* m_banner;
    QPointer<QWidget> m_current;
    bool m_loading = true;
    std::optional<UserSession> m_session;
    bool m_versionCheckStarted = false;
    bool m_signingOut = false;
    Screen m_screen = Screen::loading;
};

} // namespace talvo
