#include "NextPageTrigger.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace talvo::ui {

NextPageTrigger::NextPageTrigger(QAbstractScrollArea* area) : QObject(area), m_area(area)
{
    setObjectName(QStringLiteral("nextPageTrigger"));
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NextPageTrigger::check);
    connect(bar, &QScrollBar::rangeChanged, this, &NextPageTrigger::checkLater);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
}

void NextPageTrigger::reset(bool morePages)
{
    m_morePages = morePages;
    m_loading = false;
    showHint(false);
    checkLater();
}

void NextPageTrigger::pageLoaded(bool morePages)
{
    reset(morePages);
}

void NextPageTrigger::pageFailed()
{
    m_loading = false;
    showHint(false);
}

bool NextPageTrigger::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
        if (watched == m_area) {
            checkLater();
            if (m_hint && m_hint->isVisible()) {
                showHint(true);
            }
        }
        break;
    case QEvent::Wheel:
    case QEvent::KeyPress:
        // At the very end the scroll position no longer changes: these are the user's way to ask again.
        checkLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void NextPageTrigger::checkLater()
{
    if (m_checkPending) {
        return;
    }
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        check();
    });
}

void NextPageTrigger::check()
{
    if (!m_morePages || m_loading || !m_area->isVisible() || m_area->viewport()->height() <= 0) {
        return;
    }
    const QScrollBar* bar = m_area->verticalScrollBar();
    if (bar->maximum() == 0 && !m_fitConfirmed) {
        // Views lay their rows out a moment after being shown; until then every list looks as if it fitted.
        m_fitConfirmPending = true;
        QTimer::singleShot(fitConfirmDelayMs, this, [this] {
            m_fitConfirmPending = false;
            m_fitConfirmed = true;
            check();
            m_fitConfirmed = false;
        });
        return;
    }
    // In the scroll bar's own units (pixels, or rows for views that scroll row by row): its page step is what
    // one screen shows.
    const int remaining = bar->maximum() - bar->value();
    if (remaining > bar->pageStep() / 2) {
        return;
    }
    m_loading = true;
    showHint(true);
    emit nextPageRequested();
}

void NextPageTrigger::showHint(bool shown)
{
    if (!shown) {
        if (m_hint) {
            m_hint->hide();
        }
        return;
    }
    if (!m_hint) {
        m_hint = new QLabel(loadingText, m_area);
        m_hint->setObjectName(QStringLiteral("nextPageHint"));
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setStyleSheet(QStringLiteral(
            "QLabel#nextPageHint { background: #E6F8F6; color: #008F83; border-radius: 14px; padding: 6px 16px; }"));
    }
    m_hint->adjustSize();
    m_hint->move((m_area->width() - m_hint->width()) / 2, m_area->height() - m_hint->height() - 12);
    m_hint->show();
    m_hint->raise();
}

} // namespace talvo::ui
