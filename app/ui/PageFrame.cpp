#include "PageFrame.h"

#include "RefreshButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo::ui {

PageFrame::PageFrame(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title))
    , m_back(new QToolButton)
    , m_layout(new QVBoxLayout(this))
    , m_bar(new QHBoxLayout)
{
    setObjectName(QStringLiteral("pageFrame"));
    // Pages cover what lies below them. A property, not the object name, carries the background: pages rename
    // themselves for tests, and a page whose content does not paint would otherwise show the screen below.
    setProperty("pageFrame", true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget[pageFrame=\"true\"] { background: #F7F9FC; }"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setToolTip(QStringLiteral("رجوع"));
    m_back->setAccessibleName(QStringLiteral("رجوع"));
    // Right to left, "back" points to the right.
    m_back->setText(QStringLiteral("→"));
    m_back->setStyleSheet(QStringLiteral("font-size: 20px;"));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &PageFrame::backRequested);

    m_title->setObjectName(QStringLiteral("pageTitle"));
    // A title may carry a name from the service ("فريق " and the organization's).
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    m_title->setFont(font);

    auto* barWidget = new QWidget;
    barWidget->setObjectName(QStringLiteral("pageTitleBar"));
    barWidget->setAttribute(Qt::WA_StyledBackground);
    barWidget->setStyleSheet(QStringLiteral("QWidget#pageTitleBar { background: #FFFFFF; border-bottom: 1px solid #E5E7EB; }"));
    barWidget->setLayout(m_bar);
    m_bar->setContentsMargins(16, 10, 16, 10);
    m_bar->addWidget(m_back);
    m_bar->addWidget(m_title, 1);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(barWidget);
}

PageFrame::~PageFrame()
{
    // A page that goes with its window, without being closed, still tells its direct listeners (the page
    // stack). A coroutine waiting for the page to close is not told: that delivery goes with the page.
    notifyClosed();
}

void PageFrame::notifyClosed()
{
    if (m_closedNotified) {
        return;
    }
    m_closedNotified = true;
    emit closed();
}

void PageFrame::setWorkRunning(bool running)
{
    if (m_workRunning == running) {
        return;
    }
    m_workRunning = running;
    if (!running && m_closing) {
        notifyClosed();
        deleteLater();
    }
}

void PageFrame::closeWhenIdle()
{
    m_closing = true;
    hide();
    if (!m_workRunning) {
        notifyClosed();
        deleteLater();
    }
}

void PageFrame::closeWithItsWorkplace()
{
    m_outlivedWorkplace = true;
    closeWhenIdle();
}

void PageFrame::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString PageFrame::title() const
{
    return m_title->text();
}

void PageFrame::setContent(QWidget* content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content, 1);
}

void PageFrame::addTitleAction(QWidget* action)
{
    m_bar->addWidget(action);
}

void PageFrame::addRefreshAction()
{
    if (m_refresh) {
        return;
    }
    m_refresh = new RefreshButton;
    connect(m_refresh, &QToolButton::clicked, this, &PageFrame::refreshRequested);
    addTitleAction(m_refresh);
}

void PageFrame::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void PageFrame::keyPressEvent(QKeyEvent* event)
{
    const bool back =
        event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier);
    if (back && m_back->isVisibleTo(this)) {
        emit backRequested();
        return;
    }
    if (event->key() == Qt::Key_F5 && m_refresh) {
        emit refreshRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvo::ui
