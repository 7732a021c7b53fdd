#pragma once

#include "ui/PagedList.h"
#include "ui/WidgetTiming.h"

#include <QCoroTask>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QListView;

namespace talvo {

namespace ui {
class PagedListView;
}

class ReturnListModel;
class ReturnRowDelegate;
class WarehouseService;

// The returns tab: the warehouse's return requests, newest first and a page at a time as the user scrolls,
// each with the one decision it waits for (approving the requested items, or confirming the receipt of the
// collected goods). Statuses are shown as the service sends them.
class ReturnsScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString successMessage = QStringLiteral("تم حفظ الإجراء بنجاح.");
    // Said, after the list is reloaded, when a decision ended without an answer that tells whether it was saved.
    static inline const QString unknownMessage =
        QStringLiteral("لم يصل رد الخادم ولا يُعرف إن حُفظ الإجراء. أُعيد تحميل المرتجعات للتحقق منه.");

    // service must outlive the screen. The first load starts at once.
    explicit ReturnsScreen(WarehouseService& service, QWidget* parent = nullptr);
    ReturnsScreen(WarehouseService& service, ui::WidgetTiming widgets, QWidget* parent = nullptr);
    ~ReturnsScreen() override;

    bool isLoading() const;
    std::optional<QString> errorText() const;
    const QList<nlohmann::ordered_json>& returns() const;
    const ReturnListModel& model() const { return *m_model; }
    // Where the decision button of the return at this position stands in the list's viewport (empty when it
    // has none or is scrolled out of sight).
    QRect actionRect(int index) const;
    QListView* listView() const { return m_view; }
    // Builds the list's widgets once; the rows already read show at once.
    void buildWidgets();
    bool hasWidgets() const { return m_paged != nullptr; }

public slots:
    void reload();
    // The decision of the return at this position of the shown list.
    void runAction(int index);

signals:
    // The newest load has ended; the list shows its outcome (once its widgets are built).
    void loadSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<ui::FetchedPage<nlohmann::ordered_json>> fetchPage(qint64 page);
    QCoro::Task<> doAction(nlohmann::ordered_json returnObject);
    QWidget* buildEmptyPage();

    WarehouseService& m_service;
    ui::PagedList<nlohmann::ordered_json>* m_list;
    ReturnListModel* m_model;
    QListView* m_view = nullptr;
    ReturnRowDelegate* m_delegate = nullptr;
    ui::PagedListView* m_paged = nullptr;
};

} // namespace talvo
