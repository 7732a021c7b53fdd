#include "NewWorkAlerts.h"

#include "alerts/AlertSettings.h"
#include "alerts/AlertSurface.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/DashboardSnapshot.h"
#include "service/PlatformService.h"
#include "service/WarehouseService.h"
#include "ui/TransientMessage.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QMenu>
#include <QWindowStateChangeEvent>

namespace talvo {

namespace {
const QByteArray cacheHeader = QByteArrayLiteral("x-talvo-offline-cache");

// An alert that stands in for the system's when the desktop has no notification area.
class NoSurface : public AlertSurface
{
public:
    bool isAvailable() const override { return false; }
    void showMessage(const QString&, const QString&) override {}
    void setCount(std::optional<qint64>) override {}
    void setMenu(QMenu*) override {}
};
} // namespace

NewWorkAlerts::NewWorkAlerts(Sources sources, const NewWorkAlertsSetup& setup, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_chime(setup.chime)
    , m_settings(std::make_unique<AlertSettings>(m_sources.userId, setup.settingsFile))
    , m_surface(setup.surface ? setup.surface() : nullptr)
    , m_window(window)
{
    if (!m_surface) {
        m_surface = std::make_unique<NoSurface>();
    }
    connect(m_surface.get(), &AlertSurface::messageClicked, this, &NewWorkAlerts::openAwaitingReview);
    buildMenu();
    m_surface->setMenu(m_menu.get());
    m_timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(pollInterval));
    connect(&m_timer, &QTimer::timeout, this, &NewWorkAlerts::checkNow);
    // The workplace is built before it is placed in its window, so the window it ends up in is only known when
    // the event comes: the filter watches the application and picks that window's events.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            checkNow();
        }
    });
}

NewWorkAlerts::~NewWorkAlerts()
{
    stop();
}

void NewWorkAlerts::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("alertSettingsMenu"));
    m_menu->setLayoutDirection(Qt::RightToLeft);
    m_alertsAction = m_menu->addAction(QStringLiteral("تنبيه عند وصول طلبات جديدة"));
    m_alertsAction->setObjectName(QStringLiteral("alertsEnabledAction"));
    m_alertsAction->setCheckable(true);
    m_alertsAction->setChecked(m_settings->alertsOn());
    m_soundAction = m_menu->addAction(QStringLiteral("صوت التنبيه"));
    m_soundAction->setObjectName(QStringLiteral("alertSoundAction"));
    m_soundAction->setCheckable(true);
    m_soundAction->setChecked(m_settings->soundOn());
    m_soundAction->setEnabled(m_settings->alertsOn());
    connect(m_alertsAction, &QAction::toggled, this, [this](bool on) {
        m_settings->setAlertsOn(on);
        m_soundAction->setEnabled(on);
        m_surface->setCount(on && m_baseline ? std::optional(m_baseline->awaitingReview) : std::nullopt);
    });
    connect(m_soundAction, &QAction::toggled, this, [this](bool on) { m_settings->setSoundOn(on); });
    m_menu->addSeparator();
    QAction* open = m_menu->addAction(QStringLiteral("عرض الطلبات بانتظار المراجعة"));
    open->setObjectName(QStringLiteral("openAwaitingReviewAction"));
    connect(open, &QAction::triggered, this, &NewWorkAlerts::openAwaitingReview);
}

void NewWorkAlerts::start()
{
    m_stopped = false;
    m_timer.start();
    checkNow();
}

void NewWorkAlerts::stop()
{
    m_stopped = true;
    ++m_generation;
    m_timer.stop();
    if (m_surface) {
        m_surface->setCount(std::nullopt);
    }
}

bool NewWorkAlerts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && m_window && watched == m_window->window()) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !(m_window->window()->windowState() & Qt::WindowMinimized)) {
            checkNow();
        }
    }
    return QObject::eventFilter(watched, event);
}

void NewWorkAlerts::checkNow()
{
    // One look at a time; a look asked for while one runs would only see the same figures.
    if (m_stopped || m_looking) {
        return;
    }
    // While the circuit holds requests back the service has just failed: the next look waits for the next turn.
    if (m_sources.circuit && m_sources.circuit->isBlocked()) {
        return;
    }
    look(m_generation);
}

QCoro::Task<void> NewWorkAlerts::look(quint64 generation)
{
    QPointer<NewWorkAlerts> self(this);
    m_looking = true;
    try {
        // The dashboard's own read, asked for as it is, so that the cache and the banner behave as for the
        // dashboard; the answer's cache mark tells old figures from new ones.
        ApiClient& api = m_sources.warehouse->api();
        const HttpHeaders headers = co_await api.authHeaders(false);
        if (!self) {
            co_return;
        }
        const HttpResponse response =
            co_await api.send("GET", api.buildUrl(QStringLiteral("/warehouse/dashboard")), headers, std::nullopt);
        if (!self) {
            co_return;
        }
        const bool fromCache = !response.header(cacheHeader).isEmpty();
        const DashboardSnapshot snapshot = DashboardSnapshot::parse(api.judge(response));
        WorkCounts counts;
        counts.awaitingReview = snapshot.metrics.value(QStringLiteral("orders_waiting_review"), 0);
        std::optional<qint64> unread;
        if (m_sources.platform && !(m_sources.circuit && m_sources.circuit->isBlocked())) {
            try {
                unread = co_await m_sources.platform->unreadNotificationCount();
            } catch (const std::exception& error) {
                // The badge's count fails silently; the orders' figure still counts.
                qDebug() << "unread count for alerts failed:" << error.what();
            }
            if (!self) {
                co_return;
            }
        }
        const TokenSource tokenSource = m_sources.tokenSource;
        const std::optional<QString> token = co_await tokenSource();
        if (!self) {
            co_return;
        }
        m_looking = false;
        if (generation != m_generation) {
            co_return;
        }
        AlertInput input;
        input.previous = m_baseline;
        if (unread && input.previous && !m_unreadKnown) {
            // No count had been read before this one: what is unread now is not news.
            input.previous->unread = *unread;
        }
        counts.unread = unread.value_or(input.previous ? input.previous->unread : 0);
        input.current = counts;
        input.fromCache = fromCache;
        input.sameSession = token && *token == m_sources.sessionToken;
        input.alertsOn = m_settings->alertsOn();
        input.soundOn = m_settings->soundOn();
        input.windowActive = m_window && m_window->window()->isActiveWindow();
        const AlertDecision decision = AlertDecision::decide(input);
        if (unread && input.sameSession && !input.fromCache) {
            m_unreadKnown = true;
        }
        m_baseline = decision.baseline;
        present(decision);
        emit checked(decision);
        if (decision.notify) {
            emit alerted(decision);
        }
    } catch (const std::exception& error) {
        // A failed look changes nothing; the next turn tries again.
        qDebug() << "looking for new work failed:" << error.what();
        if (self) {
            m_looking = false;
        }
    }
}

void NewWorkAlerts::present(const AlertDecision& decision)
{
    m_surface->setCount(decision.trayCount);
    if (!decision.notify) {
        return;
    }
    if (m_surface->isAvailable()) {
        m_surface->showMessage(decision.title(), decision.message());
    } else if (m_window) {
        ui::TransientMessage::show(m_window, decision.message().replace(QLatin1Char('\n'), QStringLiteral(" • ")));
    }
    if (decision.requestAttention && m_window) {
        ++m_attentionRequests;
        QApplication::alert(m_window->window());
    }
    if (decision.sound && m_chime) {
        m_chime();
    }
}

} // namespace talvo
