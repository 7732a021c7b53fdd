/*
 * Serves a warehouse's order endpoints: a dashboard of counts and recent orders, a paged list with
 * an optional status filter, one order with its lines, and the steps that move an order forward.
 * Every query is limited to the caller's warehouse id from call.auth, so another warehouse's order
 * answers as not found. confirm is the only step that touches stock and the ledger: it checks the
 * quantity for each line, then within one Transaction releases reservations, records sale
 * movements and sets the order's status and total. advance covers the two packing steps, and
 * loadOrder builds the full order body that show and every change return.
 */
#include "OrdersApi.h"

#include "BodyValidator.h"
#include "Bookkeeping.h"
#include "Database.h"
#include "DemoClock.h"
#include "Pagination.h"
#include "Router.h"
#include "RowJson.h"
#include "Transaction.h"

#include <map>
#include <set>

namespace talvo::demo {

namespace {

// Accepted values of the list's status filter; a value outside this set is refused before it
// reaches any query.
const std::set<std::string> kStatuses = {"submitted", "confirmed",        "partially_confirmed",
                                         "preparing", "out_for_delivery", "delivered",
                                         "rejected",  "cancelled"};

// Column list shared by the order summary queries. summary reads these columns by position, so the
// fourteen columns here and the indices there must change together. Column 12 is the order's item
// count, which the subquery computes for each row.
constexpr const char* kSummaryColumns =
    "o.id, o.order_number, o.status, o.packing_status, o.total_iqd, o.created_at, o.updated_at, o.confirmed_at, "
    "ph.id, ph.name_ar, ph.address, ph.phone, (SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id), "
    "o.warehouse_notes";

// Turns one row selected with kSummaryColumns into the order summary and nests the pharmacy's
// columns 8 to 11 under "pharmacy". Nullable columns go through RowJson::optionalText.
Json summary(const Statement& row)
{
    Json o = Json::object();
    o["id"] = row.integer(0);
    o["order_number"] = row.text(1);
    o["status"] = row.text(2);
    o["packing_status"] = row.text(3);
    o["total_iqd"] = row.integer(4);
    o["items_count"] = row.integer(12);
    o["warehouse_notes"] = RowJson::optionalText(row, 13);
    Json pharmacy = Json::object();
    pharmacy["id"] = row.integer(8);
    pharmacy["name_ar"] = row.text(9);
    pharmacy["address"] = RowJson::optionalText(row, 10);
    pharmacy["phone"] = RowJson::optionalText(row, 11);
    o["pharmacy"] = pharmacy;
    o["created_at"] = row.text(5);
    o["updated_at"] = row.text(6);
    o["confirmed_at"] = RowJson::optionalText(row, 7);
    return o;
}

// An order line as confirm reads it before any write: the requested quantity and unit price from
// the order item, and stock and reserved as they stood on the warehouse product row.
struct Line
{
    std::int64_t id = 0;
    std::int64_t warehouseProductId = 0;
    std::string name;
    std::int64_t requested = 0;
    std::int64_t price = 0;
    std::int64_t stock = 0;
    std::int64_t reserved = 0;
};

// The order's notes as the warehouse typed them; blanks mean "no note".
std::optional<std::string> notesOf(BodyValidator& validator)
{
    const auto notes = validator.text("warehouse_notes", "ملاحظات المذخر", 2000, false);
    if (!notes)
        return std::nullopt;
    // The trimmed text is what gets returned, so " note " becomes "note". A value of only
    // whitespace counts as absent, and confirm then keeps the note that was stored before.
    const std::string trimmed = BodyValidator::trimmed(*notes);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace

OrdersApi::OrdersApi(Database& db) : m_db(db) {}

// Every route needs warehouse access. Reading needs "orders.view" (the dashboard needs
// "dashboard.view"), and each state change needs "orders.manage". The {id} segment arrives as
// call.ids[0].
void OrdersApi::registerRoutes(Router& router)
{
    router.add("GET", "/warehouse/dashboard", Access::Warehouse, "dashboard.view",
               [this](const RouteCall& call) { return dashboard(call); });
    router.add("GET", "/warehouse/orders", Access::Warehouse, "orders.view",
               [this](const RouteCall& call) { return list(call); });
    router.add("GET", "/warehouse/orders/{id}", Access::Warehouse, "orders.view",
               [this](const RouteCall& call) { return show(call); });
    router.add("POST", "/warehouse/orders/{id}/confirm", Access::Warehouse, "orders.manage",
               [this](const RouteCall& call) { return confirm(call); });
    router.add("POST", "/warehouse/orders/{id}/start-preparing", Access::Warehouse, "orders.manage",
               [this](const RouteCall& call) { return startPreparing(call); });
    router.add("POST", "/warehouse/orders/{id}/ready-for-delivery", Access::Warehouse, "orders.manage",
               [this](const RouteCall& call) { return readyForDelivery(call); });
}

// Returns nullopt both when the order does not exist and when it belongs to another warehouse, so
// callers answer not found in either case.
std::optional<Json> OrdersApi::loadOrder(std::int64_t warehouseId, std::int64_t orderId)
{
    Statement row = m_db.prepare(std::string("SELECT ") + kSummaryColumns +
                                 " FROM orders o JOIN organizations ph ON ph.id = o.pharmacy_id"
                                 " WHERE o.id = ? AND o.warehouse_id = ?");
    row.bindAll(orderId, warehouseId);
    if (!row.step())
        return std::nullopt;
    Json order = summary(row);

    // Each line is joined to its warehouse product and the catalogue product and ordered by item
    // id. The stock columns and then the product columns start at column 5.
    Statement items = m_db.prepare(std::string("SELECT i.id, i.product_name_snapshot, i.requested_quantity, "
                                               "i.confirmed_quantity, i.unit_price_iqd, ") +
                                   RowJson::stockColumns() + ", " + RowJson::productColumns() +
                                   " FROM order_items i JOIN warehouse_products wp ON wp.id = i.warehouse_product_id"
                                   " JOIN products p ON p.id = wp.product_id WHERE i.order_id = ? ORDER BY i.id");
    items.bindAll(orderId);
    Json lines = Json::array();
    while (items.step()) {
        // RowJson::stock returns the stock row with its product nested inside. The product is
        // lifted out so each line carries "product" and "warehouse_product" side by side.
        Json stock = RowJson::stock(items, 5);
        Json product = stock["product"];
        stock.erase("product");
        const std::int64_t requested = items.integer(2);
        const auto confirmed = items.optionalInteger(3);
        Json line = Json::object();
        line["id"] = items.integer(0);
        line["product_id"] = product["id"];
        line["warehouse_product_id"] = stock["id"];
        line["product_name_snapshot"] = items.text(1);
        line["requested_quantity"] = requested;
        line["confirmed_quantity"] = confirmed ? Json(*confirmed) : Json(nullptr);
        line["unit_price_iqd"] = items.integer(4);
        // Uses the confirmed quantity once it is set and the requested one before that. Requested
        // 10, confirmed 6 at price 1500 gives 9000; the same line unconfirmed gives 15000.
        line["line_total_iqd"] = confirmed.value_or(requested) * items.integer(4);
        line["product"] = product;
        line["warehouse_product"] = stock;
        lines.push_back(line);
    }
    order["items"] = lines;
    return order;
}

// All counts are for the caller's warehouse. An order in "preparing" counts as in preparation
// until its packing_status becomes "ready", and after that as ready for delivery.
ApiResponse OrdersApi::dashboard(const RouteCall& call)
{
    const std::int64_t w = call.auth.warehouseId;
    Json warehouse = Json::object();
    // When the organization row is missing, "warehouse" stays an empty object and the request does
    // not fail.
    Statement org = m_db.prepare("SELECT id, name_ar FROM organizations WHERE id = ?");
    org.bindAll(w);
    if (org.step()) {
        warehouse["id"] = org.integer(0);
        warehouse["name_ar"] = org.text(1);
    }
    const std::string today = DemoClock::date(DemoClock::nowSeconds());
    Json metrics = Json::object();
    metrics["orders_waiting_review"] =
        m_db.scalar("SELECT COUNT(*) FROM orders WHERE warehouse_id = ? AND status = 'submitted'", w);
    metrics["orders_in_preparation"] = m_db.scalar(
        "SELECT COUNT(*) FROM orders WHERE warehouse_id = ? AND status = 'preparing' AND packing_status <> 'ready'", w);
    metrics["orders_ready_for_delivery"] = m_db.scalar(
        "SELECT COUNT(*) FROM orders WHERE warehouse_id = ? AND status = 'preparing' AND packing_status = 'ready'", w);
    // Low stock compares the free quantity (stock minus reserved, floored at 0) with the minimum.
    // Stock 5, reserved 8 and minimum 0 gives free 0, which counts as low.
    metrics["low_stock_items"] = m_db.scalar("SELECT COUNT(*) FROM warehouse_products WHERE warehouse_id = ? AND "
                                             "MAX(stock_quantity - reserved_quantity, 0) <= minimum_stock_quantity",
                                             w);
    metrics["available_products"] = m_db.scalar(
        "SELECT COUNT(*) FROM warehouse_products WHERE warehouse_id = ? AND stock_quantity - reserved_quantity > 0", w);
    // Today's sales compare the first ten characters of confirmed_at with DemoClock::date of now,
    // so both must keep the same date prefix. Rejected and cancelled orders are left out of the
    // sum.
    metrics["today_sales_iqd"] =
        m_db.scalar("SELECT COALESCE(SUM(total_iqd), 0) FROM orders WHERE warehouse_id = ? AND confirmed_at IS NOT NULL"
                    " AND substr(confirmed_at, 1, 10) = ? AND status NOT IN ('rejected', 'cancelled')",
                    w, today);

    // The ten newest orders that still need the warehouse: those waiting for review, those
    // confirmed in either form, and those preparing at any packing stage.
    Statement recent = m_db.prepare(std::string("SELECT ") + kSummaryColumns +
                                    " FROM orders o JOIN organizations ph ON ph.id = o.pharmacy_id"
                                    " WHERE o.warehouse_id = ? AND (o.status IN ('submitted', 'confirmed',"
                                    " 'partially_confirmed') OR (o.status = 'preparing'))"
                                    " ORDER BY o.created_at DESC, o.id DESC LIMIT 10");
    recent.bindAll(w);
    Json recentOrders = Json::array();
    while (recent.step())
        recentOrders.push_back(summary(recent));

    Json body = Json::object();
    body["warehouse"] = warehouse;
    body["metrics"] = metrics;
    body["recent_orders"] = recentOrders;
    return ApiResponse::ok(body);
}

ApiResponse OrdersApi::list(const RouteCall& call)
{
    // An empty status means no filter. Any other value must be in kStatuses, so only a known value
    // is ever bound to the query.
    const std::string status = call.request.queryValue("status");
    if (!status.empty() && !kStatuses.count(status))
        return ApiResponse::fieldError("status", "حالة الطلب المطلوبة غير معروفة.");
    const Pagination page(call.request, 20);
    const std::string filter = status.empty() ? "" : " AND o.status = ?";

    // Counts the same filtered set as the page query, so the paginator's total and last page agree
    // with the rows it returns.
    Statement count = m_db.prepare("SELECT COUNT(*) FROM orders o WHERE o.warehouse_id = ?" + filter);
    count.bind(1, call.auth.warehouseId);
    if (!status.empty())
        count.bind(2, status);
    const std::int64_t total = count.step() ? count.integer(0) : 0;

    Statement rows = m_db.prepare(std::string("SELECT ") + kSummaryColumns +
                                  " FROM orders o JOIN organizations ph ON ph.id = o.pharmacy_id"
                                  " WHERE o.warehouse_id = ?" +
                                  filter + " ORDER BY o.created_at DESC, o.id DESC LIMIT ? OFFSET ?");
    // Placeholders are numbered as they are bound because the status filter shifts LIMIT and
    // OFFSET. Without the filter they are 2 and 3; with it they are 3 and 4.
    int index = 0;
    rows.bind(++index, call.auth.warehouseId);
    if (!status.empty())
        rows.bind(++index, status);
    rows.bind(++index, page.perPage());
    rows.bind(++index, page.offset());
    Json data = Json::array();
    while (rows.step())
        data.push_back(summary(rows));
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

ApiResponse OrdersApi::show(const RouteCall& call)
{
    auto order = loadOrder(call.auth.warehouseId, call.ids[0]);
    if (!order)
        return ApiResponse::notFound("الطلب غير موجود.");
    return ApiResponse::ok(*order);
}

ApiResponse OrdersApi::confirm(const RouteCall& call)
{
    const std::int64_t orderId = call.ids[0];
    Statement head = m_db.prepare("SELECT status, order_number FROM orders WHERE id = ? AND warehouse_id = ?");
    head.bindAll(orderId, call.auth.warehouseId);
    if (!head.step())
        return ApiResponse::notFound("الطلب غير موجود.");
    const std::string orderNumber = head.text(1);
    // Quantities can be confirmed only while the order is "submitted". Any later status gets 422,
    // and an order that is missing or belongs to another warehouse gets 404.
    if (head.text(0) != "submitted")
        return ApiResponse::error(422, "لا يمكن اعتماد الكميات إلا لطلب بانتظار مراجعة الكميات.");

    // lines is keyed by item id for lookups from the body; lineOrder keeps the items in id order
    // for the writes.
    std::map<std::int64_t, Line> lines;
    std::vector<std::int64_t> lineOrder;
    Statement items = m_db.prepare(R"(SELECT i.id, i.warehouse_product_id, i.product_name_snapshot,
        i.requested_quantity, i.unit_price_iqd, wp.stock_quantity, wp.reserved_quantity FROM order_items i
        JOIN warehouse_products wp ON wp.id = i.warehouse_product_id WHERE i.order_id = ? ORDER BY i.id)");
    items.bindAll(orderId);
    while (items.step()) {
        Line line{items.integer(0), items.integer(1), items.text(2),   items.integer(3),
                  items.integer(4), items.integer(5), items.integer(6)};
        lines[line.id] = line;
        lineOrder.push_back(line.id);
    }

    BodyValidator validator(call.body);
    // Every failure is collected before the reply. An entry whose fields fail itemQuantity is
    // skipped. Each remaining entry must name a line of this order, appear only once, and ask for
    // no more than that line's requested quantity and its stock_quantity as read above.
    const Json* sent = validator.array("items", "المواد", 1000);
    const auto notes = notesOf(validator);
    std::map<std::int64_t, std::int64_t> confirmed;
    if (sent) {
        for (std::size_t i = 0; i < sent->size(); ++i) {
            const std::optional<BodyValidator::ItemQuantity> item =
                validator.itemQuantity(*sent, i, "confirmed_quantity", "الكمية المؤكدة");
            if (!item) {
                continue;
            }
            const std::string& prefix = item->prefix;
            const std::int64_t id = item->id;
            const std::int64_t quantity = item->quantity;
            const auto line = lines.find(id);
            if (line == lines.end()) {
                validator.fail(prefix + "id", "المادة رقم " + std::to_string(id) + " ليست ضمن هذا الطلب.");
                continue;
            }
            if (confirmed.count(id)) {
                validator.fail(prefix + "id", "المادة " + line->second.name + " مكررة في الطلب المرسل.");
                continue;
            }
            if (quantity > line->second.requested) {
                validator.fail(prefix + "confirmed_quantity", "الكمية المؤكدة للمادة " + line->second.name +
                                                                  " يجب أن تكون بين 0 و" +
                                                                  std::to_string(line->second.requested) + ".");
                continue;
            }
            if (quantity > line->second.stock) {
                validator.fail(prefix + "confirmed_quantity", "الكمية المؤكدة للمادة " + line->second.name +
                                                                  " أكبر من المخزون المتوفر (" +
                                                                  std::to_string(line->second.stock) + ").");
                continue;
            }
            confirmed[id] = quantity;
        }
        // Completeness is checked only when every sent entry passed. Each order line needs exactly
        // one confirmed quantity, so a body that leaves a line out fails here.
        if (validator.ok() && confirmed.size() != lines.size())
            validator.fail("items", "يجب إرسال الكمية المؤكدة لكل مواد الطلب.");
    }
    if (!validator.ok())
        return validator.failure();

    // All stock, order item, order and ledger writes below happen between the creation of this
    // Transaction and its commit.
    Transaction transaction(m_db);
    std::int64_t total = 0;
    bool complete = true;
    bool anySupplied = false;
    // Lines are written in item id order. For example, requested 10 and 5 at 1000 each, confirmed
    // 10 and 0, gives total 10000, complete false and anySupplied true, so the order becomes
    // "partially_confirmed"; confirming 0 for both would make it "rejected".
    for (const std::int64_t id : lineOrder) {
        const Line& line = lines[id];
        const std::int64_t quantity = confirmed[id];
        total += quantity * line.price;
        complete = complete && quantity == line.requested;
        anySupplied = anySupplied || quantity > 0;
        // The request's reservation ends here; what was confirmed leaves the stock.
        m_db.prepare("UPDATE warehouse_products SET reserved_quantity = MAX(reserved_quantity - ?, 0) WHERE id = ?")
            .bindAll(line.requested, line.warehouseProductId)
            .run();
        // A zero quantity records no stock movement. A positive quantity goes through
        // Bookkeeping::moveStock as a negative "sale" movement linked to the order and the acting
        // user.
        if (quantity > 0)
            Bookkeeping::moveStock(m_db, line.warehouseProductId, "sale", -quantity, "تأكيد الطلب " + orderNumber,
                                   "order", orderId, call.auth.userId);
        m_db.prepare("UPDATE order_items SET confirmed_quantity = ? WHERE id = ?").bindAll(quantity, id).run();
    }
    // Nothing at all available ends the order; the pharmacy then orders elsewhere.
    const std::string status = complete ? "confirmed" : anySupplied ? "partially_confirmed" : "rejected";
    const std::string now = DemoClock::nowIso();
    // A missing or blank note binds NULL, so COALESCE keeps the note already stored. confirmed_at
    // and updated_at get the same timestamp.
    m_db.prepare(R"(UPDATE orders SET status = ?, total_iqd = ?, confirmed_at = ?, updated_at = ?,
                    warehouse_notes = COALESCE(?, warehouse_notes) WHERE id = ?)")
        .bindAll(status, total, now, now, notes, orderId)
        .run();
    // No ledger entry is written when the total is 0, as happens when every line is confirmed at
    // 0. The invoice reference is "INV-" followed by the order number without its first four
    // characters.
    if (total > 0)
        Bookkeeping::appendLedger(m_db, call.auth.warehouseId, "sale", "مبيعات الطلب " + orderNumber,
                                  "INV-" + orderNumber.substr(4), total, "order", orderId);
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم اعتماد الكميات وتحديث المخزون والفاتورة.";
    // The order is reloaded after the commit so the reply shows the new status, the total and the
    // confirmed quantities.
    body["data"] = *loadOrder(call.auth.warehouseId, orderId);
    return ApiResponse::ok(body);
}

ApiResponse OrdersApi::startPreparing(const RouteCall& call)
{
    return advance(call, "start");
}

ApiResponse OrdersApi::readyForDelivery(const RouteCall& call)
{
    return advance(call, "ready");
}

// Shared by the two packing steps. "start" moves a confirmed or partially confirmed order to
// preparing, with packing "preparing". "ready" sets packing to "ready" on an order that is already
// preparing.
ApiResponse OrdersApi::advance(const RouteCall& call, const std::string& step)
{
    const std::int64_t orderId = call.ids[0];
    Statement head = m_db.prepare("SELECT status, packing_status FROM orders WHERE id = ? AND warehouse_id = ?");
    head.bindAll(orderId, call.auth.warehouseId);
    if (!head.step())
        return ApiResponse::notFound("الطلب غير موجود.");
    const std::string status = head.text(0);
    const std::string packing = head.text(1);

    // A submitted order gets its own message that points to confirmation first. Any other wrong
    // status, such as preparing, rejected or delivered, gets the general message.
    if (step == "start" && status != "confirmed" && status != "partially_confirmed")
        return ApiResponse::error(422, status == "submitted" ? "اعتمد الكميات الفعلية أولاً قبل بدء تجهيز الطلب."
                                                             : "لا يمكن بدء التجهيز إلا لطلب مؤكد بالكامل أو جزئياً.");
    // The already-ready check runs before the status check, so a repeated ready request gets the
    // more specific message.
    if (step == "ready" && packing == "ready")
        return ApiResponse::error(422, "الطلب جاهز للمندوب مسبقاً.");
    if (step == "ready" && status != "preparing")
        return ApiResponse::error(422, "لا يمكن تحويل الطلب إلى جاهز للمندوب إلا أثناء التجهيز.");

    BodyValidator validator(call.body);
    // The note is the only field read from the body. If its text check fails, the step stops
    // before any write.
    const auto notes = validator.text("warehouse_notes", "ملاحظات المذخر", 2000, false);
    if (!validator.ok())
        return validator.failure();

    const std::string now = DemoClock::nowIso();
    // A note sent empty clears the earlier one: the screen always sends what its field holds.
    const bool notesSent = call.body.contains("warehouse_notes");
    // A blank note becomes NULL, while a note that is not blank is stored as sent, without
    // trimming. A body without the key binds notesSent false, so the stored note stays unchanged.
    const std::optional<std::string> newNotes =
        notes && !BodyValidator::trimmed(*notes).empty() ? std::optional(*notes) : std::nullopt;
    Statement update = m_db.prepare(
        R"(UPDATE orders SET status = 'preparing', packing_status = ?, updated_at = ?,
           warehouse_notes = CASE WHEN ? THEN ? ELSE warehouse_notes END WHERE id = ?)");
    // The status is always written as 'preparing'; the "start" step sets it there and the "ready"
    // step keeps it.
    update.bindAll(step == "start" ? "preparing" : "ready", now, notesSent, newNotes, orderId).run();

    Json body = Json::object();
    body["message"] = step == "start" ? "تم بدء تجهيز الطلب." : "تم تحويل الطلب إلى جاهز للمندوب.";
    body["data"] = *loadOrder(call.auth.warehouseId, orderId);
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
