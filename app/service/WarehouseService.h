#pragma once

#include "core/HttpTransport.h"
#include "service/ApiClient.h"
#include "service/DashboardSnapshot.h"
#include "service/ListPage.h"
#include "service/Offer.h"
#include "service/MasterProduct.h"
#include "service/NewStockProduct.h"
#include "service/OrderSummary.h"
#include "service/StockMovement.h"
#include "service/WarehouseProduct.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace talvo {

// Everything under "/warehouse/". Its transport is the offline-aware read client its owner (the home shell)
// gives it, which applies its own time limits, so this client sets none.
class WarehouseService : public QObject
{
    Q_OBJECT

public:
    // One line of a quantity confirmation, in the order's line order.
    struct ConfirmedLine
    {
        qint64 id = 0;
        qint64 confirmedQuantity = 0;
    };

    // Whose work goes through this service: the signed-in user and the warehouse they work for. Files kept for
    // one of them (a stocktake in progress) are named by these numbers; zero when the owner did not say.
    struct Workplace
    {
        qint64 warehouseId = 0;
        qint64 userId = 0;
    };

    WarehouseService(QString baseUrl, std::shared_ptr<HttpTransport> transport, TokenSource tokenSource,
                     QObject* parent = nullptr);

    const Workplace& workplace() const { return m_workplace; }
    void setWorkplace(Workplace workplace) { m_workplace = workplace; }

    ApiClient& api() { return m_api; }

    QCoro::Task<DashboardSnapshot> getDashboard();
    // No status: every order, and no query at all on the first page.
    QCoro::Task<ListPage<OrderSummary>> listOrders(std::optional<QString> status, qint64 page = 1);
    // The order object as decoded; its screen reads the members it needs.
    QCoro::Task<ordered_json> getOrder(qint64 id);
    // The notes go out trimmed, and only when something is left of them.
    QCoro::Task<void> confirmOrderQuantities(qint64 id, QList<ConfirmedLine> lines, QString notes);
    // The notes go out exactly as typed, also when empty.
    QCoro::Task<void> startPreparingOrder(qint64 id, QString notes);
    QCoro::Task<void> markOrderReadyForDelivery(qint64 id, QString notes);

    // The return objects of "data" as decoded, in the service's order.
    // One page of the returns, each as received; the first page is asked for with no query.
    QCoro::Task<ListPage<ordered_json>> listReturns(qint64 page = 1);
    // items: the {"id", "approved_quantity"} entries, sent as they are, also when there are none.
    QCoro::Task<void> reviewReturn(qint64 id, ordered_json items);
    // items: the {"id", "received_quantity"} entries.
    QCoro::Task<void> receiveReturn(qint64 id, ordered_json items);

    // One page of the offers in the service's order, leaving out elements that are not objects or whose id is
    // not a whole number above 0; the first page is asked for with no query.
    QCoro::Task<ListPage<Offer>> listOffers(qint64 page = 1);
    QCoro::Task<void> setOfferActive(qint64 id, bool active);

    // The statement object as decoded; its screen reads the members it needs. Its entries come a page at a
    // time: page 1 is asked for without a "page" parameter.
    QCoro::Task<ordered_json> getFinanceStatement(qint64 page = 1);
    // The same read with the answer's headers, which tell whether it is a copy saved on the device and when.
    QCoro::Task<ApiClient::Answer> getFinanceStatementAnswer(qint64 page = 1);

    // One page of the stock list. Blank search text, a clear flag and the first page leave the URL without a
    // query.
    QCoro::Task<ListPage<WarehouseProduct>> listWarehouseProducts(QString search, bool lowStockOnly, qint64 page = 1);
    // One page of a stock row's history; the first page is asked for with no query.
    QCoro::Task<ListPage<StockMovement>> listStockMovements(qint64 warehouseProductId, qint64 page = 1);
    // quantity is the positive amount as entered; movementType alone carries the direction.
    QCoro::Task<void> recordStockAdjustment(qint64 warehouseProductId, QString movementType, qint64 quantity,
                                            QString reason);
    // One page of the master catalogue; blank search text and the first page leave the URL without a query.
    QCoro::Task<ListPage<MasterProduct>> listMasterProducts(QString search, qint64 page = 1);
    QCoro::Task<void> addWarehouseProduct(NewStockProduct product);

    static ordered_json adjustmentBody(const QString& movementType, qint64 quantity, const QString& reason);

    static ordered_json confirmBody(const QList<ConfirmedLine>& lines, const QString& notes);
    static ordered_json notesBody(const QString& notes);

private:
    ApiClient m_api;
    Workplace m_workplace;
};

} // namespace talvo
