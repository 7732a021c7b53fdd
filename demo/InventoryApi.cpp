/*
 * Serves the warehouse stock routes: the stock list, the product catalogue, a stock row's movement
 * history, manual stock adjustments, and adding a catalogue product to the caller's warehouse.
 * Every query is limited to the warehouse of the authenticated caller. Reads build SQL from fixed
 * fragments and bind all caller input as numbered parameters, and list routes run a COUNT query
 * and a page query that share one WHERE clause. Writes validate the body with BodyValidator,
 * change stock only through Bookkeeping::moveStock inside a Transaction, and answer with the row
 * reloaded by loadRow after commit.
 */
#include "InventoryApi.h"

#include "BodyValidator.h"
#include "Bookkeeping.h"
#include "Database.h"
#include "DemoClock.h"
#include "Pagination.h"
#include "Router.h"
#include "RowJson.h"
#include "Transaction.h"

namespace talvo::demo {

namespace {

// The limit is counted in characters by BodyValidator::characterCount, not in bytes, so Arabic
// text gets the same 100 as Latin text.
constexpr std::size_t kMaxSearchLength = 100;

// A LIKE pattern that matches the text anywhere, with the text's own wildcards taken literally.
std::string containsPattern(const std::string& text)
{
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// The fragment opens a parenthesis it does not close; each caller closes it, and listStock first
// adds one more OR on the SKU.
const char* kProductSearch =
    " AND (p.trade_name_ar LIKE ?1 ESCAPE '\\' OR p.name_ar LIKE ?1 ESCAPE '\\' OR p.scientific_name_ar LIKE ?1"
    " ESCAPE '\\' OR p.scientific_name LIKE ?1 ESCAPE '\\' OR p.barcode LIKE ?1 ESCAPE '\\'";

} // namespace

InventoryApi::InventoryApi(Database& db) : m_db(db) {}

void InventoryApi::registerRoutes(Router& router)
{
    router.add("GET", "/warehouse/products", Access::Warehouse, "inventory.view",
               [this](const RouteCall& call) { return listStock(call); });
    router.add("POST", "/warehouse/products", Access::Warehouse, "inventory.manage",
               [this](const RouteCall& call) { return addProduct(call); });
    router.add("GET", "/warehouse/products/{id}/movements", Access::Warehouse, "inventory.view",
               [this](const RouteCall& call) { return movements(call); });
    router.add("POST", "/warehouse/products/{id}/stock-adjustments", Access::Warehouse, "inventory.manage",
               [this](const RouteCall& call) { return adjust(call); });
    router.add("GET", "/warehouse/catalog/master-products", Access::Warehouse, "inventory.view",
               [this](const RouteCall& call) { return catalogue(call); });
}

// Scoping the lookup by warehouse means a row id from another warehouse gives nullopt, as a
// missing one does.
std::optional<Json> InventoryApi::loadRow(std::int64_t warehouseId, std::int64_t rowId)
{
    Statement row = m_db.prepare(std::string("SELECT ") + RowJson::stockColumns() + ", " + RowJson::productColumns() +
                                 " FROM warehouse_products wp JOIN products p ON p.id = wp.product_id"
                                 " WHERE wp.id = ? AND wp.warehouse_id = ?");
    row.bindAll(rowId, warehouseId);
    if (!row.step())
        return std::nullopt;
    return RowJson::stock(row, 0);
}

ApiResponse InventoryApi::listStock(const RouteCall& call)
{
    const std::string q = BodyValidator::trimmed(call.request.queryValue("q"));
    if (BodyValidator::characterCount(q) > kMaxSearchLength)
        return ApiResponse::fieldError("q", "نص البحث أطول من المسموح.");
    const std::string lowStock = call.request.queryValue("low_stock");
    // Only "1" and "true" turn the filter on; any other value, or none, lists every row.
    const bool onlyLow = lowStock == "1" || lowStock == "true";
    const Pagination page(call.request, 50);

    // ?1 is the search pattern and ?2 the warehouse; the SQL text never carries the caller's input.
    std::string where = " WHERE wp.warehouse_id = ?2";
    // With an empty search ?1 does not appear in the SQL, and the empty string bound to it below
    // is never used.
    if (!q.empty())
        where += std::string(kProductSearch) + " OR wp.sku LIKE ?1 ESCAPE '\\')";
    if (onlyLow)
        where += " AND MAX(wp.stock_quantity - wp.reserved_quantity, 0) <= wp.minimum_stock_quantity";
    const std::string from = " FROM warehouse_products wp JOIN products p ON p.id = wp.product_id";

    // The count uses the same WHERE clause as the page query, so the total matches the rows being
    // paged.
    Statement count = m_db.prepare("SELECT COUNT(*)" + from + where);
    count.bind(1, q.empty() ? std::string() : containsPattern(q)).bind(2, call.auth.warehouseId);
    const std::int64_t total = count.step() ? count.integer(0) : 0;

    Statement rows = m_db.prepare(std::string("SELECT ") + RowJson::stockColumns() + ", " + RowJson::productColumns() +
                                  from + where + " ORDER BY wp.updated_at DESC, wp.id DESC LIMIT ?3 OFFSET ?4");
    rows.bind(1, q.empty() ? std::string() : containsPattern(q))
        .bind(2, call.auth.warehouseId)
        .bind(3, page.perPage())
        .bind(4, page.offset());
    Json data = Json::array();
    while (rows.step())
        data.push_back(RowJson::stock(rows, 0));
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

ApiResponse InventoryApi::movements(const RouteCall& call)
{
    const std::int64_t rowId = call.ids[0];
    // A row that exists but belongs to another warehouse gets the same 404 as a missing one, so no
    // other warehouse's movement history is shown.
    if (!m_db.scalar("SELECT COUNT(*) FROM warehouse_products WHERE id = ? AND warehouse_id = ?", rowId,
                     call.auth.warehouseId))
        return ApiResponse::notFound("المادة غير موجودة في مخزون المذخر.");
    const Pagination page(call.request, 30);
    const std::int64_t total =
        m_db.scalar("SELECT COUNT(*) FROM stock_movements WHERE warehouse_product_id = ?", rowId);
    Statement rows = m_db.prepare(R"(SELECT m.id, m.movement_type, m.quantity_delta, m.stock_before, m.stock_after,
        m.reason, m.reference_type, m.reference_id, m.created_at, u.id, u.name FROM stock_movements m
        LEFT JOIN users u ON u.id = m.created_by WHERE m.warehouse_product_id = ?
        ORDER BY m.created_at DESC, m.id DESC LIMIT ? OFFSET ?)");
    rows.bindAll(rowId, page.perPage(), page.offset());
    Json data = Json::array();
    while (rows.step()) {
        Json m = Json::object();
        m["id"] = rows.integer(0);
        m["warehouse_product_id"] = rowId;
        m["movement_type"] = rows.text(1);
        m["quantity_delta"] = rows.integer(2);
        m["stock_before"] = rows.integer(3);
        m["stock_after"] = rows.integer(4);
        m["reason"] = RowJson::optionalText(rows, 5);
        m["reference_type"] = RowJson::optionalText(rows, 6);
        m["reference_id"] = RowJson::optionalInteger(rows, 7);
        m["created_at"] = rows.text(8);
        // A movement with no user, or whose user no longer exists, gives null from the LEFT JOIN
        // and is sent as created_by null.
        if (rows.isNull(9)) {
            m["created_by"] = nullptr;
        } else {
            Json by = Json::object();
            by["id"] = rows.integer(9);
            by["name"] = rows.text(10);
            m["created_by"] = by;
        }
        data.push_back(m);
    }
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

ApiResponse InventoryApi::adjust(const RouteCall& call)
{
    const std::int64_t rowId = call.ids[0];
    // The row is read before validation because the check on the outgoing quantity and a
    // correction's delta both need the current stock and reserved amounts.
    Statement row = m_db.prepare(
        "SELECT stock_quantity, reserved_quantity FROM warehouse_products WHERE id = ? AND warehouse_id = ?");
    row.bindAll(rowId, call.auth.warehouseId);
    if (!row.step())
        return ApiResponse::notFound("المادة غير موجودة في مخزون المذخر.");
    const std::int64_t stock = row.integer(0);
    const std::int64_t reserved = row.integer(1);

    BodyValidator validator(call.body);
    const auto quantity = validator.integer("quantity_delta", "الكمية", 1, 1000000);
    const auto type = validator.text("movement_type", "نوع الحركة", 32);
    const auto reason = validator.text("reason", "سبب الحركة", 500);
    // The type check only runs when a type was given, since a missing type has already been
    // reported by text().
    if (type && *type != "adjustment_in" && *type != "adjustment_out" && *type != "correction")
        validator.fail("movement_type", "نوع الحركة يجب أن يكون إضافة كمية أو إخراج كمية أو تصحيح جرد.");
    // The ok() check ensures both quantity and type are set before they are read. Example: stock
    // 10 with 4 reserved allows at most 6 out; 7 fails and the message shows 6.
    if (validator.ok() && *type == "adjustment_out" && *quantity > stock - reserved)
        validator.fail("quantity_delta", "لا يمكن إخراج كمية أكبر من المخزون المتاح (" +
                                             std::to_string(std::max<std::int64_t>(stock - reserved, 0)) + ").");
    if (!validator.ok())
        return validator.failure();

    // A correction carries the counted quantity: the stock becomes that count.
    const std::int64_t delta = *type == "adjustment_in"    ? *quantity
                               : *type == "adjustment_out" ? -*quantity
                                                           : *quantity - stock;
    // The movement is recorded inside the transaction, and the row is read again only after commit
    // so the answer shows the stored result.
    Transaction transaction(m_db);
    Bookkeeping::moveStock(m_db, rowId, *type, delta, BodyValidator::trimmed(*reason), "adjustment", std::nullopt,
                           call.auth.userId);
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تم تسجيل حركة المخزون.";
    body["data"] = *loadRow(call.auth.warehouseId, rowId);
    return ApiResponse::ok(body, 201);
}

ApiResponse InventoryApi::catalogue(const RouteCall& call)
{
    const std::string q = BodyValidator::trimmed(call.request.queryValue("q"));
    if (BodyValidator::characterCount(q) > kMaxSearchLength)
        return ApiResponse::fieldError("q", "نص البحث أطول من المسموح.");
    const Pagination page(call.request, 30);
    // "?2 = ?2" is true for any non-null warehouse id and makes parameter 2 appear in the count
    // query, so the same binds work for both statements whether or not a search is added.
    std::string where = " WHERE ?2 = ?2";
    if (!q.empty())
        where += std::string(kProductSearch) + ")";

    Statement count = m_db.prepare("SELECT COUNT(*) FROM products p" + where);
    count.bind(1, q.empty() ? std::string() : containsPattern(q)).bind(2, call.auth.warehouseId);
    const std::int64_t total = count.step() ? count.integer(0) : 0;

    Statement rows = m_db.prepare(
        std::string("SELECT ") + RowJson::productColumns() +
        ", EXISTS (SELECT 1 FROM warehouse_products wp WHERE wp.product_id = p.id AND wp.warehouse_id = ?2)"
        " FROM products p" +
        where + " ORDER BY p.id DESC LIMIT ?3 OFFSET ?4");
    rows.bind(1, q.empty() ? std::string() : containsPattern(q))
        .bind(2, call.auth.warehouseId)
        .bind(3, page.perPage())
        .bind(4, page.offset());
    Json data = Json::array();
    while (rows.step()) {
        Json product = RowJson::product(rows, 0);
        // The EXISTS column comes right after the product columns, so its index is the product
        // column count.
        product["in_warehouse"] = rows.integer(RowJson::kProductColumnCount) != 0;
        data.push_back(product);
    }
    return ApiResponse::ok(page.wrap(std::move(data), total));
}

ApiResponse InventoryApi::addProduct(const RouteCall& call)
{
    BodyValidator validator(call.body);
    const auto productId = validator.integer("product_id", "المادة", 1, INT64_MAX);
    const auto opening = validator.integer("opening_quantity", "الرصيد الافتتاحي", 0, 1000000);
    const auto price = validator.integer("unit_price_iqd", "سعر البيع", 0, 100000000);
    const auto minimum = validator.integer("minimum_stock_quantity", "حد إعادة الطلب", 0, 1000000, false);
    const auto bonus = validator.integer("bonus_quantity", "كمية البونص", 0, 1000000, false);
    const auto cost = validator.integer("cost_price_iqd", "سعر الشراء", 0, 100000000, false);
    const auto sku = validator.text("sku", "رمز SKU أو الباركود", 64, false);
    const auto shelf = validator.text("shelf_location", "موقع التخزين", 64, false);
    const auto expiry = validator.text("expiry_date", "تاريخ الانتهاء", 10, false);
    if (expiry && !DemoClock::isValidDate(BodyValidator::trimmed(*expiry)))
        validator.fail("expiry_date", "يجب أن يكون تاريخ الانتهاء بالصيغة YYYY-MM-DD.");
    // The duplicate check only runs for a product that exists, so each product id gets at most one
    // error.
    if (productId && !m_db.scalar("SELECT COUNT(*) FROM products WHERE id = ?", *productId))
        validator.fail("product_id", "المادة المختارة غير موجودة في الكتالوج.");
    else if (productId &&
             m_db.scalar("SELECT COUNT(*) FROM warehouse_products WHERE warehouse_id = ? AND product_id = ?",
                         call.auth.warehouseId, *productId))
        validator.fail("product_id", "هذه المادة مضافة مسبقاً إلى مخزون المذخر.");
    // Blank or missing optional text becomes nullopt, which is stored as NULL, and trimmed text is
    // used for both the SKU uniqueness check and the insert.
    const auto trimmedOrNull = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (!text || BodyValidator::trimmed(*text).empty())
            return std::nullopt;
        return BodyValidator::trimmed(*text);
    };
    const auto skuText = trimmedOrNull(sku);
    if (skuText && m_db.scalar("SELECT COUNT(*) FROM warehouse_products WHERE warehouse_id = ? AND sku = ?",
                               call.auth.warehouseId, *skuText))
        validator.fail("sku", "رمز SKU مستخدم لمادة أخرى في المذخر.");
    if (!validator.ok())
        return validator.failure();

    Transaction transaction(m_db);
    const std::string now = DemoClock::nowIso();
    // The row is inserted with stock and reserved at 0, and the opening quantity then enters
    // through moveStock as an opening_balance movement in the same transaction.
    m_db.prepare(R"(INSERT INTO warehouse_products (warehouse_id, product_id, sku, stock_quantity, reserved_quantity,
                    minimum_stock_quantity, unit_price_iqd, cost_price_iqd, bonus_quantity, shelf_location, expiry_date,
                    created_at, updated_at) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?))")
        .bindAll(call.auth.warehouseId, *productId, skuText, minimum.value_or(0), *price, cost, bonus.value_or(0),
                 trimmedOrNull(shelf), trimmedOrNull(expiry), now, now)
        .run();
    const std::int64_t rowId = m_db.lastInsertId();
    Bookkeeping::moveStock(m_db, rowId, "opening_balance", *opening, "رصيد افتتاحي عند إضافة المادة", "", std::nullopt,
                           call.auth.userId);
    transaction.commit();

    Json body = Json::object();
    body["message"] = "تمت إضافة المادة إلى المخزون.";
    body["data"] = *loadRow(call.auth.warehouseId, rowId);
    return ApiResponse::ok(body, 201);
}

} // namespace talvo::demo
