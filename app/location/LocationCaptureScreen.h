#pragma once

#include "core/Clock.h"
#include "location/LocationRequiredDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace talvo {

class LocationService;

namespace ui {
class BusyButton;
}

// Where an unverified warehouse registers its location: what is required, the current message, and the button
// that takes a precise satellite fix and submits it. The first time it appears it asks the user to go on or
// sign out.
class LocationCaptureScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString cannotOpenSettingsMessage =
        QStringLiteral("تعذر فتح إعدادات الموقع من البرنامج على هذا الجهاز. افتحها من إعدادات النظام.");

    LocationCaptureScreen(std::shared_ptr<LocationService> service, std::function<void()> signOut,
                          std::shared_ptr<Clock> clock = Clock::system(), QWidget* parent = nullptr);

    void setOrganizationName(const QString& name);
    bool isBusy() const { return m_busy; }
    QString message() const;
    bool messageIsError() const { return m_messageIsError; }
    LocationRequiredDialog* requiredDialog() const { return m_dialog; }

public slots:
    // Ignored while a capture runs.
    void captureAndSave();
    void clearMessage();
    // A sign-out is running: every button stays disabled.
    void setSigningOut();

signals:
    // The service confirmed the location; the gate checks again.
    void locationSaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> doCapture();
    QCoro::Task<void> openSettings(bool appSettings);
    void showRequiredDialog();
    void setBusy(bool busy);
    void updateButtons();
    void signOut();
    void showMessage(const QString& text, bool error);

    std::shared_ptr<LocationService> m_service;
    std::function<void()> m_signOut;
    std::shared_ptr<Clock> m_clock;
    QLabel* m_intro;
    QLabel* m_message;
    ui::BusyButton* m_captureButton;
    QProgressBar* m_progress;
    QPushButton* m_appSettingsButton;
    QPushButton* m_locationSettingsButton;
    QPushButton* m_signOutButton;
    QPointer<LocationRequiredDialog> m_dialog;
    bool m_dialogShown = false;
    bool m_busy = false;
    bool m_signingOut = false;
    bool m_messageIsError = false;
};

} // namespace talvo
