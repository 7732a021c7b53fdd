#pragma once

#include "core/Clock.h"
#include "service/LocationStatus.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace talvo {

class LocationCaptureScreen;
class LocationNoticePage;
class LocationPermissionGuard;
class LocationService;

// Stands between the signed-in session and the workplace: the workplace opens only for a warehouse whose
// location the service has verified (or a record of that answer from the last 7 days) and while the system
// lets the program take a precise position. Otherwise it shows the capture screen or an error with retry.
// Checks again whenever the program returns to the foreground.
class LocationGate : public QWidget
{
    Q_OBJECT

public:
    enum class View { loading, error, capture, permissionGuard };

    static inline const QString errorTitle = QStringLiteral("تعذر التحقق من موقع المنشأة");

    // makeChild builds the workplace when the gate first lets the user through.
    LocationGate(std::shared_ptr<LocationService> service, std::function<QWidget*()> makeChild,
                 std::function<void()> signOut, std::shared_ptr<Clock> clock = Clock::system(),
                 QWidget* parent = nullptr);
    ~LocationGate() override;

    View view() const { return m_view; }
    LocationService& service() const { return *m_service; }
    // The workplace, once the permission guard has built it.
    QWidget* child() const;
    LocationCaptureScreen* captureScreen() const { return m_capture; }
    LocationPermissionGuard* permissionGuard() const { return m_guard; }
    QString errorMessage() const;
    bool isChecking() const { return m_checking; }
    bool isRefreshing() const { return m_refreshing; }
    bool isSigningOut() const { return m_signingOut; }

public slots:
    // Ignored while a check runs.
    void check();

signals:
    void viewChanged(talvo::LocationGate::View view);

private:
    QCoro::Task<void> doCheck();
    QCoro::Task<void> doRefresh();
    void onReturnedToForeground();
    void showStatus(const LocationStatus& status);
    void showError(const QString& message);
    void setView(View view);
    bool showsWorkplace() const;
    // Starts the sign-out once, whichever of the gate's buttons asked; the root then replaces the gate, so the
    // buttons stay disabled.
    void signOutOnce();

    std::shared_ptr<LocationService> m_service;
    std::function<QWidget*()> m_makeChild;
    std::function<void()> m_signOut;
    std::shared_ptr<Clock> m_clock;
    QStackedWidget* m_pages;
    QWidget* m_loading;
    LocationNoticePage* m_error;
    LocationCaptureScreen* m_capture = nullptr;
    LocationPermissionGuard* m_guard = nullptr;
    View m_view = View::loading;
    bool m_checking = false;
    bool m_refreshing = false;
    bool m_signingOut = false;
};

} // namespace talvo
