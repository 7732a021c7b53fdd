/*
 * The header's scan and notifications buttons, with an unread badge on the latter. The unread
 * count is asked of the platform service when the widget is built and again after the inbox
 * closes. A generation counter lets only the newest request's answer update the badge and emit
 * unreadCountLoaded. The inbox is pushed onto the page stack and awaited. An accepted scan only
 * plays the feedback sound. Without a platform service, neither the count nor the inbox is loaded.
 */
#include "HeaderActions.h"

#include "notifications/NotificationsInbox.h"
#include "service/PlatformService.h"
#include "ui/Icons.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/scanning/BarcodeScannerScreen.h"
#include "warehouse/scanning/ScanFeedback.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace talvo {

namespace {
// The buttons show only an icon, so the tooltip also serves as the accessible name.
QToolButton* headerButton(const QString& objectName, const QString& tooltip, ui::Icons::Shape shape)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(ui::Icons::make(shape, ui::colors::text));
    button->setIconSize(QSize(26, 26));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

QString HeaderActions::badgeText(qint64 unreadCount)
{
    if (unreadCount <= 0) {
        return {};
    }
    // For example, 3 gives "3", 10 or more gives "9+", and 0 or a negative count gives "", which
    // hides the badge.
    return unreadCount >= 10 ? QStringLiteral("9+") : QString::number(unreadCount);
}

HeaderActions::HeaderActions(PlatformService* platformService, QWidget* parent)
    : QWidget(parent)
    , m_platformService(platformService)
    , m_scan(headerButton(QStringLiteral("scanButton"), QStringLiteral("مسح باركود"), ui::Icons::Shape::barcode))
    , m_notifications(
          headerButton(QStringLiteral("notificationsButton"), QStringLiteral("الإشعارات"), ui::Icons::Shape::bell))
    , m_badge(new QLabel(m_notifications))
{
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral(
        "background: #EF4444; color: white; border-radius: 9px; font-size: 10px; font-weight: bold; padding: 0 4px;"));
    m_badge->setMinimumSize(18, 18);
    // The badge is a child of the notifications button, so it sits over that button's top-left
    // corner.
    m_badge->move(0, 0);
    m_badge->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_scan);
    row->addWidget(m_notifications);

    connect(m_scan, &QToolButton::clicked, this, [this] { openScanner(); });
    connect(m_notifications, &QToolButton::clicked, this, [this] { openInbox(); });
    reloadUnreadCount();
}

QString HeaderActions::shownBadge() const
{
    // Visibility is judged relative to the button, so the answer does not depend on whether the
    // header itself is on screen.
    return m_badge->isVisibleTo(m_notifications) ? m_badge->text() : QString();
}

void HeaderActions::reloadUnreadCount()
{
    doReloadUnreadCount();
}

QCoro::Task<void> HeaderActions::doReloadUnreadCount()
{
    QPointer<HeaderActions> self(this);
    // The generation is raised before the await, so each later call makes the answers of earlier
    // ones stale.
    const quint64 generation = ++m_countGeneration;
    try {
        // This return skips the final emit, so unreadCountLoaded does not fire when there is no
        // service.
        if (!m_platformService) {
            co_return;
        }
        const qint64 unread = co_await m_platformService->unreadNotificationCount();
        // Suppose the count is asked at start (generation 1) and again after the inbox closes
        // (generation 2). If the first answer arrives last, it is dropped.
        if (!self || generation != m_countGeneration) {
            co_return;
        }
        m_unreadCount = unread;
        const QString text = badgeText(m_unreadCount);
        m_badge->setText(text);
        m_badge->adjustSize();
        m_badge->setVisible(!text.isEmpty());
    } catch (const std::exception& error) {
        // The badge keeps what it showed; a missing count is not worth a message.
        qDebug() << "unread count not loaded:" << error.what();
    }
    // The signal also fires after a failed request, so waiters learn that it ended; it does not
    // fire for a stale request.
    if (self && generation == m_countGeneration) {
        emit unreadCountLoaded();
    }
}

QCoro::Task<void> HeaderActions::openInbox()
{
    QPointer<HeaderActions> self(this);
    if (!m_platformService) {
        co_return;
    }
    co_await ui::PageStack::pushAndWait(this, new NotificationsInbox(*m_platformService));
    if (self) {
        // The count is read again once the inbox page has closed.
        reloadUnreadCount();
    }
}

QCoro::Task<void> HeaderActions::openScanner()
{
    // The code itself is not used here: the screen publishes it, and the banner and the stock tab follow.
    if (co_await BarcodeScannerScreen::scan(this)) {
        ScanFeedback::instance().accepted();
    }
}

} // namespace talvo
