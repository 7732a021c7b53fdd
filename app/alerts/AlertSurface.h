#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QMenu;

namespace talvo {

// Where the desktop shows alerts outside the window: the notification area's icon with its count, its
// messages and its menu. A desktop without a notification area says so, and the alerts fall back to what the
// window itself can do.
class AlertSurface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    virtual void showMessage(const QString& title, const QString& text) = 0;
    // none: no count on the icon.
    virtual void setCount(std::optional<qint64> count) = 0;
    virtual void setMenu(QMenu* menu) = 0;

signals:
    void messageClicked();
};

} // namespace talvo
