#pragma once

#include "service/OrderSummary.h"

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

public slots:
    void reload();
    // Opens the order's screen over the window and reloads once it has closed.
    void openOrder(qint64 orderId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> doReload(std::optional<QString> status);
    QCoro::Task<> doOpenOrder(qint64 orderId);
    void onFilterChosen(int index);
    void render();

    WarehouseService& m_service;
    std::function<void()> m_onOrdersChanged;
    QComboBox* m_filter;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QListView* m_list;
    OrderListModel* m_model;
    QScrollArea* m_emptyPage;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_statusFilter;
};

} // namespace talvo
