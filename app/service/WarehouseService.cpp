/*
 * Issues every warehouse request through one ApiClient built on the transport handed in, which
 * sets no time limit of its own. Reads build their query (status, search, low-stock flag, page)
 * with the small helpers here, then turn the answer into a ListPage or a parsed value. Writes
 * build a JSON body with the static builders and post or patch it, without reading the answer. The
 * Workplace is only stored and returned here.
 */
#include "WarehouseService.h"

#include "service/JsonRules.h"

namespace talvo {

namespace {

const QString ordersPath = QStringLiteral("/warehouse/orders");
const QString ordersPrefix = QStringLiteral("/warehouse/orders/");
const QString returnsPrefix = QStringLiteral("/warehouse/returns/");

// With no status, the query carries no status item at all, rather than an empty one.
QueryItems statusQuery(const std::optional<QString>& status)
{
    if (!status) {
        return {};
    }
    return {{QStringLiteral("status"), *status}};
}

// Wraps the caller's entries unchanged under "items"; the review and the receipt both use it.
ordered_json itemsBody(ordered_json items)
{
    ordered_json body = ordered_json::object();
    body["items"] = std::move(items);
    return body;
}

// "q" only when something is left of the search text once its blanks are trimmed.
QueryItems searchQuery(const QString& search)
{
    const QString trimmed = search.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    return {{QStringLiteral("q"), trimmed}};
}

QueryItems stockQuery(const QString& search, bool lowStockOnly)
{
    // Example: the search "  para " with the flag set gives the items q="para" and low_stock="1".
    QueryItems query = searchQuery(search);
    if (lowStockOnly) {
        query.append({QStringLiteral("low_stock"), QStringLiteral("1")});
    }
    return query;
}

} // namespace

// The time limit is passed as std::nullopt, and unlike the other services no decoding mode is
// given.
WarehouseService::WarehouseService(QString baseUrl, std::shared_ptr<HttpTransport> transport, TokenSource tokenSource,
                                   QObject* parent)
    : QObject(parent), m_api(std::move(baseUrl), std::move(transport), std::move(tokenSource),
                             QStringLiteral("تعذر إتمام العملية."), std::nullopt)
{
}

QCoro::Task<DashboardSnapshot> WarehouseService::getDashboard()
{
    const QString path = QStringLiteral("/warehouse/dashboard");
    const ordered_json answer = co_await m_api.get(path);
    co_return DashboardSnapshot::parse(answer);
}

QCoro::Task<ListPage<OrderSummary>> WarehouseService::listOrders(std::optional<QString> status, qint64 page)
{
    // The status, when there is one, goes into the query together with the page. Each element of
    // the answer is then read by OrderSummary::parse.
    const QueryItems query = PageInfo::withPage(statusQuery(status), page);
    const ordered_json answer = co_await m_api.get(ordersPath, query);
    co_return ListPage<OrderSummary>::read(answer, &OrderSummary::parse);
}

QCoro::Task<ordered_json> WarehouseService::getOrder(qint64 id)
{
    co_return co_await m_api.get(ApiClient::idPath(ordersPrefix, id));
}

ordered_json WarehouseService::confirmBody(const QList<ConfirmedLine>& lines, const QString& notes)
{
    ordered_json items = ordered_json::array();
    for (const ConfirmedLine& line : lines) {
        // Each line becomes {"id", "confirmed_quantity"} in the list's order. An empty list sends
        // an empty "items" array.
        items.push_back({{"id", line.id}, {"confirmed_quantity", line.confirmedQuantity}});
    }
    ordered_json body = ordered_json::object();
    body["items"] = std::move(items);
    // Notes of blanks alone leave "warehouse_notes" out of the body entirely, whereas notesBody
    // always sends the key.
    const QString trimmed = notes.trimmed();
    if (!trimmed.isEmpty()) {
        body["warehouse_notes"] = trimmed.toStdString();
    }
    return body;
}

ordered_json WarehouseService::notesBody(const QString& notes)
{
    ordered_json body = ordered_json::object();
    body["warehouse_notes"] = notes.toStdString();
    return body;
}

QCoro::Task<void> WarehouseService::confirmOrderQuantities(qint64 id, QList<ConfirmedLine> lines, QString notes)
{
    const QString path = ApiClient::idPath(ordersPrefix, id, QStringLiteral("/confirm"));
    co_await m_api.post(path, confirmBody(lines, notes));
}

QCoro::Task<void> WarehouseService::startPreparingOrder(qint64 id, QString notes)
{
    const QString path = ApiClient::idPath(ordersPrefix, id, QStringLiteral("/start-preparing"));
    co_await m_api.post(path, notesBody(notes));
}

QCoro::Task<void> WarehouseService::markOrderReadyForDelivery(qint64 id, QString notes)
{
    const QString path = ApiClient::idPath(ordersPrefix, id, QStringLiteral("/ready-for-delivery"));
    co_await m_api.post(path, notesBody(notes));
}

QCoro::Task<ListPage<ordered_json>> WarehouseService::listReturns(qint64 page)
{
    const ordered_json answer = co_await m_api.get(QStringLiteral("/warehouse/returns"), PageInfo::withPage({}, page));
    co_return ListPage<ordered_json>::read(answer, [](const ordered_json& element) { return element; });
}

QCoro::Task<void> WarehouseService::reviewReturn(qint64 id, ordered_json items)
{
    const QString path = ApiClient::idPath(returnsPrefix, id, QStringLiteral("/review"));
    co_await m_api.post(path, itemsBody(std::move(items)));
}

QCoro::Task<void> WarehouseService::receiveReturn(qint64 id, ordered_json items)
{
    const QString path = ApiClient::idPath(returnsPrefix, id, QStringLiteral("/receive"));
    // The receipt posts the same shape of body as the review, to "/receive" instead of "/review".
    co_await m_api.post(path, itemsBody(std::move(items)));
}

QCoro::Task<ListPage<Offer>> WarehouseService::listOffers(qint64 page)
{
    const ordered_json answer = co_await m_api.get(QStringLiteral("/warehouse/offers"), PageInfo::withPage({}, page));
    ListPage<Offer> offers;
    // The paging members are read first and the elements are filtered afterwards, so a page may
    // hold fewer offers than its "data" list.
    offers.page = PageInfo::parse(answer);
    for (const auto& element : jsonList(answer, "data")) {
        // Only an object with an id is an offer the switch can name: a null, a number, or an object whose id is
        // missing, null, fractional, not a number or not above 0 would be read as offer 0 (or a negative one),
        // and its switch would post to a path of no offer.
        if (!element.is_object()) {
            continue;
        }
        Offer offer = Offer::parse(element);
        if (offer.id > 0) {
            offers.items.append(std::move(offer));
        }
    }
    co_return offers;
}

QCoro::Task<void> WarehouseService::setOfferActive(qint64 id, bool active)
{
    const QString path = ApiClient::idPath(QStringLiteral("/warehouse/offers/"), id, QStringLiteral("/toggle"));
    ordered_json body = ordered_json::object();
    body["is_active"] = active;
    co_await m_api.post(path, std::move(body));
}

QCoro::Task<ordered_json> WarehouseService::getFinanceStatement(qint64 page)
{
    co_return co_await m_api.get(QStringLiteral("/warehouse/finance/statement"), PageInfo::withPage({}, page));
}

QCoro::Task<ApiClient::Answer> WarehouseService::getFinanceStatementAnswer(qint64 page)
{
    // The same path and query as getFinanceStatement; only the ApiClient call and the returned
    // type differ.
    co_return co_await m_api.getAnswer(QStringLiteral("/warehouse/finance/statement"), PageInfo::withPage({}, page));
}

QCoro::Task<ListPage<WarehouseProduct>> WarehouseService::listWarehouseProducts(QString search, bool lowStockOnly,
                                                                                qint64 page)
{
    // Example: an empty search with the flag set on page 1 sends only low_stock=1.
    const QueryItems query = PageInfo::withPage(stockQuery(search, lowStockOnly), page);
    const ordered_json answer = co_await m_api.get(QStringLiteral("/warehouse/products"), query);
    co_return ListPage<WarehouseProduct>::read(answer, &WarehouseProduct::parse);
}

QCoro::Task<ListPage<StockMovement>> WarehouseService::listStockMovements(qint64 warehouseProductId, qint64 page)
{
    // For stock row 12, the path is made of "/warehouse/products/", 12 and "/movements".
    const QString path =
        ApiClient::idPath(QStringLiteral("/warehouse/products/"), warehouseProductId, QStringLiteral("/movements"));
    const ordered_json answer = co_await m_api.get(path, PageInfo::withPage({}, page));
    co_return ListPage<StockMovement>::read(answer, &StockMovement::parse);
}

ordered_json WarehouseService::adjustmentBody(const QString& movementType, qint64 quantity, const QString& reason)
{
    ordered_json body = ordered_json::object();
    // quantity is written unchanged under "quantity_delta", so an entered 5 goes out as 5 whatever
    // the movement type.
    body["quantity_delta"] = quantity;
    body["movement_type"] = movementType.toStdString();
    // The reason is always sent, as "" when empty, never as null.
    body["reason"] = reason.toStdString();
    return body;
}

QCoro::Task<void> WarehouseService::recordStockAdjustment(qint64 warehouseProductId, QString movementType,
                                                          qint64 quantity, QString reason)
{
    const QString path = ApiClient::idPath(QStringLiteral("/warehouse/products/"), warehouseProductId,
                                           QStringLiteral("/stock-adjustments"));
    co_await m_api.post(path, adjustmentBody(movementType, quantity, reason));
}

QCoro::Task<ListPage<MasterProduct>> WarehouseService::listMasterProducts(QString search, qint64 page)
{
    // The same blank-search rule as the stock list, without the low-stock flag.
    const ordered_json answer = co_await m_api.get(QStringLiteral("/warehouse/catalog/master-products"),
                                                   PageInfo::withPage(searchQuery(search), page));
    co_return ListPage<MasterProduct>::read(answer, &MasterProduct::parse);
}

QCoro::Task<void> WarehouseService::addWarehouseProduct(NewStockProduct product)
{
    // The body is exactly what NewStockProduct::body() builds; nothing is added to it here.
    co_await m_api.post(QStringLiteral("/warehouse/products"), product.body());
}

} // namespace talvo
