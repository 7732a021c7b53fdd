#pragma once

#include "service/NotificationItem.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <optional>

class QPushButton;
class QStackedWidget;

namespace talvo {

namespace ui {
class CardList;
}

class PlatformService;

// The notifications addressed to the signed-in user, always read live from the service. An unread one is
// marked read by pressing it, all of them by "قراءة الكل"; a mark that fails changes nothing and says nothing.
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
    QCoro::Task<> doMarkRead(qint64 id);
    QCoro::Task<> doMarkAllRead();
    void render();
    QWidget* buildRows();

    PlatformService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    ui::CardList* m_list;
    QPushButton* m_markAll;
    QList<NotificationItem> m_items;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    quint64 m_generation = 0;
};

} // namespace talvo
