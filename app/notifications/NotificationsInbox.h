#pragma once

#include "service/NotificationItem.h"
#include "ui/PageFrame.h"
#include "ui/PagedList.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

class QListView;
class QPushButton;

namespace talvo {

namespace ui {
class PagedListView;
}

class NotificationListModel;
class NotificationRowDelegate;
class PlatformService;

// The notifications addressed to the signed-in user, always read live from the service, a page at a time as
// the user scrolls; an entry that moved onto the next page while the user read is shown once. An unread one is
// marked read by pressing it (or Enter on it), all of them by "قراءة الكل"; a mark that fails changes nothing and
// says nothing.
class NotificationsInbox : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString emptyText = QStringLiteral("لا توجد إشعارات حالياً.");

    // service must outlive the page. The first load starts at once.
    explicit NotificationsInbox(PlatformService& service, QWidget* parent = nullptr);
    ~NotificationsInbox() override;

    bool isLoading() const;
    std::optional<QString> errorText() const;
    // The entries shown, as this page counts them (an entry marked from here is read).
    QList<NotificationItem> items() const;
    const NotificationListModel& model() const { return *m_model; }
    QListView* listView() const { return m_view; }

public slots:
    void reload();
    // The row at this position was pressed: an unread entry is marked read, a read one is left alone.
    void openItem(int index);
    void markAllRead();

signals:
    // The newest load has ended and the list shows its outcome.
    void loadSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The reload after a mark: the pages listed, read again and shown together.
    void reloadShownPages();
    QCoro::Task<ui::FetchedPage<NotificationItem>> fetchPage(qint64 page);
    QCoro::Task<> doMarkRead(qint64 id);
    QCoro::Task<> doMarkAllRead();
    QWidget* buildEmptyPage();

    PlatformService& m_service;
    ui::PagedList<NotificationItem>* m_list;
    NotificationListModel* m_model;
    QListView* m_view;
    NotificationRowDelegate* m_delegate;
    ui::PagedListView* m_paged;
    QPushButton* m_markAll;
    // Entries whose mark is on its way: pressing them again sends nothing more.
    QSet<qint64> m_marking;
    bool m_markingAll = false;
};

} // namespace talvo
