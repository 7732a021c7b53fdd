#pragma once

#include "service/NotificationItem.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <QSet>

#include <optional>

class QPushButton;
class QVBoxLayout;
class QStackedWidget;

namespace talvo {

namespace ui {
class CardList;
class NextPageTrigger;
}

class PlatformService;

// The notifications addressed to the signed-in user, always read live from the service, a page at a time as
// the user scrolls. An unread one is marked read by pressing it, all of them by "قراءة الكل"; a mark that
// fails changes nothing and says nothing.
class NotificationsInbox : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString emptyText = QStringLiteral("لا توجد إشعارات حالياً.");

    // service must outlive the page. The first load starts at once.
    explicit NotificationsInbox(PlatformService& service, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const QList<NotificationItem>& items() const { return m_items; }

public slots:
    void reload();
    // The row at this position was pressed: an unread entry is marked read, a read one is left alone.
    void openItem(int index);
    void markAllRead();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> load();
    void loadNextPage();
    QCoro::Task<> doLoadNextPage(quint64 generation, qint64 page);
    QCoro::Task<> doMarkRead(qint64 id);
    QCoro::Task<> doMarkAllRead();
    void render();
    QWidget* buildRows();
    void addRow(const NotificationItem& item, int index);
    // Unread and with an id a mark can name.
    static bool markable(const NotificationItem& item);
    // Applies the marks made from this page to entries read from the service.
    void keepMarks(QList<NotificationItem>& items) const;

    PlatformService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    ui::CardList* m_list;
    ui::NextPageTrigger* m_nextPage;
    QPushButton* m_markAll;
    // The column of rows in the list's card, while entries are shown.
    QVBoxLayout* m_rows = nullptr;
    QList<NotificationItem> m_items;
    PageInfo m_page;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    quint64 m_generation = 0;
    // Entries whose mark is on its way: pressing them again sends nothing more.
    QSet<qint64> m_marking;
    // Entries marked read from this page: they count as read whatever a list read before the mark still says,
    // also while the reload after the mark runs or when it fails.
    QSet<qint64> m_markedRead;
    bool m_markingAll = false;
};

} // namespace talvo
