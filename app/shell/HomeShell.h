#pragma once

#include "session/UserSession.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace talvo {

class AccountService;
class NewWorkAlerts;
struct NewWorkAlertsSetup;
class AccountTab;
class BottomNavigation;
class DashboardScreen;
class InventoryScreen;
class OrdersScreen;
class ReturnsScreen;
class HeaderActions;
class HomeHeader;
class OfflineCacheStore;
class OfflineReadClient;
class PlatformService;
class SessionStore;
class TeamService;
class WarehouseService;

struct HomeShellConfig
{
    QString baseUrl;
    std::shared_ptr<SessionStore> sessionStore;
    // Where the offline cache lives; the user's application-support directory when not given.
    std::optional<QString> cacheDirectory;
    // Alerts about new orders and notifications; none leaves them off (most tests).
    std::shared_ptr<const NewWorkAlertsSetup> alerts;
    // The latest moment, after the shell is built, that the widgets of the tabs behind the dashboard are built when
    // the dashboard's first answer has not been painted by then (a shell never shown or minimised, a slow service).
    int otherTabsAtTheLatestMs = 1000;
};

// The signed-in workplace: header, five tabs behind the bottom navigation, and the account pages. Every tab starts
// loading when the shell is built, in parallel through one warehouse service over the offline-aware client; the
// dashboard's widgets are built with the shell, those of the other tabs once the dashboard's first answer has been
// painted (or a tab is chosen first). Without an approved warehouse organization it is the pending-approval screen
// instead.
class HomeShell : public QWidget
{
    Q_OBJECT

public:
    enum Tab { home = 0, inventory = 1, orders = 2, returns = 3, account = 4 };

    HomeShell(UserSession session, HomeShellConfig config, std::function<void()> signOut, QWidget* parent = nullptr);
    ~HomeShell() override;

    // Whether this session can be shown by this shell as it is (same token and same approved warehouse).
    bool canShow(const UserSession& session) const;
    void setSession(const UserSession& session);

    bool isPending() const { return m_pending; }
    int selectedTab() const;
    void selectTab(int index);
    WarehouseService* warehouseService() const { return m_warehouse.get(); }
    DashboardScreen* dashboard() const { return m_dashboard; }
    HomeHeader* header() const { return m_header; }
    HeaderActions* headerActions() const { return m_headerActions; }
    NewWorkAlerts* newWorkAlerts() const { return m_alerts; }
    // The orders tab narrowed to the orders waiting for review, with the window brought forward.
    void showAwaitingReview();
    // Whether the widgets of the tabs behind the dashboard exist yet (see tabsBuilt).
    bool hasAllTabs() const { return m_accountTab != nullptr; }

signals:
    // The widgets of the tabs behind the dashboard were built (their first loads started with the shell).
    void tabsBuilt();

protected:
    // F5 and Ctrl+F pressed while the keyboard is on the header or the tab bar act on the tab shown.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWorkplace();
    void buildOtherTabs();
    void watchScanner();
    QCoro::Task<void> openOffers();
    void openFinance();
    QCoro::Task<void> openSecurity();
    QCoro::Task<void> openTeam();
    void reloadDashboard();
    void watchNewWork();
    void signOut();

    UserSession m_session;
    HomeShellConfig m_config;
    std::function<void()> m_signOut;
    bool m_pending = false;
    bool m_forwardingKey = false; // F5 passed to the tab shown, so an ignored one is not passed again
    std::shared_ptr<OfflineCacheStore> m_cache;
    std::shared_ptr<OfflineReadClient> m_client;
    std::unique_ptr<WarehouseService> m_warehouse;
    std::unique_ptr<PlatformService> m_platform;
    std::unique_ptr<AccountService> m_account;
    std::unique_ptr<TeamService> m_team;
    HomeHeader* m_header = nullptr;
    HeaderActions* m_headerActions = nullptr;
    QStackedWidget* m_tabs = nullptr;
    BottomNavigation* m_navigation = nullptr;
    DashboardScreen* m_dashboard = nullptr;
    InventoryScreen* m_inventory = nullptr;
    OrdersScreen* m_orders = nullptr;
    ReturnsScreen* m_returns = nullptr;
    AccountTab* m_accountTab = nullptr;
    NewWorkAlerts* m_alerts = nullptr;
};

} // namespace talvo
