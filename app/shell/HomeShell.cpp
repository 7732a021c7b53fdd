#include "HomeShell.h"

#include "alerts/NewWorkAlerts.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/AccountService.h"
#include "service/PlatformService.h"
#include "service/TeamService.h"
#include "service/WarehouseService.h"
#include "session/AccountSecurityScreen.h"
#include "session/SessionStore.h"
#include "shell/AccountTab.h"
#include "shell/BottomNavigation.h"
#include "shell/HeaderActions.h"
#include "shell/HomeHeader.h"
#include "shell/PendingApprovalScreen.h"
#include "ui/Icons.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/finance/FinanceStatementScreen.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/offers/OffersScreen.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/OrdersScreen.h"
#include "warehouse/returns/ReturnsScreen.h"
#include "warehouse/scanning/KeyboardWedge.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"
#include "warehouse/stocktake/StocktakeScreen.h"
#include "warehouse/team/TeamScreen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {
// Requests still in flight when the shell closes resume inside these objects; they stay until every limit
// (8 s until the answer begins, 8 s for its body) has passed.
constexpr int releaseDelayMs = 20000;

template<typename... Objects>
void releaseLater(Objects... objects)
{
    auto* holder = new QObject(QCoreApplication::instance());
    auto kept = std::make_shared<std::tuple<Objects...>>(std::move(objects)...);
    QTimer::singleShot(releaseDelayMs, holder, [holder, kept]() mutable {
        kept.reset();
        holder->deleteLater();
    });
}
} // namespace

HomeShell::HomeShell(UserSession session, HomeShellConfig config, std::function<void()> signOut, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_config(std::move(config))
    , m_signOut(std::move(signOut))
{
    setObjectName(QStringLiteral("homeShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pending = !m_session.approvedWarehouseId().has_value();
    if (m_pending) {
        auto* pendingScreen = new PendingApprovalScreen(m_session, [this] { m_signOut(); });
        m_header = pendingScreen->header();
        layout->addWidget(pendingScreen);
        return;
    }
    buildWorkplace();
}

HomeShell::~HomeShell()
{
    // The alerts read through the services below; nothing is looked for or shown once the shell goes.
    delete m_alerts;
    m_alerts = nullptr;
    // Pages opened from the shell close with it; the tabs and the header hold references to the services.
    ui::PageStack::closeAll(this);
    delete m_tabs;
    m_tabs = nullptr;
    if (!m_pending) {
        // A scanned code belongs to the workplace that scanned it: the next user's banner and stock search must
        // not start from it.
        ScannedBarcodeHolder::instance().setValue(std::nullopt);
        delete m_header;
        m_header = nullptr;
        std::shared_ptr<WarehouseService> warehouse(std::move(m_warehouse));
        std::shared_ptr<PlatformService> platform(std::move(m_platform));
        releaseLater(std::move(warehouse), std::move(platform), std::move(m_client), std::move(m_cache));
        releaseLater(std::shared_ptr<AccountService>(std::move(m_account)),
                     std::shared_ptr<TeamService>(std::move(m_team)));
    }
}

void HomeShell::buildWorkplace()
{
    std::shared_ptr<SessionStore> store = m_config.sessionStore;
    const ScopeKeySource scopeKey = [store] { return store->readToken(); };
    m_cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), scopeKey, Clock::system(),
                                                  m_config.cacheDirectory);
    m_client = OfflineReadClient::createShared(m_cache);
    m_warehouse = std::make_unique<WarehouseService>(m_config.baseUrl, m_client, store->tokenSource());
    m_warehouse->setWorkplace({m_session.approvedWarehouseId().value_or(0), m_session.userId});
    m_platform = std::make_unique<PlatformService>(m_config.baseUrl, store->tokenSource());

    m_header = new HomeHeader(QStringLiteral("إدارة الطلبات والمخزون"), m_session.name);
    m_headerActions = new HeaderActions(m_platform.get());
    m_header->addAction(m_headerActions);

    m_tabs = new QStackedWidget;
    m_tabs->setObjectName(QStringLiteral("homeTabs"));
    DashboardActions actions;
    actions.showInventory = [this] { selectTab(inventory); };
    actions.showOrders = [this] { selectTab(orders); };
    actions.openOffers = [this] { openOffers(); };
    m_dashboard = new DashboardScreen(*m_warehouse, actions);
    m_tabs->addWidget(m_dashboard);
    // The other tabs start their first loads now, in the order of the tabs; their widgets are built later.
    m_inventory = new InventoryScreen(*m_warehouse, ui::WidgetTiming::onRequest);
    m_tabs->addWidget(m_inventory);
    m_orders = new OrdersScreen(*m_warehouse, [this] { reloadDashboard(); }, ui::WidgetTiming::onRequest);
    m_tabs->addWidget(m_orders);
    m_returns = new ReturnsScreen(*m_warehouse, ui::WidgetTiming::onRequest);
    m_tabs->addWidget(m_returns);

    m_navigation = new BottomNavigation({{QStringLiteral("الرئيسية"), ui::Icons::Shape::home},
                                         {QStringLiteral("المخزون"), ui::Icons::Shape::inventory},
                                         {QStringLiteral("الطلبات"), ui::Icons::Shape::orders},
                                         {QStringLiteral("المرتجعات"), ui::Icons::Shape::returns},
                                         {QStringLiteral("حسابي"), ui::Icons::Shape::account}});
    connect(m_navigation, &BottomNavigation::itemPressed, this, &HomeShell::selectTab);

    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(m_header);
    layout->addWidget(new ScannedBarcodeBanner);
    watchScanner();
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_navigation);
    watchNewWork();

    // The first frame shows only the header, the dashboard and the tab bar. The other tabs' widgets are built in the
    // turn after the dashboard's first answer is painted, or when the fallback fires or a tab is chosen before
    // that; their answers wait in their lists meanwhile.
    connect(m_dashboard, &DashboardScreen::firstOutcomeShown, this, &HomeShell::buildOtherTabs, Qt::QueuedConnection);
    QTimer::singleShot(m_config.otherTabsAtTheLatestMs, this, &HomeShell::buildOtherTabs);
}

void HomeShell::buildOtherTabs()
{
    if (!m_tabs || m_accountTab) {
        return;
    }
    m_inventory->buildWidgets();
    InventoryScreen* inventory = m_inventory;
    inventory->addSearchAction(
        StocktakeScreen::openButton(inventory, *m_warehouse, [inventory] { inventory->reload(); }));
    m_orders->buildWidgets();
    m_returns->buildWidgets();
    AccountTab::Pages pages;
    pages.openFinance = [this] { openFinance(); };
    pages.openOffers = [this] { openOffers(); };
    pages.openTeam = [this] { openTeam(); };
    pages.openSecurity = [this] { openSecurity(); };
    m_accountTab = new AccountTab(m_session, pages, [this] { signOut(); });
    m_tabs->addWidget(m_accountTab);
    emit tabsBuilt();
}

void HomeShell::watchNewWork()
{
    if (!m_config.alerts) {
        return;
    }
    NewWorkAlerts::Sources sources;
    sources.warehouse = m_warehouse.get();
    sources.platform = m_platform.get();
    sources.circuit = &ServerCircuitBreaker::instance();
    sources.tokenSource = m_config.sessionStore->tokenSource();
    sources.sessionToken = m_session.token;
    sources.userId = m_session.userId;
    m_alerts = new NewWorkAlerts(std::move(sources), *m_config.alerts, this);
    connect(m_alerts, &NewWorkAlerts::openAwaitingReview, this, &HomeShell::showAwaitingReview);
    // The same settings as the notification area's menu, for desktops that have none.
    auto* settings = new QToolButton;
    settings->setObjectName(QStringLiteral("alertSettingsButton"));
    settings->setToolTip(QStringLiteral("إعدادات التنبيهات"));
    settings->setIcon(ui::Icons::make(ui::Icons::Shape::more, ui::colors::selected, false, 24));
    settings->setIconSize(QSize(24, 24));
    settings->setAutoRaise(true);
    settings->setCursor(Qt::PointingHandCursor);
    settings->setPopupMode(QToolButton::InstantPopup);
    settings->setMenu(m_alerts->settingsMenu());
    m_header->addAction(settings);
    m_alerts->start();
}

void HomeShell::signOut()
{
    // The session ends now, even while the service is still told about it: no alert may come after the press.
    if (m_alerts) {
        m_alerts->stop();
    }
    m_signOut();
}

void HomeShell::showAwaitingReview()
{
    if (!m_tabs) {
        return;
    }
    QWidget* top = window();
    if (top->isMinimized()) {
        top->showNormal();
    }
    top->raise();
    top->activateWindow();
    selectTab(orders);
    auto* filter = m_tabs->widget(orders)->findChild<QComboBox*>(QStringLiteral("statusFilter"));
    const QList<OrderStatusFilter>& filters = orderStatusFilters();
    for (int i = 0; filter && i < filters.size() && i < filter->count(); ++i) {
        if (filters.at(i).status == QStringLiteral("submitted")) {
            // As if the person chose the entry: the tab loads that status.
            filter->setCurrentIndex(i);
            emit filter->activated(i);
            break;
        }
    }
}

void HomeShell::watchScanner()
{
    // A barcode gun's scan anywhere in the shell looks the product up: the banner shows it and the stock tab
    // searches for it. Pages opened over the shell take their own scans, or none.
    KeyboardWedge::takeScans(
        this,
        [](const QString& code) {
            ScannedBarcodeHolder::instance().publish(code);
            return ui::ScanReceiver::Outcome::taken;
        },
        ui::ScanReceiver::Reach::wholeWindow);
}

bool HomeShell::canShow(const UserSession& session) const
{
    return session.token == m_session.token && session.approvedWarehouseId() == m_session.approvedWarehouseId();
}

void HomeShell::setSession(const UserSession& session)
{
    m_session = session;
    if (m_header) {
        m_header->setUserName(session.name);
    }
    if (m_accountTab) {
        m_accountTab->setSession(session);
    }
}

int HomeShell::selectedTab() const
{
    return m_tabs ? m_tabs->currentIndex() : 0;
}

void HomeShell::keyPressEvent(QKeyEvent* event)
{
    QWidget* tab = m_tabs ? m_tabs->currentWidget() : nullptr;
    if (tab && event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier && !m_forwardingKey) {
        // Each tab that reloads does so on F5 of its own; keys pressed inside it never come here. A tab that
        // ignores the forwarded key hands it back up to the shell, which then lets it go.
        m_forwardingKey = true;
        QKeyEvent forwarded(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QCoreApplication::sendEvent(tab, &forwarded);
        m_forwardingKey = false;
        return;
    }
    if (tab && event->matches(QKeySequence::Find) && tab->metaObject()->indexOfSlot("focusSearch()") >= 0) {
        QMetaObject::invokeMethod(tab, "focusSearch");
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeShell::selectTab(int index)
{
    if (!m_tabs || index < home || index > account) {
        return;
    }
    buildOtherTabs();
    m_tabs->setCurrentIndex(index);
    m_navigation->setSelected(index);
    if (index == home) {
        reloadDashboard();
    }
}

void HomeShell::reloadDashboard()
{
    if (m_dashboard) {
        m_dashboard->reload();
    }
}

QCoro::Task<void> HomeShell::openOffers()
{
    QPointer<HomeShell> self(this);
    co_await ui::PageStack::pushAndWait(this, new OffersScreen(*m_warehouse));
    if (self) {
        reloadDashboard();
    }
}

void HomeShell::openFinance()
{
    ui::PageStack::push(this, new FinanceStatementScreen(*m_warehouse));
}

QCoro::Task<void> HomeShell::openSecurity()
{
    if (!m_account) {
        m_account = std::make_unique<AccountService>(m_config.baseUrl, m_config.sessionStore->tokenSource());
    }
    co_await ui::PageStack::pushAndWait(this, new AccountSecurityScreen(*m_account, false));
}

QCoro::Task<void> HomeShell::openTeam()
{
    if (!m_team) {
        m_team = std::make_unique<TeamService>(m_config.baseUrl, m_config.sessionStore->tokenSource());
    }
    const TeamService::Organization organization{QStringLiteral("warehouse"),
                                                 m_session.approvedWarehouseId().value_or(0)};
    co_await ui::PageStack::pushAndWait(
        this, new TeamScreen(*m_team, organization, AccountTab::teamOrganizationName(m_session)));
}

} // namespace talvo
