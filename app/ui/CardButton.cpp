#include "CardButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace talvo::ui {

CardButton::CardButton(QWidget* parent)
    : QFrame(parent)
{
    setProperty("card", true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CardButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void CardButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The system reports the second press of a double-click as this event; the first click has already
    // activated the card, so the release that follows does nothing.
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void CardButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const bool activates = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (activates) {
            emit clicked();
        }
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void CardButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            emit clicked();
        }
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace talvo::ui
