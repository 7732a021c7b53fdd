#pragma once

#include "alerts/AlertSurface.h"

class QSystemTrayIcon;

namespace talvo {

// The notification area's icon (a toast on Windows, a balloon or the desktop's notification service elsewhere).
// Unavailable when no notification area runs, as under a bare X server.
class TrayAlertSurface : public AlertSurface
{
    Q_OBJECT

public:
    explicit TrayAlertSurface(QObject* parent = nullptr);
    ~TrayAlertSurface() override;

    bool isAvailable() const override;
    void showMessage(const QString& title, const QString& text) override;
    void setCount(std::optional<qint64> count) override;
    void setMenu(QMenu* menu) override;

    // The icon with the count drawn on it, as the notification area shows it.
    static QIcon iconFor(std::optional<qint64> count);

private:
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace talvo
