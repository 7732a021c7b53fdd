#pragma once

#include "service/LocationPermissionState.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace talvo {

class LocationNoticePage;
class LocationService;

// Keeps the workplace closed while the system's location permission is missing or limited to an approximate
// position. The workplace is built the first time the permission is found in order and kept afterwards.
class LocationPermissionGuard : public QWidget
{
    Q_OBJECT

public:
    LocationPermissionGuard(std::shared_ptr<LocationService> service, std::function<QWidget*()> makeChild,
                            std::function<void()> signOut, QWidget* parent = nullptr);

    // The workplace, once built.
    QWidget* child() const { return m_child; }
    bool isBusy() const { return m_busy; }
    bool isBlocked() const;
    bool showsChild() const;
    bool hasFailed() const { return m_failed; }

    // Shown under the state's message when a request of the permission got no answer from the system.
    static inline const QString noAnswerMessage =
        QStringLiteral("لم يصل رد من خدمة الموقع في النظام على طلب الصلاحية. تأكد من تشغيل خدمة الموقع في إعدادات "
                       "النظام ثم اضغط «إعادة التحقق».");

public slots:
    // Checks again without asking the user; ignored while busy.
    void recheck();
    // Checks again when the last check failed; ignored otherwise.
    void checkAgainAfterFailure();
    // A sign-out is running: every button stays disabled.
    void setSigningOut();

signals:
    // The check itself failed; the gate shows its error view.
    void failed(const QString& message);

private:
    QCoro::Task<void> doCheck(bool request);
    QCoro::Task<void> openAppSettings();
    void showState(const LocationPermissionState& state);
    void setBusy(bool busy);
    void updateButtons();

    std::shared_ptr<LocationService> m_service;
    std::function<QWidget*()> m_makeChild;
    std::function<void()> m_signOut;
    QStackedWidget* m_pages;
    QWidget* m_loading;
    LocationNoticePage* m_blocked;
    QPushButton* m_mainButton;
    QProgressBar* m_progress;
    QPushButton* m_recheckButton;
    QWidget* m_child = nullptr;
    LocationPermissionState m_state;
    bool m_busy = false;
    bool m_failed = false;
    bool m_signingOut = false;
};

} // namespace talvo
