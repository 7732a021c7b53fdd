#pragma once

#include "service/OrderSummary.h"
#include "ui/PagedList.h"
#include "ui/WidgetTiming.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QListView;

namespace talvo {

namespace ui {
class PagedListView;
}

class OrderListModel;
class WarehouseService;

// The orders tab: every order of the warehouse, optionally narrowed to one status, a page at a time as the
// user scrolls, each opening its fulfilment screen.
class OrdersScreen : public QWidget
{
    Q_OBJECT

public:
    // service must outlive the screen; onOrdersChanged runs whenever an order screen opened here has closed.
    OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, QWidget* parent = nullptr);
    OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, ui::WidgetTiming widgets,
                 QWidget* parent = nullptr);
    ~OrdersScreen() override;

    // The first page (or a reload) is on its way; rows read before may be shown meanwhile.
    bool isLoading() const;
    // The service's refusal of the last load, shown in place of the list.
    std::optional<QString> errorText() const;
    const std::optional<QString>& statusFilter() const { return m_statusFilter; }
    const QList<OrderSummary>& orders() const;
    // The rows of pages 1 to this one are listed.
    qint64 pagesRead() const;
    // Builds the filter and the list once; the rows already read show at once.
    void buildWidgets();
    bool hasWidgets() const { return m_paged != nullptr; }

public slots:
    void reload();
    // Opens the order's screen over the window and reloads once it has closed.
    void openOrder(qint64 orderId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<ui::FetchedPage<OrderSummary>> fetchPage(qint64 page);
    QCoro::Task<> doOpenOrder(qint64 orderId);
    void onFilterChosen(int index);
    void onFirstPageSettled();
    QWidget* buildEmptyPage();

    WarehouseService& m_service;
    std::function<void()> m_onOrdersChanged;
    ui::PagedList<OrderSummary>* m_list;
    OrderListModel* m_model;
    QComboBox* m_filter = nullptr;
    QListView* m_view = nullptr;
    ui::PagedListView* m_paged = nullptr;
    std::optional<QString> m_statusFilter;
    // The order whose screen has just closed: its row gets the focus once the reload has listed it.
    std::optional<qint64> m_focusAfterLoad;
};

} // namespace talvo
