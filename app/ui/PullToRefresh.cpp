/*
 * Adds pull-to-refresh and F5 to a scrolling area through an event filter on the area and its
 * viewport. A left press in the viewport while the area is scrolled to the top starts a pull;
 * moves measure its distance and show a hint once it passes 8 px; a release at or past the
 * threshold emits refreshRequested and swallows the release. The press position is optional state,
 * empty between pulls, and every pull ends at its release. The hint label is created on first use
 * and placed by the pull's distance.
 */
#include "PullToRefresh.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace talvo::ui {

PullToRefresh::PullToRefresh(QAbstractScrollArea* area) : QObject(area), m_area(area)
{
    setObjectName(QStringLiteral("pullToRefresh"));
    // Key presses reach the area, mouse events its viewport, so both are watched.
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // F5 is consumed so the area's own key handling does not see it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            emit refreshRequested();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QScrollBar* bar = m_area->verticalScrollBar();
        // A press anywhere but the top of the list starts no pull, and m_pressY stays empty.
        if (watched == m_area->viewport() && mouse->button() == Qt::LeftButton && bar->value() == bar->minimum()) {
            m_pressY = int(mouse->position().y());
            m_distance = 0;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The optional's presence is tested, not its value, so a press at y 0 still counts.
        if (m_pressY && watched == m_area->viewport() && (mouse->buttons() & Qt::LeftButton)) {
            m_distance = int(mouse->position().y()) - *m_pressY;
            // Moves of 8 px or less show no hint, so small jitter in an ordinary click stays
            // silent.
            if (m_distance > 8) {
                showHint(m_distance);
            } else {
                hideHint();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressY || watched != m_area->viewport()) {
            break;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is taken again from the release itself, not from the last move.
        m_distance = int(mouse->position().y()) - *m_pressY;
        m_pressY.reset();
        hideHint();
        // Example: pressed at y 40 and released at y 120 gives 80, at least 72, so a refresh is
        // asked for.
        if (m_distance >= threshold) {
            emit refreshRequested();
            // A pull is not a click: the row under the pointer must not open.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PullToRefresh::showHint(int distance)
{
    if (!m_hint) {
        // The label is a child of the area; QPointer goes null if the area deletes it.
        m_hint = new QLabel(m_area);
        m_hint->setObjectName(QStringLiteral("pullHint"));
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setStyleSheet(QStringLiteral(
            "QLabel#pullHint { background: #E6F8F6; color: #008F83; border-radius: 14px; padding: 6px 16px; }"));
    }
    // The text switches as the pull reaches the threshold, before release.
    m_hint->setText(distance >= threshold ? QStringLiteral("أفلت للتحديث") : QStringLiteral("اسحب للتحديث"));
    m_hint->adjustSize();
    // The hint follows half the pull, capped at half the threshold: 40 px puts it at 20, 100 px at
    // 36.
    const int top = qMin(distance / 2, threshold / 2);
    m_hint->move((m_area->width() - m_hint->width()) / 2, top);
    m_hint->show();
    // Raised so it sits above the viewport, which is also a child of the area.
    m_hint->raise();
}

void PullToRefresh::hideHint()
{
    if (m_hint) {
        m_hint->hide();
    }
}

} // namespace talvo::ui
