/*
 * Switches a push button between idle and busy. Busy disables it and shows the busy label. When
 * that label is empty, it instead clears label and icon while a timer turns an arc that paintEvent
 * draws on top.
 */
#include "BusyButton.h"

#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace talvo::ui {

BusyButton::BusyButton(const QString& idleText, const QString& busyText, QWidget* parent)
    : QPushButton(idleText, parent)
    , m_idleText(idleText)
    , m_busyText(busyText)
{
    setCursor(Qt::PointingHandCursor);
}

void BusyButton::setBusy(bool busy)
{
    // Repeating the current state is ignored, so a second busy call cannot save the already
    // cleared icon as the idle one.
    if (busy == m_busy) {
        return;
    }
    const bool indicator = m_busyText.isEmpty();
    if (busy && indicator) {
        // Keeps its idle size: the label's place is taken by the indicator, not removed.
        setMinimumWidth(qMax(minimumWidth(), sizeHint().width()));
        // The icon is kept aside so the arc does not overlap it, and comes back when busy ends.
        m_idleIcon = icon();
        setIcon(QIcon());
    }
    m_busy = busy;
    setText(busy ? m_busyText : m_idleText);
    setEnabled(!busy);
    if (!indicator) {
        return;
    }
    if (!m_spinner) {
        m_spinner = new QTimer(this);
        m_spinner->setInterval(60);
        connect(m_spinner, &QTimer::timeout, this, [this] {
            // 30 degrees every 60 ms: a full turn takes 12 ticks, 720 ms.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    if (busy) {
        m_spinner->start();
    } else {
        m_spinner->stop();
        setIcon(m_idleIcon);
    }
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!m_busy || !m_busyText.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(18, height() - 10);
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree; the 270-degree arc leaves a quarter gap that visibly
    // turns as m_angle grows.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyButton::setPrimary(bool primary)
{
    setProperty("primary", primary);
    style()->unpolish(this);
    style()->polish(this);
}

} // namespace talvo::ui
