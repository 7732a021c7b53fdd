/*
 * Builds the notifications page, in which a PagedList fetches pages through fetchPage and drops
 * repeated entries by their id key. NotificationListModel turns those rows into what the QListView
 * shows through NotificationRowDelegate, and PagedListView switches between the list and the empty
 * page. Pressing a row, pressing Enter on it, or pressing the mark-all button starts a coroutine
 * that calls the service and, on success, reads again every page listed so far. m_marking and
 * m_markingAll record the marks in flight so that a repeat sends nothing. The first load starts in
 * the constructor.
 */
#include "NotificationsInbox.h"

#include "notifications/NotificationListModel.h"
#include "notifications/NotificationRowDelegate.h"
#include "service/FailureText.h"
#include "service/PlatformService.h"
#include "ui/EmptyPage.h"
#include "ui/CardText.h"
#include "ui/PagedListView.h"
#include "ui/RefreshButton.h"

#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvo {

namespace {

// An entry without a usable id is never merged with another: each such row the service sends is shown.
QString notificationKey(const NotificationItem& item)
{
    return item.id > 0 ? QString::number(item.id) : QString();
}

} // namespace

// The initialisers depend on one another: m_model is built on m_list, and m_delegate and m_paged
// are built on m_view. This works only because the header declares the members in this same order.
NotificationsInbox::NotificationsInbox(PlatformService& service, QWidget* parent)
    : ui::PageFrame(QStringLiteral("الإشعارات"), parent), m_service(service),
      m_list(new ui::PagedList<NotificationItem>([this](qint64 page) { return fetchPage(page); }, &notificationKey,
                                                 &failureText, this)),
      m_model(new NotificationListModel(*m_list, this)), m_view(new QListView),
      m_delegate(new NotificationRowDelegate(m_view)), m_paged(new ui::PagedListView(*m_list, m_view)),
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

    m_view->setObjectName(QStringLiteral("notificationRows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Every row is taken to have the same height, so the view can size all rows from one of them.
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view receives mouse moves even when no button is held.
    m_view->setMouseTracking(true);
    m_view->setStyleSheet(QStringLiteral(
        "QListView#notificationRows { background: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 14px; }"));
    // The filter sees the view's key presses before the view handles them, which lets Enter open
    // the current row.
    m_view->installEventFilter(this);
    // The row goes straight to openItem, which ignores any position outside the list.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { openItem(index.row()); });
    // The list's signal is forwarded as this page's loadSettled, signal to signal.
    connect(m_list, &ui::PagedListBase::firstPageSettled, this, &NotificationsInbox::loadSettled);
    m_paged->setContentMargins(28, 12, 28, 12);
    m_paged->setNames(QStringLiteral("inboxStack"), QStringLiteral("notificationsList"));
    m_paged->setEmptyPage(buildEmptyPage());
    setContent(m_paged);
    reload();
}

NotificationsInbox::~NotificationsInbox() = default;

QWidget* NotificationsInbox::buildEmptyPage()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 80, 0, 0);
    auto* label = ui::CardText::make(emptyText, QStringLiteral("emptyText"), ui::CardText::Look::secondary);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
    return ui::emptyPage(content);
}

bool NotificationsInbox::isLoading() const
{
    return m_list->isReadingFirstPage();
}

std::optional<QString> NotificationsInbox::errorText() const
{
    return m_list->firstPageFailure();
}

// Each row passes through the model's shown(), so an entry marked read from here already counts as
// read before the reload after the mark returns.
QList<NotificationItem> NotificationsInbox::items() const
{
    QList<NotificationItem> shown;
    shown.reserve(m_list->rows().size());
    for (const NotificationItem& item : m_list->rows()) {
        shown.append(m_model->shown(item));
    }
    return shown;
}

void NotificationsInbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    ui::PageFrame::keyPressEvent(event);
}

bool NotificationsInbox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // Enter is taken only when a row is current; other keys, and Enter with no current row, go
        // on to the view. A repeat from a held key is swallowed but does nothing, so holding Enter
        // sends one mark.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            if (!press->isAutoRepeat()) {
                openItem(m_view->currentIndex().row());
            }
            return true;
        }
    }
    return ui::PageFrame::eventFilter(watched, event);
}

void NotificationsInbox::reload()
{
    m_list->reload();
}

// For example, after pages 1 to 3 were read, all three are read again. When no page was read yet
// (0), one page is still read.
void NotificationsInbox::reloadShownPages()
{
    // As many pages as were listed, so that the entry just marked is still there to show it is read.
    m_list->reloadPages(std::max<qint64>(1, m_list->lastPageRead()));
}

// Copies the service's answer into the fields PagedList expects. An exception from
// listNotifications is not caught here; it reaches whoever awaits this task.
QCoro::Task<ui::FetchedPage<NotificationItem>> NotificationsInbox::fetchPage(qint64 page)
{
    // Always read live: the notifications never come from the offline copy, so every page is the service's own.
    NotificationList answer = co_await m_service.listNotifications(page);
    ui::FetchedPage<NotificationItem> fetched;
    fetched.rows = std::move(answer.items);
    fetched.currentPage = answer.page.currentPage;
    fetched.lastPage = answer.page.lastPage;
    co_return fetched;
}

// The shown form of the entry is checked, so an entry already marked read from here is left alone.
// An id already in m_marking is also skipped, which stops a second request while the first is
// pending.
void NotificationsInbox::openItem(int index)
{
    if (index < 0 || index >= m_list->rows().size()) {
        return;
    }
    const NotificationItem item = m_model->shown(m_list->rows().at(index));
    if (!NotificationListModel::markable(item) || m_marking.contains(item.id)) {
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

// self is checked after the await because the page may have been destroyed while the request ran.
// The id is removed from m_marking on both paths. On failure only a warning is logged and the row
// stays unread. On success setMarkedRead shows the row as read at once, before reloadShownPages
// brings the service's own state.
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
        m_model->setMarkedRead(id);
        reloadShownPages();
    }
}

// Unlike a single mark, nothing is changed in the model here, so the rows turn read only when the
// reload after the mark returns.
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
        reloadShownPages();
    }
}

} // namespace talvo
