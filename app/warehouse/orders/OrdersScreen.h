#pragma once

#include "service/OrderSummary.h"
#include "service/PageInfo.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;

namespace talvo {

namespace ui {
class NextPageTrigger;
}

class OrderListModel;
class WarehouseService;

// The orders tab: every order of the warehouse, optionally narrowed to one status, each opening its
// fulfilment screen.
class OrdersScreen : public QWidget
{
    Q_OBJECT

public:
    // service must outlive the screen; onOrdersChanged runs whenever an order screen opened here has closed.
    OrdersScreen(WarehouseService& service, std::function<void()> onOrdersChanged, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<QString>& statusFilter() const { return m_statusFilter; }
    const QList<OrderSummary>& orders() const;
    // Where the last page shown stands; the rows of pages 1 to currentPage are listed.
    const PageInfo& pageInfo() const { return m_page; }

public slots:
    void reload();
    // Opens the order's screen over the window and reloads once it has closed.
    void openOrder(qint64 orderId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Loads the first page and then further pages until pageCount pages are listed (a reload after an order
    // closed keeps the rows the user had scrolled to); afterwards focuses the order's row when it is listed.
    void startLoad(qint64 pageCount, std::optional<qint64> focusOrderId);
    QCoro::Task<> doReload(quint64 generation, std::optional<QString> status, qint64 pageCount,
                           std::optional<qint64> focusOrderId);
    QCoro::Task<> doLoadNextPage(quint64 generation, std::optional<QString> status, qint64 page);
    QCoro::Task<> doOpenOrder(qint64 orderId);
    void loadNextPage();
    void onFilterChosen(int index);
    void focusOrder(qint64 orderId);
    void render();

    WarehouseService& m_service;
    std::function<void()> m_onOrdersChanged;
    QComboBox* m_filter;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QListView* m_list;
    OrderListModel* m_model;
    ui::NextPageTrigger* m_nextPage;
    QScrollArea* m_emptyPage;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_statusFilter;
    PageInfo m_page;
    // Counts loads started: only the answer of the newest one is shown, whatever order the answers come in,
    // so the list always matches the status chosen last.
    quint64 m_generation = 0;
};

} // namespace talvo
