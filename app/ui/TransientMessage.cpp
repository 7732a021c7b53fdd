/*
 * Keeps one message label per window, found again by its object name among the window's direct
 * children. The static show finds or creates it, then present sets the kind, restyles, places and
 * shows it and starts the single-shot timer that hides it. A newer call reuses the same label and
 * restarts the timer. The label watches its window's resizes to place itself again and paints a
 * sign over the text for a success or a failure.
 */
#include "TransientMessage.h"

#include "ui/Icons.h"
#include "ui/PageFrame.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace talvo::ui {

TransientMessage::TransientMessage(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("transientMessage"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Messages carry the service's words and people's names: shown as typed, never read as markup.
    setTextFormat(Qt::PlainText);
    // Clicks pass through to the widgets beneath the message.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    // The timeout only hides the label; it stays the window's child and is reused.
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // Lets eventFilter see the window's resizes.
    window->installEventFilter(this);
    hide();
}

TransientMessage* TransientMessage::current(QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    // The label is always created with the window as its parent, so direct children are enough.
    return context->window()->findChild<TransientMessage*>(QStringLiteral("transientMessage"),
                                                          Qt::FindDirectChildrenOnly);
}

void TransientMessage::show(QWidget* context, const QString& text, std::chrono::milliseconds shownFor)
{
    show(context, text, Kind::neutral, shownFor);
}

void TransientMessage::show(QWidget* context, const QString& text, Kind kind, std::chrono::milliseconds shownFor)
{
    if (!context) {
        return;
    }
    // A page still finishing its work after a sign-out sits hidden on a window that now shows another session.
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (const auto* page = qobject_cast<const PageFrame*>(widget); page && page->hasOutlivedItsWorkplace()) {
            return;
        }
    }
    TransientMessage* message = current(context);
    if (!message) {
        message = new TransientMessage(context->window());
    }
    message->present(text, kind, shownFor);
}

void TransientMessage::present(const QString& text, Kind kind, std::chrono::milliseconds shownFor)
{
    m_kind = kind;
    setProperty("kind", kind == Kind::success   ? QStringLiteral("success")
                        : kind == Kind::failure ? QStringLiteral("failure")
                                                : QStringLiteral("neutral"));
    // A changed dynamic property is applied to the style sheet's selectors only after unpolish and
    // polish.
    style()->unpolish(this);
    style()->polish(this);
    setText(text);
    place();
    QLabel::show();
    raise();
    // Starting a running timer restarts its count, so a replacement message gets its full time.
    m_timer.start(shownFor);
}

void TransientMessage::place()
{
    QWidget* window = parentWidget();
    // A 400 px window gives 352, a 1000 px window 560; a floor of 120 keeps narrow windows
    // readable.
    const int width = qMin(560, window->width() - 48);
    setFixedWidth(qMax(width, 120));
    adjustSize();
    // Centred across, 24 px above the window's bottom.
    QRect placed((window->width() - this->width()) / 2, window->height() - height() - 24, this->width(), height());
    // Above whatever must stay clear (the topmost such widget it would cover), or at the top of the window.
    for (QWidget* clear : window->findChildren<QWidget*>()) {
        if (clear == this || !clear->property(keepsClearProperty).toBool() || !clear->isVisible()) {
            continue;
        }
        const QRect area(clear->mapTo(window, QPoint(0, 0)), clear->size());
        // Each widget's area counts 8 px larger above and below; on overlap the bottom moves 12 px
        // above it, and later widgets are tested against the moved rectangle.
        if (placed.intersects(area.adjusted(0, -8, 0, 8))) {
            placed.moveBottom(area.top() - 12);
        }
    }
    // Pushed too high, the message goes 24 px from the window's top instead.
    if (placed.top() < 12) {
        placed.moveTop(24);
    }
    move(placed.topLeft());
}

void TransientMessage::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_kind == Kind::neutral) {
        return;
    }
    // The sign stands where a line of the message begins.
    const int side = 20;
    // 16 px in from the edge where the text starts.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 16 - side : 16;
    const Icons::Shape shape = m_kind == Kind::success ? Icons::Shape::verified : Icons::Shape::warning;
    QPainter painter(this);
    painter.drawPixmap(x, (height() - side) / 2, Icons::make(shape, Qt::white, true, side).pixmap(side, side));
}

bool TransientMessage::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden message is placed again by its next present, so only a visible one follows resizes.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace talvo::ui
