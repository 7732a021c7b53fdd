#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QToolButton;

namespace talvo {

class PlatformService;

// The scan and notifications buttons of the home header, with the unread badge on the latter.
class HeaderActions : public QWidget
{
    Q_OBJECT

public:
    // "" for 0, the digit for 1 to 9, "9+" from 10 on.
    static QString badgeText(qint64 unreadCount);

    explicit HeaderActions(PlatformService* platformService, QWidget* parent = nullptr);

    qint64 unreadCount() const { return m_unreadCount; }
    QString shownBadge() const;

public slots:
    void reloadUnreadCount();

signals:
    void unreadCountLoaded();

private:
    QCoro::Task<void> doReloadUnreadCount();
    QCoro::Task<void> openInbox();
    QCoro::Task<void> openScanner();

    PlatformService* m_platformService;
    QToolButton* m_scan;
    QToolButton* m_notifications;
    QLabel* m_badge;
    qint64 m_unreadCount = 0;
    // Counts the count requests: an answer is shown only when no newer request was made after its own.
    quint64 m_countGeneration = 0;
};

} // namespace talvo
