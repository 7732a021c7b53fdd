#pragma once

#include "service/StockMovement.h"
#include "service/WarehouseProduct.h"
#include "ui/PageFrame.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace talvo {

class WarehouseService;

// The movement history of one stock row, newest first as the service sends it.
class StockMovementsScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    // service must outlive the page. The history's first load starts at once.
    StockMovementsScreen(WarehouseService& service, WarehouseProduct product, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const QList<StockMovement>& movements() const { return m_movements; }

    // The creation time in local time (a date alone or an unreadable text as received); "—" when there is none.
    static QString timeText(const std::optional<QString>& createdAt);
    // "+" before zero and positive deltas; a negative one carries its own sign.
    static QString deltaText(qint64 delta);
    // The reason (or "بدون ملاحظة"), a line break, the time, then " • " and the creator when known; marked so
    // that a reason in Latin letters still reads right to left and the time keeps its order.
    static QString subtitle(const StockMovement& movement);

public slots:
    void reload();

private:
    QCoro::Task<> doReload();
    QWidget* buildHistory() const;
    QScrollArea* scrolling(QWidget* content, const QString& objectName);

    WarehouseService& m_service;
    WarehouseProduct m_product;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QScrollArea* m_errorPage;
    QScrollArea* m_emptyPage;
    QScrollArea* m_historyPage;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QList<StockMovement> m_movements;
    // Pulling down starts a new request whose answer is the one shown, whatever order the answers arrive in.
    quint64 m_generation = 0;
};

} // namespace talvo
