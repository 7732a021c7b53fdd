/*
 * Serves a warehouse's list of pharmacy returns and the two staff decisions on one return: the
 * review that sets approved quantities, and the receipt that records received quantities. list
 * pages through return ids and builds each one with loadReturn, which is also the response body
 * after both decisions. review and receive first check the return's status, then share
 * readQuantities to validate one quantity per item. They then write all changes inside a single
 * transaction before reloading the return. Receipt also moves stock back in and books a negative
 * ledger entry for the refund.
 */
#include "ReturnsApi.h"

#include "BodyValidator.h"
#include "Bookkeeping.h"
#include "Database.h"
#include "DemoClock.h"
#include "Pagination.h"
#include "Router.h"
#include "RowJson.h"
#include "Transaction.h"

#include <map>
#include <vector>

namespace talvo::demo {

ReturnsApi::ReturnsApi(Database& db) : m_db(db) {}

void ReturnsApi::registerRoutes(Router& router)
{
    router.add("GET", "/warehouse/returns", Access::Warehouse, "returns.view",
               [this](const RouteCall& call) { return list(call); });
    router.add("POST", "/warehouse/returns/{id}/review", Access::Warehouse, "returns.manage",
               [this](const RouteCall& call) { return review(call); });
    router.add("POST", "/warehouse/returns/{id}/receive", Access::Warehouse, "returns.manage",
               [this](const RouteCall& call) { return receive(call); });
}

// Builds one return as JSON, or nothing when the id does not belong to this warehouse. It needs
// two queries: the head row joined with the pharmacy, and the order when there is one. Then comes
// one row per item with its product. The head statement stays on its row while the items are read,
// which is why created_at and updated_at can still be taken from it afterwards.
std::optional<Json> ReturnsApi::loadReturn(std::int64_t warehouseId, std::int64_t returnId)
{
    Statement row = m_db.prepare(R"(SELECT r.id, r.return_number, r.status, r.reason, r.order_id, o.order_number,
        ph.id, ph.name_ar, ph.address, r.created_at, r.updated_at FROM returns r
        JOIN organizations ph ON ph.id = r.pharmacy_id LEFT JOIN orders o ON o.id = r.order_id
        WHERE r.id = ? AND r.warehouse_id = ?)");
    row.bindAll(returnId, warehouseId);
    if (!row.step())
        return std::nullopt;
    Json r = Json::object();
    r["id"] = row.integer(0);
    r["return_number"] = row.text(1);
    r["status"] = row.text(2);
    r["reason"] = RowJson::optionalText(row, 3);
    r["order_id"] = RowJson::optionalInteger(row, 4);
    r["order_number"] = RowJson::optionalText(row, 5);
    Json pharmacy = Json::object();
    pharmacy["id"] = row.integer(6);
    pharmacy["name_ar"] = row.text(7);
    pharmacy["address"] = RowJson::optionalText(row, 8);
    r["pharmacy"] = pharmacy;

    // Product columns follow the seven item columns, so RowJson::product reads them starting at
    // column 7.
    Statement items = m_db.prepare(std::string(R"(SELECT i.id, i.warehouse_product_id, i.product_name_snapshot,
        i.requested_quantity, i.approved_quantity, i.received_quantity, i.unit_price_iqd, )") +
                                   RowJson::productColumns() +
                                   R"( FROM return_items i JOIN warehouse_products wp ON wp.id = i.warehouse_product_id
        JOIN products p ON p.id = wp.product_id WHERE i.return_id = ? ORDER BY i.id)");
    items.bindAll(returnId);
    Json list = Json::array();
    while (items.step()) {
        Json item = Json::object();
        item["id"] = items.integer(0);
        item["warehouse_product_id"] = items.integer(1);
        item["product_name_snapshot"] = items.text(2);
        item["requested_quantity"] = items.integer(3);
        item["approved_quantity"] = RowJson::optionalInteger(items, 4);
        item["received_quantity"] = RowJson::optionalInteger(items, 5);
        item["unit_price_iqd"] = items.integer(6);
        item["product"] = RowJson::product(items, 7);
        list.push_back(item);
    }
    r["items"] = list;
    r["created_at"] = row.text(9);
    r["updated_at"] = row.text(10);
    return r;
}

ApiResponse ReturnsApi::list(const RouteCall& call)
{
    // Twenty per page unless the request asks otherwise; the total is counted on its own so the
    // wrapper can report the full size.
    const Pagination page(call.request, 20);
    const std::int64_t total =
        m_db.scalar("SELECT COUNT(*) FROM returns WHERE warehouse_id = ?", call.auth.warehouseId);
    // id DESC breaks ties between equal created_at values, so rows cannot swap between pages.
    Statement ids = m_db.prepare(
        "SELECT id FROM returns WHERE warehouse_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
    ids.bindAll(call.auth.warehouseId, page.perPage(), page.offset());
    std::vector<std::int64_t> found;
    while (ids.step())
        found.push_back(ids.integer(0));
    Json data = Json::array();
    // Each id was just read for this warehouse under the same router lock, so loadReturn finds it
    // and the dereference has a value.
    for (const std::int64_t id : found)
        data.push_back(*loadReturn(call.auth.warehouseId, id));
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

// Both decisions send every item of the return once with a quantity from 0 up to a limit per item.
std::optional<ApiResponse> ReturnsApi::readQuantities(const RouteCall& call, const std::string& key,
                                                      bool limitByApproved, std::map<std::int64_t, std::int64_t>& out,
                                                      std::vector<ReturnItemRef>& items)
{
    // call.ids[0] is the return id from the path; the callers have already checked that it belongs
    // to the caller's warehouse. A null approved quantity reads as 0, so receiving an item never
    // approved allows only 0.
    Statement rows = m_db.prepare(R"(SELECT id, warehouse_product_id, product_name_snapshot, requested_quantity,
        COALESCE(approved_quantity, 0), unit_price_iqd FROM return_items WHERE return_id = ? ORDER BY id)");
    rows.bindAll(call.ids[0]);
    std::map<std::int64_t, ReturnItemRef> byId;
    while (rows.step()) {
        ReturnItemRef item{rows.integer(0), rows.integer(1), rows.text(2),
                           rows.integer(3), rows.integer(4), rows.integer(5)};
        byId[item.id] = item;
        items.push_back(item);
    }

    // Every problem is collected in the validator rather than stopping at the first one, so a
    // single response lists all bad entries.
    BodyValidator validator(call.body);
    const Json* sent = validator.array("items", "المواد", 1000);
    if (sent) {
        for (std::size_t i = 0; i < sent->size(); ++i) {
            const std::optional<BodyValidator::ItemQuantity> item = validator.itemQuantity(*sent, i, key, "الكمية");
            // An entry whose id or quantity is malformed is skipped here; only well-formed entries
            // go on to the checks below.
            if (!item) {
                continue;
            }
            const std::string& prefix = item->prefix;
            const std::int64_t id = item->id;
            const std::int64_t quantity = item->quantity;
            const auto found = byId.find(id);
            if (found == byId.end()) {
                validator.fail(prefix + "id", "المادة رقم " + std::to_string(id) + " ليست ضمن هذا المرتجع.");
                continue;
            }
            if (out.count(id)) {
                validator.fail(prefix + "id", "المادة " + found->second.name + " مكررة في الطلب المرسل.");
                continue;
            }
            // Review caps each item at what the pharmacy requested, and receipt caps it at what
            // was approved. For example, with 5 requested and 3 approved, receiving 4 fails with a
            // range of 0 to 3.
            const std::int64_t limit = limitByApproved ? found->second.approved : found->second.requested;
            if (quantity > limit) {
                validator.fail(prefix + key, "كمية المادة " + found->second.name + " يجب أن تكون بين 0 و" +
                                                 std::to_string(limit) + ".");
                continue;
            }
            out[id] = quantity;
        }
        // The count check runs only when no entry failed, so a missing item is reported only once
        // every sent entry is valid. Since duplicates and unknown ids never reach out, equal sizes
        // mean each item was sent exactly once.
        if (validator.ok() && out.size() != byId.size())
            validator.fail("items", "يجب إرسال كمية لكل مواد المرتجع.");
    }
    if (!validator.ok())
        return validator.failure();
    return std::nullopt;
}

ApiResponse ReturnsApi::review(const RouteCall& call)
{
    Statement head = m_db.prepare("SELECT status FROM returns WHERE id = ? AND warehouse_id = ?");
    head.bindAll(call.ids[0], call.auth.warehouseId);
    if (!head.step())
        return ApiResponse::notFound("المرتجع غير موجود.");
    // Only a return still waiting for review can be reviewed, so approved quantities are set once.
    if (head.text(0) != "requested")
        return ApiResponse::error(422, "تمت مراجعة هذا المرتجع مسبقاً، ولا يمكن اعتماده إلا وهو بانتظار المراجعة.");

    std::map<std::int64_t, std::int64_t> quantities;
    std::vector<ReturnItemRef> items;
    if (auto failure = readQuantities(call, "approved_quantity", false, quantities, items))
        return *failure;

    Transaction transaction(m_db);
    bool anyApproved = false;
    for (const auto& [id, quantity] : quantities) {
        m_db.prepare("UPDATE return_items SET approved_quantity = ? WHERE id = ?").bindAll(quantity, id).run();
        anyApproved = anyApproved || quantity > 0;
    }
    // A return is approved when at least one quantity is above zero, and rejected when every
    // quantity is 0. For example, approving 0 and 0 gives "rejected", while 0 and 2 gives
    // "approved". A return with no items counts as approved.
    m_db.prepare("UPDATE returns SET status = ?, updated_at = ? WHERE id = ?")
        .bindAll(anyApproved || items.empty() ? "approved" : "rejected", DemoClock::nowIso(), call.ids[0])
        .run();
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم اعتماد المرتجع، وسيستلمه المندوب من الصيدلية.";
    body["data"] = *loadReturn(call.auth.warehouseId, call.ids[0]);
    return ApiResponse::ok(body);
}

ApiResponse ReturnsApi::receive(const RouteCall& call)
{
    Statement head = m_db.prepare("SELECT status, return_number FROM returns WHERE id = ? AND warehouse_id = ?");
    head.bindAll(call.ids[0], call.auth.warehouseId);
    if (!head.step())
        return ApiResponse::notFound("المرتجع غير موجود.");
    const std::string status = head.text(0);
    const std::string number = head.text(1);
    // A repeated receipt gets its own message so it is not taken for a return that has not been
    // collected yet.
    if (status == "received")
        return ApiResponse::error(422, "تم تأكيد استلام هذا المرتجع مسبقاً.");
    if (status != "collected")
        return ApiResponse::error(422, "لا يمكن تأكيد الاستلام قبل أن يستلم المندوب المرتجع من الصيدلية.");

    std::map<std::int64_t, std::int64_t> quantities;
    std::vector<ReturnItemRef> items;
    if (auto failure = readQuantities(call, "received_quantity", true, quantities, items))
        return *failure;

    // The item updates, stock movements, status change and ledger entry commit together, so stock
    // and money cannot drift apart from the received quantities.
    Transaction transaction(m_db);
    std::int64_t refund = 0;
    // This loops over every item rather than the map; after readQuantities succeeds, each item id
    // is in quantities, so the lookup always finds the sent value.
    for (const ReturnItemRef& item : items) {
        const std::int64_t quantity = quantities[item.id];
        m_db.prepare("UPDATE return_items SET received_quantity = ? WHERE id = ?").bindAll(quantity, item.id).run();
        if (quantity > 0)
            Bookkeeping::moveStock(m_db, item.warehouseProductId, "return_in", quantity, "استلام المرتجع " + number,
                                   "return", call.ids[0], call.auth.userId);
        // The refund is quantity times unit price, summed over items. For example, 3 units at 2500
        // plus 0 of another item gives 7500, which is booked as -7500.
        refund += quantity * item.price;
    }
    m_db.prepare("UPDATE returns SET status = 'received', updated_at = ? WHERE id = ?")
        .bindAll(DemoClock::nowIso(), call.ids[0])
        .run();
    if (refund > 0)
        Bookkeeping::appendLedger(m_db, call.auth.warehouseId, "return", "مرتجع " + number, "CRN-" + number.substr(4),
                                  -refund, "return", call.ids[0]);
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم تأكيد استلام المرتجع وإرجاع المواد إلى المخزون.";
    body["data"] = *loadReturn(call.auth.warehouseId, call.ids[0]);
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
