#include "NotificationsInbox.h"

#include "service/PlatformService.h"
#include "ui/CardButton.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/LocalTime.h"
#include "ui/NextPageTrigger.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "service/FailureText.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvo {

namespace {
QWidget* centredMessage(const QString& text, const QString& objectName)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 80, 0, 0);
    auto* label = ui::CardText::make(text, objectName, ui::CardText::Look::secondary);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return holder;
}
} // namespace

NotificationsInbox::NotificationsInbox(PlatformService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("الإشعارات"), parent), m_service(service), m_stack(new QStackedWidget),
      m_loadingPage(new ui::LoadingPage), m_list(new ui::CardList), m_nextPage(new ui::NextPageTrigger(m_list)),
      m_markAll(new QPushButton(QStringLiteral("قراءة الكل")))
{
    setObjectName(QStringLiteral("notificationsInbox"));
    m_markAll->setObjectName(QStringLiteral("markAllReadButton"));
    m_markAll->setCursor(Qt::PointingHandCursor);
    connect(m_markAll, &QPushButton::clicked, this, &NotificationsInbox::markAllRead);
    auto* refresh = new ui::RefreshButton;
    connect(refresh, &QToolButton::clicked, this, &NotificationsInbox::reload);
    addTitleAction(refresh);
    addTitleAction(m_markAll);

    m_stack->setObjectName(QStringLiteral("inboxStack"));
    m_list->setObjectName(QStringLiteral("notificationsList"));
    connect(m_list, &ui::CardList::refreshRequested, this, &NotificationsInbox::reload);
    connect(m_nextPage, &ui::NextPageTrigger::nextPageRequested, this, &NotificationsInbox::loadNextPage);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_list);
    setContent(m_stack);
    render();
    reload();
}

void NotificationsInbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

void NotificationsInbox::reload()
{
    load();
}

QCoro::Task<> NotificationsInbox::load()
{
    QPointer<NotificationsInbox> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_nextPage->reset(false);
    render();
    try {
        NotificationList list = co_await m_service.listNotifications();
        if (!self || generation != m_generation) {
            co_return;
        }
        m_items = std::move(list.items);
        keepMarks(m_items);
        m_page = list.page;
        m_errorText.reset();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        qWarning() << "notifications not loaded:" << text;
        if (!self || generation != m_generation) {
            co_return;
        }
        m_errorText = text;
    }
    m_loading = false;
    render();
    m_nextPage->reset(!m_errorText && m_page.hasNext());
}

void NotificationsInbox::loadNextPage()
{
    doLoadNextPage(m_generation, m_page.nextPage());
}

QCoro::Task<> NotificationsInbox::doLoadNextPage(quint64 generation, qint64 page)
{
    QPointer<NotificationsInbox> self(this);
    try {
        NotificationList list = co_await m_service.listNotifications(page);
        // A reload since then shows its own first page.
        if (!self || generation != m_generation) {
            co_return;
        }
        if (list.page.currentPage != page || !m_rows) {
            m_nextPage->pageLoaded(false);
            co_return;
        }
        keepMarks(list.items);
        for (const NotificationItem& item : std::as_const(list.items)) {
            addRow(item, int(m_items.size()));
            m_items.append(item);
        }
        m_page = list.page;
        m_nextPage->pageLoaded(m_page.hasNext());
    } catch (...) {
        // The rows shown stay; scrolling to the end again asks for the page again.
        qWarning() << "notifications page not loaded:" << failureText(std::current_exception());
        if (self && generation == m_generation) {
            m_nextPage->pageFailed();
        }
    }
}

void NotificationsInbox::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    m_list->clear();
    m_rows = nullptr;
    if (m_errorText) {
        m_list->addCard(centredMessage(*m_errorText, QStringLiteral("errorText")));
    } else if (m_items.isEmpty()) {
        m_list->addCard(centredMessage(emptyText, QStringLiteral("emptyText")));
    } else {
        m_list->addCard(buildRows());
    }
    m_stack->setCurrentWidget(m_list);
}

QWidget* NotificationsInbox::buildRows()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("notificationsCard"));
    card->setProperty("card", true);
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(0, 4, 0, 4);
    m_rows->setSpacing(0);
    for (int i = 0; i < m_items.size(); ++i) {
        addRow(m_items.at(i), i);
    }
    return card;
}

void NotificationsInbox::addRow(const NotificationItem& item, int index)
{
    if (index > 0) {
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: #E5E7EB; border: none;"));
        m_rows->addWidget(divider);
    }
    auto* row = new ui::CardButton;
    row->setObjectName(QStringLiteral("notification_%1").arg(index));
    row->setProperty("unread", !item.read);
    row->setAccessibleName(item.title);
    // Rows of one card, apart only by the dividers: none of a card's own frame.
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; border-radius: 0; }"
                                      "QFrame#%1:focus { background: #E6F8F6; }")
                           .arg(row->objectName()));
    if (!markable(item)) {
        row->setCursor(Qt::ArrowCursor);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(14);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("notificationIcon"));
    const QColor color = item.read ? ui::colors::secondaryText : ui::colors::primary;
    icon->setPixmap(ui::Icons::make(ui::Icons::Shape::bell, color, !item.read, 24).pixmap(24, 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Unread titles stand out; read ones read like the rest.
    texts->addWidget(ui::CardText::make(item.title, QStringLiteral("notificationTitle"),
                                        item.read ? ui::CardText::Look::body : ui::CardText::Look::title));
    texts->addWidget(ui::CardText::make(item.body, QStringLiteral("notificationBody"), ui::CardText::Look::secondary));
    texts->addWidget(
        ui::CardText::make(ui::LocalTime::inLine(item.createdAt), QStringLiteral("notificationTime"), ui::CardText::Look::secondary));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    for (QLabel* label : row->findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(row, &ui::CardButton::clicked, this, [this, index] { openItem(index); });
    m_rows->addWidget(row);
}

bool NotificationsInbox::markable(const NotificationItem& item)
{
    // An entry whose id is missing, not a whole number or not above 0 reads as 0 (or below): its mark would go to
    // the path of no notification. The row is shown all the same, as the service sent it.
    return !item.read && item.id > 0;
}

void NotificationsInbox::keepMarks(QList<NotificationItem>& items) const
{
    for (NotificationItem& item : items) {
        item.read = item.read || m_markedRead.contains(item.id);
    }
}

void NotificationsInbox::openItem(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return;
    }
    const NotificationItem& item = m_items.at(index);
    if (!markable(item) || m_marking.contains(item.id) || m_markedRead.contains(item.id)) {
        return;
    }
    doMarkRead(item.id);
}

void NotificationsInbox::markAllRead()
{
    // The button stays enabled; a press while the first one runs would only send the same request again.
    if (m_markingAll) {
        return;
    }
    doMarkAllRead();
}

QCoro::Task<> NotificationsInbox::doMarkRead(qint64 id)
{
    QPointer<NotificationsInbox> self(this);
    m_marking.insert(id);
    try {
        co_await m_service.markNotificationRead(id);
    } catch (...) {
        qWarning() << "notification not marked read:" << failureText(std::current_exception());
        if (self) {
            m_marking.remove(id);
        }
        co_return;
    }
    if (self) {
        m_marking.remove(id);
        m_markedRead.insert(id);
        keepMarks(m_items);
        reload();
    }
}

QCoro::Task<> NotificationsInbox::doMarkAllRead()
{
    QPointer<NotificationsInbox> self(this);
    m_markingAll = true;
    try {
        co_await m_service.markAllNotificationsRead();
    } catch (...) {
        qWarning() << "notifications not marked read:" << failureText(std::current_exception());
        if (self) {
            m_markingAll = false;
        }
        co_return;
    }
    if (self) {
        m_markingAll = false;
        reload();
    }
}

} // namespace talvo
