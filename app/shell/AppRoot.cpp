#include "AppRoot.h"

#include "core/ConnectionPool.h"
#include "location/LocationGate.h"
#include "notifications/PushRegistration.h"
#include "offline/OfflineBanner.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ReachabilityMonitor.h"
#include "platform/PlatformServices.h"
#include "service/AccountService.h"
#include "service/LocationService.h"
#include "service/PlatformService.h"
#include "session/AccountSecurityScreen.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "session/SignInScreen.h"
#include "shell/AppVersionCheck.h"
#include "shell/HomeShell.h"
#include "shell/UpdatePrompt.h"
#include "ui/LoadingPage.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvo {

AppRoot::AppRoot(AppRootConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_sessions(std::make_shared<SessionService>(m_config.baseUrl, m_config.sessionStore))
    , m_pushRegistration(new PushRegistration(m_config.platform ? m_config.platform->pushMessaging.get() : nullptr, this))
    , m_monitor(new ReachabilityMonitor(m_config.baseUrl,
                                        m_config.platform ? m_config.platform->connectivity : nullptr, this))
    , m_layout(new QVBoxLayout(this))
    // Parented at once: the banner shows itself as it is built, which would open it as a window of its own.
    , m_banner(new OfflineBanner(m_monitor, Clock::system(), this))
{
    // The first screens read at once; their connections (and TLS handshakes) are made while they are built.
    ConnectionPool::instance().warm(QUrl(m_config.baseUrl));
    setObjectName(QStringLiteral("rootPage"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_banner);
    rebuild();
    startupCheck();
}

AppRoot::~AppRoot() = default;

QWidget* AppRoot::currentScreen() const
{
    return m_current;
}

PlatformService& AppRoot::platformService()
{
    if (!m_platformService) {
        std::shared_ptr<SessionStore> store = m_config.sessionStore;
        m_platformService = std::make_unique<PlatformService>(m_config.baseUrl, [store] { return store->readToken(); });
    }
    return *m_platformService;
}

AccountService& AppRoot::accountService()
{
    if (!m_accountService) {
        m_accountService = std::make_unique<AccountService>(m_config.baseUrl, m_config.sessionStore->tokenSource());
    }
    return *m_accountService;
}

void AppRoot::rebuild()
{
    Screen next = Screen::signedIn;
    if (m_loading) {
        next = Screen::loading;
    } else if (!m_session) {
        next = Screen::signIn;
    } else if (m_session->mustChangePassword) {
        next = Screen::forcedPasswordChange;
    }
    if (m_current && next == m_screen) {
        // Same screen, fresher session: the workplace follows in place unless it must be built anew.
        QWidget* current = m_current.data();
        bool otherOrganization = false;
        if (auto* gate = qobject_cast<LocationGate*>(current); gate && m_session) {
            // The gate checked one organization; another one must pass it anew. Until the gate opens, the
            // workplace does not exist and will be built from the session as it is then.
            otherOrganization = gate->service().sessionOrganizationId() != m_session->approvedWarehouseId();
            if (!otherOrganization && !gate->child()) {
                return;
            }
            current = gate->child();
        }
        if (!otherOrganization) {
            auto* shell = qobject_cast<HomeShell*>(current);
            if (!shell || !m_session) {
                return;
            }
            if (shell->canShow(*m_session)) {
                shell->setSession(*m_session);
                return;
            }
        }
    }
    if (next == Screen::signIn && m_screen != Screen::loading) {
        // How the last read was served belongs to the session that read: the sign-in screen, and whoever signs
        // in next, start without the ended session's offline state, even when one of its reads ends later.
        offlineReadStatus().startNewEra();
    }
    m_screen = next;
    if (m_current) {
        // Later, not now: a rebuild can run inside a signal of a widget of the old screen (a sign-out button).
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = buildScreen(next);
    m_layout->addWidget(m_current, 1);
    m_current->show();
    if (next == Screen::signIn || next == Screen::forcedPasswordChange) {
        m_current->setFocus();
    }
    emit screenChanged(next);
}

QWidget* AppRoot::buildScreen(Screen screen)
{
    switch (screen) {
    case Screen::loading: {
        auto* page = new ui::LoadingPage;
        page->setObjectName(QStringLiteral("loadingScreen"));
        return page;
    }
    case Screen::signIn:
        return new SignInScreen(m_sessions.get(), [this](const UserSession& session) { onSignedIn(session); });
    case Screen::forcedPasswordChange:
        return new AccountSecurityScreen(
            accountService(), true, [this] { onPasswordChanged(); }, [this] { signOut(); });
    case Screen::signedIn: {
        LocationServiceConfig location;
        location.baseUrl = m_config.baseUrl;
        location.tokenSource = m_config.sessionStore->tokenSource();
        location.secureStore = m_config.platform ? m_config.platform->secureStore : nullptr;
        location.sessionOrganizationId = m_session->approvedWarehouseId();
        location.geolocation = m_config.platform ? m_config.platform->geolocation : nullptr;
        const auto buildHomeShell = [this]() -> QWidget* {
            HomeShellConfig shellConfig;
            shellConfig.baseUrl = m_config.baseUrl;
            shellConfig.sessionStore = m_config.sessionStore;
            shellConfig.cacheDirectory = m_config.cacheDirectory;
            shellConfig.alerts = m_config.alerts;
            return m_session ? new HomeShell(*m_session, shellConfig, [this] { signOut(); }) : new QWidget;
        };
        return new LocationGate(LocationService::create(std::move(location)), buildHomeShell, [this] { signOut(); });
    }
    }
    return new QWidget;
}

QCoro::Task<void> AppRoot::startupCheck()
{
    QPointer<AppRoot> self(this);
    const std::shared_ptr<SessionService> sessions = m_sessions;
    std::optional<UserSession> restored;
    try {
        restored = co_await sessions->restoreAtStart();
    } catch (const std::exception& error) {
        qDebug() << "start-up restore failed:" << error.what();
    }
    if (!self) {
        co_return;
    }
    const bool revalidate = restored && m_sessions->acceptedFromSnapshot();
    m_session = restored;
    m_loading = false;
    rebuild();
    emit startupCheckFinished();
    if (revalidate) {
        applyRevalidation(restored->token);
    }
    postSessionTasks(m_session.has_value());
}

QCoro::Task<void> AppRoot::applyRevalidation(QString token)
{
    QPointer<AppRoot> self(this);
    const std::shared_ptr<SessionService> sessions = m_sessions;
    RevalidationOutcome outcome;
    try {
        outcome = co_await sessions->revalidateInBackground();
    } catch (const std::exception& error) {
        qDebug() << "background revalidation failed:" << error.what();
        outcome.state = SessionRevalidationState::skipped;
    }
    if (!self) {
        co_return;
    }
    // A late outcome must not undo a sign-out or a newer sign-in.
    if (m_session && m_session->token == token) {
        switch (outcome.state) {
        case SessionRevalidationState::authenticated:
            m_session = outcome.session;
            rebuild();
            break;
        case SessionRevalidationState::rejected:
            m_session.reset();
            rebuild();
            break;
        case SessionRevalidationState::transientFailure:
        case SessionRevalidationState::skipped:
            break;
        }
    }
    emit revalidationSettled();
}

void AppRoot::onSignedIn(const UserSession& session)
{
    m_session = session;
    rebuild();
    postSessionTasks(true);
}

void AppRoot::onPasswordChanged()
{
    // The user already chose to leave: the account's pages must not come back in the meantime.
    if (!m_session || m_signingOut) {
        return;
    }
    UserSession changed = *m_session;
    changed.mustChangePassword = false;
    m_session = changed;
    rebuild();
}

QCoro::Task<void> AppRoot::signOut()
{
    // Every sign-out control leads here: a second press while the first sign-out runs must not send another
    // logout.
    if (m_signingOut) {
        co_return;
    }
    QPointer<AppRoot> self(this);
    const std::shared_ptr<SessionService> sessions = m_sessions;
    m_signingOut = true;
    try {
        co_await sessions->signOut();
    } catch (const std::exception& error) {
        qDebug() << "sign-out failed:" << error.what();
    }
    if (!self) {
        co_return;
    }
    m_signingOut = false;
    m_session.reset();
    rebuild();
}

QCoro::Task<void> AppRoot::postSessionTasks(bool hasSession)
{
    if (hasSession) {
        m_pushRegistration->start(&platformService());
    }
    if (!m_versionCheckStarted) {
        m_versionCheckStarted = true;
        co_await runVersionCheck();
    }
}

QCoro::Task<void> AppRoot::runVersionCheck()
{
    QPointer<AppRoot> self(this);
    const std::optional<AppVersionInfo> info =
        co_await AppVersionCheck::run(platformService(), m_config.versionName, m_config.buildNumber);
    if (!self) {
        co_return;
    }
    emit versionCheckFinished();
    if (!info) {
        co_return;
    }
    // After the next frame, so the prompt opens over a screen that is already drawn.
    const AppVersionInfo shown = *info;
    QTimer::singleShot(0, this, [this, shown] {
        UpdatePrompt::present(window(), shown, m_config.platform ? m_config.platform->urlLauncher.get() : nullptr);
    });
}

} // namespace talvo
