#pragma once

#include "alerts/AlertDecision.h"
#include "service/ApiClient.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace talvo {

class AlertSettings;
class AlertSurface;
class PlatformService;
class ServerCircuitBreaker;
class WarehouseService;

// How the program running for real alerts (the shell leaves alerts off without it).
struct NewWorkAlertsSetup
{
    // The notification area; a surface that is not available leaves only the window's own means.
    std::function<std::unique_ptr<AlertSurface>()> surface;
    // The short sound of an alert.
    std::function<void()> chime;
    // An INI file instead of the program's own settings (tests).
    std::optional<QString> settingsFile;
};

// Looks for new work while a session's workplace is open: every pollInterval, and at once when the window
// comes back from being minimised or the program becomes active again (after the machine wakes, say). It reads
// only what the workplace already reads (the dashboard's counters through the offline-aware client, the unread
// count of the header's badge) and never while the circuit holds requests back. It lives as long as the
// workplace of one session, so a new session (or another warehouse) starts from a fresh baseline.
class NewWorkAlerts : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval{60};

    struct Sources
    {
        WarehouseService* warehouse = nullptr;
        PlatformService* platform = nullptr;
        ServerCircuitBreaker* circuit = nullptr;
        // The session's token as it is stored now; a look whose session is no longer stored alerts nothing.
        TokenSource tokenSource;
        QString sessionToken;
        qint64 userId = 0;
    };

    // window: the workplace, whose window asks for attention and hosts the fallback message.
    NewWorkAlerts(Sources sources, const NewWorkAlertsSetup& setup, QWidget* window, QObject* parent = nullptr);
    ~NewWorkAlerts() override;

    // First look now, then one every pollInterval.
    void start();
    // Nothing more is read or shown (the session is ending).
    void stop();
    bool isStopped() const { return m_stopped; }

    QMenu* settingsMenu() const { return m_menu.get(); }
    AlertSurface* surface() const { return m_surface.get(); }
    AlertSettings& settings() const { return *m_settings; }
    const std::optional<WorkCounts>& baseline() const { return m_baseline; }
    int attentionRequests() const { return m_attentionRequests; }
    bool isLooking() const { return m_looking; }

public slots:
    void checkNow();

signals:
    // After every look that ended with figures (an alert or not).
    void checked(const talvo::AlertDecision& decision);
    // Only for looks that alerted.
    void alerted(const talvo::AlertDecision& decision);
    // The person clicked the notification: show the orders waiting for review.
    void openAwaitingReview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> look(quint64 generation);
    void present(const AlertDecision& decision);
    void buildMenu();

    Sources m_sources;
    std::function<void()> m_chime;
    std::unique_ptr<AlertSettings> m_settings;
    std::unique_ptr<AlertSurface> m_surface;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_alertsAction = nullptr;
    QAction* m_soundAction = nullptr;
    QPointer<QWidget> m_window;
    QTimer m_timer;
    std::optional<WorkCounts> m_baseline;
    // The baseline's unread figure was read, not assumed (the count can fail while the orders' figure counts).
    bool m_unreadKnown = false;
    bool m_looking = false;
    bool m_stopped = true;
    // Bumped by stop(): a look that started before it shows nothing.
    quint64 m_generation = 0;
    int m_attentionRequests = 0;
};

} // namespace talvo
