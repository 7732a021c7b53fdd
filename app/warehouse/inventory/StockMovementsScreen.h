#pragma once

#include "service/StockMovement.h"
#include "service/WarehouseProduct.h"
#include "ui/PageFrame.h"
#include "ui/PagedList.h"

#include <QCoroTask>

#include <optional>

class QListView;

namespace talvo {

namespace ui {
class PagedListView;
}

class MovementListModel;

class WarehouseService;

// The movement history of one stock row, newest first as the service sends it, a page at a time as the user
// scrolls to its end.
class StockMovementsScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    // service must outlive the page. The history's first load starts at once.
    StockMovementsScreen(WarehouseService& service, WarehouseProduct product, QWidget* parent = nullptr);
    ~StockMovementsScreen() override;

    bool isLoading() const;
    std::optional<QString> errorText() const;
    const QList<StockMovement>& movements() const;
    const MovementListModel& model() const { return *m_model; }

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
    QCoro::Task<ui::FetchedPage<StockMovement>> fetchPage(qint64 page);
    QWidget* buildHeader() const;

    WarehouseService& m_service;
    WarehouseProduct m_product;
    ui::PagedList<StockMovement>* m_list;
    MovementListModel* m_model;
    QListView* m_view;
    ui::PagedListView* m_paged;
};

} // namespace talvo
