#include "NotificationsInbox.h"

#include "service/PlatformService.h"
#include "ui/CardButton.h"
#include "ui/CardList.h"
#include "ui/CardText.h"
#include "ui/Icons.h"
#include "ui/LoadingPage.h"
#include "ui/RefreshButton.h"
#include "ui/Theme.h"
#include "warehouse/orders/FailureText.h"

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
      m_loadingPage(new ui::LoadingPage), m_list(new ui::CardList), m_markAll(new QPushButton(QStringLiteral("قراءة الكل")))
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
    render();
    try {
        NotificationList list = co_await m_service.listNotifications();
        if (!self || generation != m_generation) {
            co_return;
        }
        m_items = std::move(list.items);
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
}

void NotificationsInbox::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    m_list->clear();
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
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (int i = 0; i < m_items.size(); ++i) {
        const NotificationItem& item = m_items.at(i);
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: #E5E7EB; border: none;"));
            column->addWidget(divider);
        }
        auto* row = new ui::CardButton;
        row->setObjectName(QStringLiteral("notification_%1").arg(i));
        row->setProperty("unread", !item.read);
        row->setAccessibleName(item.title);
        // Rows of one card, apart only by the dividers: none of a card's own frame.
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; border-radius: 0; }"
                                          "QFrame#%1:focus { background: #E6F8F6; }")
                               .arg(row->objectName()));
        if (item.read) {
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
            ui::CardText::make(item.createdAt, QStringLiteral("notificationTime"), ui::CardText::Look::secondary));
        layout->addWidget(icon, 0, Qt::AlignTop);
        layout->addLayout(texts, 1);
        for (QLabel* label : row->findChildren<QLabel*>()) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        connect(row, &ui::CardButton::clicked, this, [this, i] { openItem(i); });
        column->addWidget(row);
    }
    return card;
}

void NotificationsInbox::openItem(int index)
{
    if (index < 0 || index >= m_items.size() || m_items.at(index).read) {
        return;
    }
    doMarkRead(m_items.at(index).id);
}

void NotificationsInbox::markAllRead()
{
    doMarkAllRead();
}

QCoro::Task<> NotificationsInbox::doMarkRead(qint64 id)
{
    QPointer<NotificationsInbox> self(this);
    try {
        co_await m_service.markNotificationRead(id);
    } catch (...) {
        qWarning() << "notification not marked read:" << failureText(std::current_exception());
        co_return;
    }
    if (self) {
        reload();
    }
}

QCoro::Task<> NotificationsInbox::doMarkAllRead()
{
    QPointer<NotificationsInbox> self(this);
    try {
        co_await m_service.markAllNotificationsRead();
    } catch (...) {
        qWarning() << "notifications not marked read:" << failureText(std::current_exception());
        co_return;
    }
    if (self) {
        reload();
    }
}

} // namespace talvo
