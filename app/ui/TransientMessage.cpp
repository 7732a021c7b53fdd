#include "TransientMessage.h"

#include <QEvent>

namespace talvo::ui {

TransientMessage::TransientMessage(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("transientMessage"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Messages carry the service's words and people's names: shown as typed, never read as markup.
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

TransientMessage* TransientMessage::current(QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    return context->window()->findChild<TransientMessage*>(QStringLiteral("transientMessage"),
                                                          Qt::FindDirectChildrenOnly);
}

void TransientMessage::show(QWidget* context, const QString& text, std::chrono::milliseconds shownFor)
{
    if (!context) {
        return;
    }
    TransientMessage* message = current(context);
    if (!message) {
        message = new TransientMessage(context->window());
    }
    message->present(text, shownFor);
}

void TransientMessage::present(const QString& text, std::chrono::milliseconds shownFor)
{
    setText(text);
    place();
    QLabel::show();
    raise();
    m_timer.start(shownFor);
}

void TransientMessage::place()
{
    QWidget* window = parentWidget();
    const int width = qMin(560, window->width() - 48);
    setFixedWidth(qMax(width, 120));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool TransientMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace talvo::ui
