#pragma once

#include "service/DashboardSnapshot.h"
#include "warehouse/dashboard/DashboardActions.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace talvo {

class WarehouseService;

// The first tab: the warehouse's name with three quick actions, the six operating counters and the five most
// recent orders, all from one read. It only reads; orders change in their own screens.
class DashboardScreen : public QWidget
{
    Q_OBJECT

public:
    // service must outlive the screen. The first load starts at once.
    DashboardScreen(WarehouseService& service, DashboardActions actions, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<DashboardSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<QString>& errorText() const { return m_errorText; }

public slots:
    // Also when the home tab is selected again and after the offers or an order screen has closed.
    void reload();

signals:
    // The first outcome of a load (the content or the failure) has been painted; emitted once.
    void firstOutcomeShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> doReload();
    void render();
    QWidget* buildContent(const DashboardSnapshot& snapshot);
    QWidget* buildHeaderCard(const DashboardSnapshot& snapshot);
    QWidget* buildMetricTile(int index, const QString& label, const QString& value, const QColor& accent, int glyph);
    QWidget* buildRecentOrder(int index, const OrderSummary& order);
    QWidget* buildEmptyRecentOrders();

    WarehouseService& m_service;
    DashboardActions m_actions;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorLabel;
    QScrollArea* m_scroll;
    bool m_loading = true;
    std::optional<DashboardSnapshot> m_snapshot;
    std::optional<QString> m_errorText;
    // A first load that failed with something other than the service's refusal: no snapshot and no error text,
    // yet the page must show something, so the error panel shows this instead.
    std::optional<QString> m_unexplainedFailure;
    bool m_outcomeShown = false;
};

} // namespace talvo
