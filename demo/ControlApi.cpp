/*
 * Test-control endpoints that move demo data through steps the warehouse client cannot take
 * itself. Each handler reads the target id from call.ids[0] and works directly on the shared
 * database. State changes are guarded in the UPDATE's WHERE clause and checked through changes()
 * afterwards, with no read beforehand, so a request against a row in the wrong state changes
 * nothing and gets 404 or 422. placeOrder is the only handler that inserts: it looks up a
 * warehouse, a pharmacy and a stock row, then writes one order and one item.
 */
#include "ControlApi.h"

#include "Database.h"
#include "DemoClock.h"
#include "Router.h"

namespace talvo::demo {

ControlApi::ControlApi(Database& db) : m_db(db) {}

void ControlApi::registerRoutes(Router& router)
{
    router.add("POST", "/returns/{id}/collect", Access::Public, "",
               [this](const RouteCall& call) { return collectReturn(call); });
    // Dispatch and delivery share moveOrder, and each passes a fixed pair of states. For example,
    // dispatch only turns "preparing" into "out_for_delivery" and rejects every other status.
    router.add("POST", "/orders/{id}/dispatch", Access::Public, "",
               [this](const RouteCall& call) { return moveOrder(call, "preparing", "out_for_delivery"); });
    router.add("POST", "/orders/{id}/deliver", Access::Public, "",
               [this](const RouteCall& call) { return moveOrder(call, "out_for_delivery", "delivered"); });
    router.add("POST", "/organizations/{id}/unverify-location", Access::Public, "",
               [this](const RouteCall& call) { return unverifyLocation(call); });
    router.add("POST", "/organizations/{id}/orders", Access::Public, "",
               [this](const RouteCall& call) { return placeOrder(call); });
}

ApiResponse ControlApi::placeOrder(const RouteCall& call)
{
    // A pharmacy orders one unit of the warehouse's first stocked product; the order waits for review.
    const std::int64_t warehouse = call.ids[0];
    // COUNT(*) is 0 for an unknown id and also for an organisation that is not a warehouse, such
    // as a pharmacy id, so both cases return 404.
    if (m_db.scalar("SELECT COUNT(*) FROM organizations WHERE id = ? AND type = 'warehouse'", warehouse) == 0)
        return ApiResponse::error(404, "no such warehouse");
    // This takes the lowest-id pharmacy. scalar returns 0 when no pharmacy row exists, and the
    // check below treats 0 as "none".
    const std::int64_t pharmacy = m_db.scalar("SELECT id FROM organizations WHERE type = 'pharmacy' ORDER BY id");
    Statement row = m_db.prepare(R"(SELECT wp.id, COALESCE(p.trade_name_ar, p.name_ar, ''), wp.unit_price_iqd
        FROM warehouse_products wp JOIN products p ON p.id = wp.product_id WHERE wp.warehouse_id = ?
        ORDER BY wp.id LIMIT 1)");
    row.bindAll(warehouse);
    // step() is false when the warehouse has no warehouse_products row, so an empty warehouse and
    // a missing pharmacy share this 422.
    if (pharmacy == 0 || !row.step())
        return ApiResponse::error(422, "the warehouse has no stock or there is no pharmacy");
    const std::int64_t rowId = row.integer(0);
    const std::string name = row.text(1);
    const std::int64_t price = row.integer(2);
    // The id is computed rather than left to SQLite so the order number can embed it. If the
    // highest existing id is 40, the new order is 41 with number "ORD-DEMO-41"; an empty table
    // gives 1.
    const std::int64_t id = m_db.scalar("SELECT COALESCE(MAX(id), 0) + 1 FROM orders");
    const std::string number = "ORD-DEMO-" + std::to_string(id);
    const std::string now = DemoClock::nowIso();
    // The order is for a quantity of 1, so total_iqd is simply the unit price of the chosen stock
    // row.
    m_db.prepare(R"(INSERT INTO orders (id, order_number, warehouse_id, pharmacy_id, status, packing_status,
                    total_iqd, created_at, updated_at) VALUES (?, ?, ?, ?, 'submitted', 'pending', ?, ?, ?))")
        .bindAll(id, number, warehouse, pharmacy, price, now, now)
        .run();
    m_db.prepare(R"(INSERT INTO order_items (order_id, warehouse_product_id, product_name_snapshot,
                    requested_quantity, unit_price_iqd) VALUES (?, ?, ?, 1, ?))")
        .bindAll(id, rowId, name, price)
        .run();
    return ApiResponse::ok(Json{{"id", id}, {"order_number", number}, {"status", "submitted"}});
}

ApiResponse ControlApi::unverifyLocation(const RouteCall& call)
{
    m_db.prepare(R"(UPDATE organizations SET location_verified = 0, location_verified_at = NULL, latitude = NULL,
                    longitude = NULL, accuracy_meters = NULL WHERE id = ?)")
        .bindAll(call.ids[0])
        .run();
    // changes() counts the rows touched by the UPDATE just run, so 0 here means no organisation
    // has this id.
    if (m_db.changes() == 0)
        return ApiResponse::error(404, "no such organization");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"location_verified", false}});
}

ApiResponse ControlApi::collectReturn(const RouteCall& call)
{
    // The status guard leaves requested, rejected or already collected returns untouched, and
    // changes() then reports 0.
    m_db.prepare("UPDATE returns SET status = 'collected', updated_at = ? WHERE id = ? AND status = 'approved'")
        .bindAll(DemoClock::nowIso(), call.ids[0])
        .run();
    if (m_db.changes() == 0)
        return ApiResponse::error(422, "only an approved return can be collected");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"status", "collected"}});
}

ApiResponse ControlApi::moveOrder(const RouteCall& call, const std::string& from, const std::string& to)
{
    // Both moves also require packing_status 'ready', so an order still being packed cannot be
    // dispatched.
    m_db.prepare("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND status = ? AND packing_status = ?")
        .bindAll(to, DemoClock::nowIso(), call.ids[0], from, "ready")
        .run();
    if (m_db.changes() == 0)
        return ApiResponse::error(422, "the order is not " + from + " with packing status ready");
    return ApiResponse::ok(Json{{"id", call.ids[0]}, {"status", to}});
}

} // namespace talvo::demo
