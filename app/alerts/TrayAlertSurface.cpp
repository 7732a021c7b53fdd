/*
 * Shows new-work alerts through the system tray icon when the desktop has one. The icon is a bell
 * with the waiting count drawn on it, its tooltip states that count, and messages and the menu go
 * through the same icon. Without a tray no icon is created, and every method does nothing.
 */
#include "TrayAlertSurface.h"

#include "ui/Icons.h"

#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace talvo {

TrayAlertSurface::TrayAlertSurface(QObject* parent)
    : AlertSurface(parent)
{
    // With no tray, m_tray stays null, and that is what isAvailable reports.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    m_tray = new QSystemTrayIcon(iconFor(std::nullopt), this);
    m_tray->setToolTip(QStringLiteral("تالفو فارما للمذاخر"));
    // Clicking a message re-emits the surface's own messageClicked.
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &AlertSurface::messageClicked);
    m_tray->show();
}

TrayAlertSurface::~TrayAlertSurface()
{
    if (m_tray) {
        // Gone at once, not at the next event loop turn: a signed-out user's count must not linger.
        m_tray->hide();
    }
}

bool TrayAlertSurface::isAvailable() const
{
    return m_tray != nullptr;
}

void TrayAlertSurface::showMessage(const QString& title, const QString& text)
{
    if (m_tray) {
        // The message asks for 10000 ms on screen, as a hint the desktop may override.
        m_tray->showMessage(title, text, iconFor(std::nullopt), 10000);
    }
}

void TrayAlertSurface::setCount(std::optional<qint64> count)
{
    if (!m_tray) {
        return;
    }
    m_tray->setIcon(iconFor(count));
    // A count of none or zero restores the plain tooltip.
    m_tray->setToolTip(count && *count > 0
                           ? QStringLiteral("طلبات بانتظار المراجعة: %1").arg(*count)
                           : QStringLiteral("تالفو فارما للمذاخر"));
}

void TrayAlertSurface::setMenu(QMenu* menu)
{
    if (m_tray) {
        m_tray->setContextMenu(menu);
    }
}

QIcon TrayAlertSurface::iconFor(std::optional<qint64> count)
{
    // No count, or a count of zero or less, draws no badge; above 99 the badge reads 99+.
    const QString text = !count || *count <= 0 ? QString()
                         : *count > 99         ? QStringLiteral("99+")
                                               : QString::number(*count);
    QIcon icon;
    for (int size : {16, 22, 32, 64}) {
        QPixmap pixmap = ui::Icons::make(ui::Icons::Shape::bell, QColor(0x00, 0xB8, 0xA9), true, size).pixmap(size);
        if (!text.isEmpty()) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // The badge is a circle 62% of the icon's side, set in the top-right corner.
            const qreal badge = size * 0.62;
            const QRectF circle(size - badge, 0, badge, badge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xEF, 0x44, 0x44));
            painter.drawEllipse(circle);
            QFont font;
            font.setBold(true);
            // At size 32 the badge is 19.84 px wide: one digit gets int(13.9)=13 px and 99+ gets 8
            // px; at size 16, 99+ would get 4 px and is raised to 6.
            font.setPixelSize(qMax(6, int(badge * (text.size() > 2 ? 0.42 : text.size() > 1 ? 0.55 : 0.7))));
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(circle, Qt::AlignCenter, text);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace talvo
