/*
 * Serves a warehouse's offer list, the switch that turns one offer on or off, and the finance
 * statement. Each route scopes its reads to call.auth.warehouseId. offerJson builds the single
 * offer object used by both the list and the toggle answer. The statement combines
 * Bookkeeping::balance, per-type ledger sums and one page of ledger entries.
 */
#include "CommerceApi.h"

#include "BodyValidator.h"
#include "Bookkeeping.h"
#include "Database.h"
#include "Pagination.h"
#include "Router.h"
#include "RowJson.h"

namespace talvo::demo {

CommerceApi::CommerceApi(Database& db) : m_db(db) {}

void CommerceApi::registerRoutes(Router& router)
{
    router.add("GET", "/warehouse/offers", Access::Warehouse, "offers.view",
               [this](const RouteCall& call) { return offers(call); });
    router.add("POST", "/warehouse/offers/{id}/toggle", Access::Warehouse, "offers.manage",
               [this](const RouteCall& call) { return toggleOffer(call); });
    router.add("GET", "/warehouse/finance/statement", Access::Warehouse, "finance.view",
               [this](const RouteCall& call) { return statement(call); });
}

Json CommerceApi::offerJson(std::int64_t offerId)
{
    Statement row = m_db.prepare(R"(SELECT o.id, o.title_ar, o.offer_type, o.min_quantity, o.bonus_quantity,
        o.discount_percent, o.is_active, o.starts_at, o.ends_at, o.warehouse_product_id, o.created_at
        FROM offers o WHERE o.id = ?)");
    row.bindAll(offerId);
    // A missing offer gives an empty object.
    if (!row.step())
        return Json::object();
    Json o = Json::object();
    o["id"] = row.integer(0);
    o["title_ar"] = row.text(1);
    o["offer_type"] = row.text(2);
    o["min_quantity"] = row.integer(3);
    o["bonus_quantity"] = RowJson::optionalInteger(row, 4);
    o["discount_percent"] = RowJson::optionalInteger(row, 5);
    o["is_active"] = row.integer(6) != 0;
    o["starts_at"] = RowJson::optionalText(row, 7);
    o["ends_at"] = RowJson::optionalText(row, 8);
    o["warehouse_product_id"] = RowJson::optionalInteger(row, 9);
    o["created_at"] = row.text(10);
    return o;
}

ApiResponse CommerceApi::offers(const RouteCall& call)
{
    const Pagination page(call.request, 20);
    // The total counts all of the warehouse's offers, whatever page is asked for.
    const std::int64_t total = m_db.scalar("SELECT COUNT(*) FROM offers WHERE warehouse_id = ?", call.auth.warehouseId);
    // created_at DESC with id DESC as a tie-break gives a stable order, so pages neither repeat
    // nor skip offers created at the same moment.
    Statement ids =
        m_db.prepare("SELECT id FROM offers WHERE warehouse_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
    ids.bindAll(call.auth.warehouseId, page.perPage(), page.offset());
    // All ids are collected first, so the listing statement has finished stepping before offerJson
    // runs its own queries.
    std::vector<std::int64_t> found;
    while (ids.step())
        found.push_back(ids.integer(0));
    Json data = Json::array();
    for (const std::int64_t id : found)
        data.push_back(offerJson(id));
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

ApiResponse CommerceApi::toggleOffer(const RouteCall& call)
{
    // Ownership is checked before the body is read, so an offer of another warehouse answers 404
    // whether or not the body is valid, and the UPDATE below can then match on id alone.
    if (!m_db.scalar("SELECT COUNT(*) FROM offers WHERE id = ? AND warehouse_id = ?", call.ids[0],
                     call.auth.warehouseId))
        return ApiResponse::notFound("العرض غير موجود.");
    BodyValidator validator(call.body);
    const auto active = validator.boolean("is_active", "حالة التفعيل");
    if (!validator.ok())
        return validator.failure();
    m_db.prepare("UPDATE offers SET is_active = ? WHERE id = ?").bindAll(*active, call.ids[0]).run();
    Json body = Json::object();
    body["message"] = *active ? "تم تفعيل العرض." : "تم إيقاف العرض.";
    // Returns the offer as read back after the update.
    body["data"] = offerJson(call.ids[0]);
    return ApiResponse::ok(body);
}

ApiResponse CommerceApi::statement(const RouteCall& call)
{
    const std::int64_t w = call.auth.warehouseId;
    const Pagination page(call.request, 30);
    Json summary = Json::object();
    summary["balance"] = Bookkeeping::balance(m_db, w);
    // COALESCE makes a warehouse with no entries of a type report 0 instead of null.
    summary["total_sales_iqd"] =
        m_db.scalar("SELECT COALESCE(SUM(amount_iqd), 0) FROM ledger_entries WHERE warehouse_id = ? AND "
                    "entry_type = 'sale'",
                    w);
    // This sum and the next two are negated before reporting; for example, return entries summing
    // to -2500 appear as 2500.
    summary["total_returns_iqd"] =
        -m_db.scalar("SELECT COALESCE(SUM(amount_iqd), 0) FROM ledger_entries WHERE warehouse_id = ? AND "
                     "entry_type = 'return'",
                     w);
    summary["total_settlements_iqd"] =
        -m_db.scalar("SELECT COALESCE(SUM(amount_iqd), 0) FROM ledger_entries WHERE warehouse_id = ? AND "
                     "entry_type = 'settlement'",
                     w);
    summary["total_commissions_iqd"] =
        -m_db.scalar("SELECT COALESCE(SUM(amount_iqd), 0) FROM ledger_entries WHERE warehouse_id = ? AND "
                     "entry_type = 'commission'",
                     w);
    summary["currency"] = "IQD";

    // Counts every ledger entry of the warehouse for pagination. The page below uses the same
    // order as Bookkeeping::balance, so the first entry of the first page carries the summary's
    // balance.
    const std::int64_t total = m_db.scalar("SELECT COUNT(*) FROM ledger_entries WHERE warehouse_id = ?", w);
    Statement rows = m_db.prepare(R"(SELECT id, entry_type, description_ar, document_number, amount_iqd,
        balance_after_iqd, reference_type, reference_id, created_at FROM ledger_entries WHERE warehouse_id = ?
        ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?)");
    rows.bindAll(w, page.perPage(), page.offset());
    Json data = Json::array();
    while (rows.step()) {
        Json e = Json::object();
        e["id"] = rows.integer(0);
        e["entry_type"] = rows.text(1);
        e["description_ar"] = RowJson::optionalText(rows, 2);
        e["document_number"] = RowJson::optionalText(rows, 3);
        e["amount_iqd"] = rows.integer(4);
        e["balance_after_iqd"] = rows.integer(5);
        e["reference_type"] = RowJson::optionalText(rows, 6);
        e["reference_id"] = RowJson::optionalInteger(rows, 7);
        e["created_at"] = rows.text(8);
        data.push_back(e);
    }
    Json body = Json::object();
    body["summary"] = summary;
    body["entries"] = page.wrap(std::move(data), total);
    return ApiResponse::ok(body);
}

} // namespace talvo::demo
